#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/setting_keys.h"
#include "qt/qt_settings_store.h"
#include "test_support.h"

namespace tolvarin {
namespace {

TEST(SettingsStore, MemoryStoreReadsMissingAndEmptyAlike) {
  MemorySettingsStore s;
  EXPECT_EQ(s.get(settings::kComPort), "");
  s.set(settings::kComPort, "3");
  EXPECT_EQ(s.get(settings::kComPort), "3");
  s.set(settings::kComPort, "");
  EXPECT_EQ(s.get(settings::kComPort), "");
}

TEST(SettingsStore, IniFileKeepsEveryByteAndSurvivesReopening) {
  testing::TempDir dir;
  const std::string path = dir.file("Tolvarin.ini");
  const std::string latin1 =
      "Kan\xE4l \xFC"
      "ber, \"Sat\"";
  {
    QtSettingsStore s(path);
    s.set(settings::kTCSBin, latin1);
    s.set(settings::kKnownIDLocations, settings::kDefaultKnownIDLocations);
    s.set(settings::kWarning, "");
  }
  QtSettingsStore again(path);
  EXPECT_EQ(again.get(settings::kTCSBin), latin1);
  EXPECT_EQ(again.get(settings::kKnownIDLocations), settings::kDefaultKnownIDLocations);
  EXPECT_EQ(again.get(settings::kWarning), "");
  EXPECT_EQ(again.get("NeverWritten"), "");

  // A comma list typed into the file without quotes reads back whole.
  const std::string edited = dir.file("edited.ini");
  testing::WriteFile(edited, "[General]\nKnownIDLocations=101,1560029,1567857\n");
  EXPECT_EQ(QtSettingsStore(edited).get(settings::kKnownIDLocations), "101,1560029,1567857");
}

TEST(SettingsStore, ASettingsPathThatIsNotAFileIsLeftAloneAndSettingsLiveInMemory) {
  testing::TempDir dir;
  const std::string pipe = dir.file("Tolvarin.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // In a child with an alarm: opening the pipe as a file would wait for a writer for ever.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    QtSettingsStore s(pipe);
    s.set(settings::kComPort, "3");
    int failed = s.get(settings::kComPort) != "3";
    failed |= (s.TakeNotice() !=
               "Settings file " + pipe + " is not a regular file; settings are not kept.")
              << 1;
    failed |= !s.TakeNotice().empty() << 2;  // said once
    ::_exit(failed);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st)) << "ended by signal " << WTERMSIG(st);
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));

  // A regular file, or none yet, is used and nothing is said.
  QtSettingsStore file(dir.file("new.ini"));
  EXPECT_EQ(file.TakeNotice(), "");
}

}  // namespace
}  // namespace tolvarin
