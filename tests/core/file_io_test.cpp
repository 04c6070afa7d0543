#include "core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
}  // namespace tolvarin
