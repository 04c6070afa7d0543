#include "core/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/data_files.h"
#include "test_support.h"

namespace tolvarin {
namespace {

TEST(FileIo, ReplacingWriteLeavesNoTemporaryAndReplacesWhole) {
  testing::TempDir dir;
  const std::string path = dir.file("Flash512K.bin");
  testing::WriteFile(path, std::string(1000, 'A'));
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, "short", error)) << error;
  EXPECT_EQ(testing::ReadFile(path), "short");
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FileIo, TheNextSaveRemovesWhatAKilledSaveLeftBehind) {
  testing::TempDir dir;
  const std::string path = dir.file("Flash512K.bin");
  testing::WriteFile(path, "old");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  struct Leftover {
    const char* name;
    std::string content;
    bool aged, removed;
  } leftovers[] = {
      {"Flash512K.bin.tolvarin-a1B2c3", "", false, true},       // killed before it wrote
      {"Flash512K.bin.tolvarin-Zz9Yy8", "half", true, true},    // killed long ago mid-write
      {"Flash512K.bin.tolvarin-Qq1Ww2", "half", false, false},  // another save still writing?
      {"Flash512K.bin.tolvarin-notes", "", false, false},       // not our name form
      {"Other.bin.tolvarin-a1B2c3", "", false, false},          // another file's
  };
  for (const auto& l : leftovers) {
    testing::WriteFile(dir.file(l.name), l.content);
    if (l.aged) std::filesystem::last_write_time(dir.file(l.name), old);
  }
  // A link of that form is not ours to remove, nor what it points at.
  testing::WriteFile(dir.file("kept"), "");
  std::filesystem::create_symlink(dir.file("kept"), dir.file("Flash512K.bin.tolvarin-L1nk00"));
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, "new", error)) << error;
  EXPECT_EQ(testing::ReadFile(path), "new");
  for (const auto& l : leftovers)
    EXPECT_EQ(std::filesystem::exists(dir.file(l.name)), !l.removed) << l.name;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("Flash512K.bin.tolvarin-L1nk00")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("kept")));
}

TEST(FileIo, SavingThroughALinkReplacesItsTarget) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("real.bin"), "old");
  std::filesystem::create_symlink(dir.file("real.bin"), dir.file("link.bin"));
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(dir.file("link.bin"), "new", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bin")));
  EXPECT_EQ(testing::ReadFile(dir.file("real.bin")), "new");
}

TEST(FileIo, FailedWriteReportsAndKeepsWhatWasThere) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(dir.file("folder"), "data", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  error.clear();
  EXPECT_FALSE(WriteFileReplacing(dir.file("missing/x.bin"), "data", error));
  EXPECT_FALSE(error.empty());
}

TEST(FileIo, ReadsWithLimitAndRefusesFolders) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("a"), "0123456789");
  std::string out, error;
  ASSERT_TRUE(ReadFileBytes(dir.file("a"), out, error, 4));
  EXPECT_EQ(out, "0123");
  out = "keep";
  EXPECT_FALSE(ReadFileBytes(dir.path(), out, error));
  EXPECT_EQ(out, "keep");
  // A named pipe is refused at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(dir.file("pipe"), out, error));
  EXPECT_EQ(out, "keep");
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.file("nope")));
  EXPECT_FALSE(FileExists(""));
}

// A mapped image reads as its file does, and what it changes is its own: the file, and an
// image that shares the mapping, keep the bytes they had.
TEST(FileIo, AMappedImageIsCopiedOnItsFirstChange) {
  testing::TempDir dir;
  const std::string file(70000, 'A');
  testing::WriteFile(dir.file("a.bin"), file);
  testing::WriteFile(dir.file("empty"), "");
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  for (const FileReading how : {FileReading::Copied, FileReading::Mapped}) {
    DataArea data, kept;
    std::string error;
    // Alone with its bytes (changed in place when mapped), and then with a copy that shares them.
    ASSERT_TRUE(ReadDataArea(dir.file("a.bin"), data, how, error)) << error;
    data.Write(69998, "zz");
    EXPECT_EQ(data.Read(69996, 9), "AAzz");
    EXPECT_EQ(testing::ReadFile(dir.file("a.bin")), file);
    ASSERT_TRUE(ReadDataArea(dir.file("a.bin"), data, how, error)) << error;
    EXPECT_EQ(data.bytes(), file);
    kept = data;
    data.Fill(65536, 2, 0x00);
    data.Write(2, "xy");
    EXPECT_EQ(data.Read(0, 4), "AAxy");
    EXPECT_EQ(data.ByteAt(65537), 0x00);
    EXPECT_EQ(data.size(), 70000);
    EXPECT_EQ(kept.bytes(), file);
    EXPECT_EQ(testing::ReadFile(dir.file("a.bin")), file);
    // An empty file is an empty image; what is no regular file is refused with its reason.
    ASSERT_TRUE(ReadDataArea(dir.file("empty"), data, how, error));
    EXPECT_TRUE(data.empty());
    for (const std::string& bad : {dir.path(), dir.file("pipe"), dir.file("none")}) {
      EXPECT_FALSE(ReadDataArea(bad, data, how, error)) << bad;
      EXPECT_FALSE(error.empty()) << bad;
    }
  }
}

namespace fs = std::filesystem;

// Runs body in a child process: its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

int Entries(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileIo, PipesAndDevicesAreWrittenInPlace) {
  testing::TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  // Nobody reads: refused at once instead of waiting, and the pipe stays.
  EXPECT_FALSE(WriteFileReplacing(pipe, "text", error));
  EXPECT_EQ(error, "nothing is reading from the named pipe");
  EXPECT_TRUE(fs::is_fifo(pipe));

  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(IsStreamTarget(pipe));
  ASSERT_TRUE(WriteFileReplacing(pipe, "text", error)) << error;
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_STREQ(got, "text");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(Entries(dir.path()), 1);

  // A null device of our own, so a fault here cannot replace the system's.
  const std::string null = dir.file("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    EXPECT_TRUE(IsStreamTarget(null));
    ASSERT_TRUE(WriteFileReplacing(null, "text", error)) << error;
    EXPECT_TRUE(fs::is_character_file(null));
  }
  EXPECT_TRUE(IsStreamTarget(kStandardOutputName));
  EXPECT_FALSE(IsStreamTarget(dir.path()));
  EXPECT_FALSE(IsStreamTarget(dir.file("none")));
}

TEST(FileIo, RefusesWhatIsNeitherAFileNorAStream) {
  testing::TempDir dir;
  const std::string sock = dir.file("sock");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(sock, "text", error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_TRUE(fs::is_socket(sock));
  EXPECT_EQ(Entries(dir.path()), 1);
  ::close(fd);
}

TEST(FileIo, DanglingLinksGetTheirFileAndLoopsAreRefused) {
  testing::TempDir dir;
  fs::create_directory(dir.file("sub"));
  // Relative links, one through another, end at a missing name in the folder beneath.
  fs::create_symlink("sub/new.txt", dir.file("inner"));
  fs::create_symlink("inner", dir.file("outer"));
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(dir.file("outer"), "made", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.file("outer")));
  EXPECT_TRUE(fs::is_symlink(dir.file("inner")));
  EXPECT_EQ(testing::ReadFile(dir.file("sub/new.txt")), "made");

  fs::create_symlink("b", dir.file("a"));
  fs::create_symlink("a", dir.file("b"));
  EXPECT_FALSE(WriteFileReplacing(dir.file("a"), "data", error));
  EXPECT_EQ(error, std::strerror(ELOOP));
  EXPECT_TRUE(fs::is_symlink(dir.file("a")));
  EXPECT_TRUE(fs::is_symlink(dir.file("b")));
}

TEST(FileIo, CanWriteFileForetellsTheWrite) {
  // Asked first, the check gives the answer and the reason the write itself then gives.
  testing::TempDir dir;
  fs::create_directory(dir.file("sub"));
  testing::WriteFile(dir.file("old.bin"), "old");
  fs::create_symlink("sub/new.bin", dir.file("toNew"));
  fs::create_symlink("gone/new.bin", dir.file("toMissingFolder"));
  fs::create_symlink("loop2", dir.file("loop1"));
  fs::create_symlink("loop1", dir.file("loop2"));
  const std::string missing = dir.file("gone/x.bin");
  for (const std::string& path :
       {dir.file("new.bin"), dir.file("old.bin"), dir.file("toNew"), dir.file("sub"), missing,
        dir.file("toMissingFolder"), dir.file("loop1"), dir.file("old.bin/x"),
        std::string("/dev/null"), std::string()}) {
    std::string checked, written;
    const bool can = CanWriteFile(path, checked);
    EXPECT_EQ(can, WriteFileReplacing(path, "data", written)) << path;
    EXPECT_EQ(checked, written) << path;
  }
}

TEST(FileIo, AFileSizeLimitIsAnErrorNotTheEnd) {
  testing::TempDir dir;
  const std::string path = dir.file("Flash512K.bin");
  testing::WriteFile(path, "old");
  const int status = InChild([&] {
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    std::string error;
    if (WriteFileReplacing(path, std::string(5000, 'x'), error)) return 11;
    if (error != std::strerror(EFBIG)) return 12;
    return 0;
  });
  EXPECT_EQ(status, 0) << "128 + n: ended by signal n";
  EXPECT_EQ(testing::ReadFile(path), "old");
  EXPECT_EQ(Entries(dir.path()), 1);  // the temporary file is gone
}

TEST(FileIo, AReadOnlyFileIsReplacedOnlyByWhoMayWriteIt) {
  testing::TempDir dir;
  const std::string path = dir.file("TCS.txt");
  // The folder is open to all, so only the file's own mode can stop the replacement.
  fs::permissions(dir.path(), fs::perms::all);
  const int status = InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    testing::WriteFile(path, "old");
    if (::chmod(path.c_str(), 0444) != 0) return 11;
    std::string error;
    if (WriteFileReplacing(path, "new", error)) return 12;
    if (error != std::strerror(EACCES)) return 13;
    return testing::ReadFile(path) == "old" ? 0 : 14;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Entries(dir.path()), 1);
  // Root may write any file, as a shell redirection would; the mode stays.
  if (::geteuid() == 0) {
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(path, "new", error)) << error;
    EXPECT_EQ(testing::ReadFile(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

}  // namespace
}  // namespace tolvarin
