// The desktop launcher against a real program that records how it was started.
#include "config/desktop_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {

// Stands in for the desktop's handler of documents and addresses.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Every URL handed to open, as text, in the order it arrived.
  QStringList opened;
 public slots:
  // Its name matches the "open" slot name given to setUrlHandler, so the desktop services call it.
  void open(const QUrl& url) { opened << url.toString(); }
};

namespace {

using testing::TempDir;

// The recorder's lines, once it has written them (up to 10 s).
std::vector<std::string> Recorded(const std::string& file) {
  // The recorder runs on its own, so this polls every 10 ms, up to 1000 times (10 s), until the
  // file exists.
  for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> lines;
  std::istringstream in(testing::ReadFile(file));
  // One entry per line; the tests read the first line as the working directory and the rest as the
  // arguments in order.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct LauncherFixture : ::testing::Test {
  TempDir dir;
  std::string record = dir.file("record.txt");
  DesktopLauncher launcher;
  LauncherFixture() {
    testing::App();
    // Overwrites any inherited value so the recording program writes to this test's own file.
    setenv("TOLVARIN_RECORD_FILE", record.c_str(), 1);
  }
};

TEST_F(LauncherFixture, AProgramGetsItsArgumentsAsTheyAreAndNoShellReadsThem) {
  // The blank in the directory name checks that the path reaches the program as one piece.
  const std::string work = dir.file("work dir");
  std::filesystem::create_directory(work);
  // Each argument carries something a shell would act on: a blank, ';', $(...), backticks, quotes,
  // a glob and an empty string. The recorder must get them unchanged, and the pwned files appear
  // only if a shell ran the text.
  const std::vector<std::string> args = {"a b",
                                         "x;touch " + dir.file("pwned"),
                                         "$(touch " + dir.file("pwned2") + ")",
                                         "`id`",
                                         "\"q\"",
                                         "*",
                                         ""};
  ASSERT_TRUE(launcher.open(TOLVARIN_RECORD_ARGS, args, work).started);
  // Expected record: the working directory, then every argument in order, including the empty one.
  std::vector<std::string> expected = {work};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(Recorded(record), expected);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned2")));
}

TEST_F(LauncherFixture, ABareNameIsFoundAlongThePath) {
  const std::string bin = dir.file("bin");
  std::filesystem::create_directory(bin);
  // A copy under the bare name record-args, placed in a directory that comes first on PATH.
  std::filesystem::copy_file(TOLVARIN_RECORD_ARGS, bin + "/record-args");
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  const LaunchResult r = launcher.open("record-args", {"one"}, "");
  // PATH is restored before any assertion, so a failing ASSERT cannot leave it changed for later
  // tests.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(r.started);
  const auto lines = Recorded(record);
  // Two lines: the working directory (none was given) and the one argument.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "one");
}

TEST_F(LauncherFixture, AnExecutableScriptIsAProgram) {
  const std::string script = dir.file("run me.sh");
  // The script name has a blank, and "$@" passes the arguments on unchanged, so "a;b" arrives
  // whole.
  testing::WriteFile(script, "#!/bin/sh\nexec " + std::string(TOLVARIN_RECORD_ARGS) + " \"$@\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ASSERT_TRUE(launcher.open(script, {"a;b"}, dir.path()).started);
  EXPECT_EQ(Recorded(record), (std::vector<std::string>{dir.path(), "a;b"}));
}

TEST_F(LauncherFixture, FailuresMapToTheirNumbers) {
  // A missing file and an empty name both give kLaunchFileNotFound; a missing working directory
  // gives kLaunchPathNotFound.
  EXPECT_EQ(launcher.open(dir.file("missing"), {}, dir.path()).code, kLaunchFileNotFound);
  EXPECT_EQ(launcher.open("", {}, dir.path()).code, kLaunchFileNotFound);
  EXPECT_EQ(launcher.open(TOLVARIN_RECORD_ARGS, {}, dir.file("nowhere")).code, kLaunchPathNotFound);
  // A program still open for writing cannot be started.
  const std::string busy = dir.file("busy-program");
  std::filesystem::copy_file(TOLVARIN_RECORD_ARGS, busy);
  // Holding a write descriptor makes exec of this file fail on Linux, which the launcher reports
  // as kLaunchSharingViolation.
  const int fd = ::open(busy.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const LaunchResult r = launcher.open(busy, {}, dir.path());
  ::close(fd);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.code, kLaunchSharingViolation);
}

TEST_F(LauncherFixture, DocumentsAndAddressesGoToTheDesktopsHandler) {
  UrlRecorder handler;
  for (const char* scheme : {"file", "https", "mailto"})
    QDesktopServices::setUrlHandler(scheme, &handler, "open");
  testing::WriteFile(dir.file("TCS.txt"), "channels");
  // The execute bit alone (a memory stick gives it to every file) does not make a program.
  std::filesystem::permissions(dir.file("TCS.txt"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(launcher.open(dir.file("TCS.txt"), {"ignored"}, dir.path()).started);
  EXPECT_TRUE(launcher.open("https://updates.example.org/x.zip", {}, {}).started);
  EXPECT_TRUE(launcher.open("mailto:tolvarin@example.org", {}, "/").started);
  // Handlers are removed before the comparison, so later tests use the default ones.
  for (const char* scheme : {"file", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  EXPECT_EQ(handler.opened,
            (QStringList{"file://" + QString::fromStdString(dir.file("TCS.txt")),
                         "https://updates.example.org/x.zip", "mailto:tolvarin@example.org"}));
  EXPECT_FALSE(IsAddress("C:\\tools\\edit.exe"));
  EXPECT_TRUE(IsAddress("http://x"));
}

TEST_F(LauncherFixture, WithoutTheDesktopsOpenerTheMessageSaysWhatToInstall) {
  testing::WriteFile(dir.file("TCS.txt"), "channels");
  const std::string oldPath = getenv("PATH");
  // PATH now holds only the temp directory.
  setenv("PATH", dir.path().c_str(), 1);  // no xdg-open to be found
  testing::TestApp t;
  // Launch reports through t.ui as one text joining the failure and the install hint.
  Launch(t.svc, launcher, {}, dir.file("TCS.txt"), dir.path(), "");
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(t.ui.texts().size(), 1u);
  EXPECT_EQ(t.ui.texts().back(),
            "Launch failed (Error: xdg-open not found!)\r\nDocuments and addresses open through "
            "xdg-open; install the package xdg-utils (apt install xdg-utils).");
}

}  // namespace
}  // namespace tolvarin

#include "desktop_launcher_test.moc"
