// The command line's own reading of the settings file against the toolkit's store over the
// same files: the same value for every key, and the toolkit left unloaded for the files the
// desktop program writes.
#include <gtest/gtest.h>

#include "cli/cli_settings_store.h"
#include "core/setting_keys.h"
#include "qt/qt_settings_store.h"
#include "test_support.h"

namespace tolvarin {
namespace {

struct Opened {
  std::string path;
  int count = 0;
  CliSettingsStore::OpenFullStore opener() {
    return [this](std::string&) {
      ++count;
      return std::make_unique<QtSettingsStore>(path);
    };
  }
};

TEST(CliSettingsStore, ReadsWhatTheToolkitReadsAndLoadsItOnlyForWhatItDoesNotTakeOn) {
  struct Case {
    std::string text;
    bool plain;  // read without the toolkit
  };
  const std::vector<Case> cases = {
      {"", true},
      {"[General]\nTCSBin=TCS\nKnownIDLocations=\"1560029,1567857\"\nWarning=\nMainLeft=12\n", true},
      {"TCSBin = /home/a b/TCS  \n\n[General]\nTPTBin=\"  padded \"\n", true},
      {"[General]\nTCSBin=x\n[Other]\nTCSBin=y\nKnownIDLocations=77\n", true},
      {"[general]\nTCSBin=x\n", true},
      {"[ General ]\nTPTBin=y\n", false},
      {"[General]\r\nTCSBin=TCS\r\n", false},
      {"[General]\nKnownIDLocations=1560029,1567857,1\nTCSBin=,a,,b,\n", true},
      {"[General]\nKnownIDLocations=1560029, 1567857 ,1\n", false},
      {"[General]\nTCSBin=\"a\\\"b\"\nTPTBin=c:\\\\dir\n", false},
      {"[General]\nTCSBin=caf\xC3\xA9\n", false},
      {"; note\n[General]\nTCSBin=TCS\n", false},
      {"[General]\nTCSBin=@ByteArray(abc)\n", false},
      {"[General]\nTCSBin=a\\\n b\n", false},
      {"[General]\nTCSBin=a\nTCSBin=b\n", false},
      {"[%General]\nTCSBin=a\n", false},
      {"[General]\nTCS%42in=a\n", false},
  };
  const std::vector<std::string> keys = {settings::kTCSBin, settings::kTPTBin,
                                         settings::kKnownIDLocations, settings::kWarning,
                                         settings::kMainLeft, "Other", "NeverWritten"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::TempDir dir;
    Opened opened{dir.file("Tolvarin.ini")};
    testing::WriteFile(opened.path, c.text);
    CliSettingsStore mine(opened.path, {}, opened.opener());
    QtSettingsStore toolkit(opened.path);
    EXPECT_EQ(mine.TakeNotice(), "");
    for (const auto& key : keys) EXPECT_EQ(mine.get(key), toolkit.get(key)) << key;
    EXPECT_EQ(opened.count, c.plain ? 0 : 1);
  }
}

TEST(CliSettingsStore, WritesAndFilesMergedInGoThroughTheToolkit) {
  testing::TempDir dir;
  Opened opened{dir.file("Tolvarin.ini")};
  testing::WriteFile(opened.path, "[General]\nTCSBin=TCS\n");
  {
    CliSettingsStore s(opened.path, {}, opened.opener());
    EXPECT_EQ(s.get(settings::kTCSBin), "TCS");
    // Unchanged, or nothing to add: compared with the file, the toolkit not even loaded.
    s.set(settings::kTCSBin, "TCS");
    s.update(settings::kTCSBin, [](const std::string& stored) { return stored; });
    EXPECT_EQ(opened.count, 0);
    s.update(settings::kKnownIDLocations, [](const std::string& stored) { return stored + "5,6"; });
    EXPECT_EQ(opened.count, 1);
    EXPECT_EQ(s.get(settings::kKnownIDLocations), "5,6");
  }
  EXPECT_EQ(QtSettingsStore(opened.path).get(settings::kKnownIDLocations), "5,6");

  // A file the toolkit would merge in (the organisation's, the system's) leaves it to the
  // toolkit; so does a missing location.
  const std::string other = dir.file("Ostmere.ini");
  testing::WriteFile(other, "");
  CliSettingsStore merged(opened.path, {dir.file("absent.ini"), other}, opened.opener());
  EXPECT_EQ(merged.get(settings::kTCSBin), "TCS");
  EXPECT_EQ(opened.count, 2);

  // No file yet reads as nothing stored, without the toolkit.
  Opened none{dir.file("none.ini")};
  CliSettingsStore fresh(none.path, {}, none.opener());
  EXPECT_EQ(fresh.get(settings::kTCSBin), "");
  EXPECT_EQ(none.count, 0);

  // A store that cannot be loaded is said, and the run goes on with what it read.
  CliSettingsStore broken(opened.path, {}, [](std::string& failure) {
    failure = "no such library";
    return std::unique_ptr<SettingsStore>();
  });
  EXPECT_EQ(broken.get(settings::kTCSBin), "TCS");
  broken.set(settings::kTCSBin, "X");
  EXPECT_EQ(broken.get(settings::kTCSBin), "X");
  EXPECT_EQ(broken.TakeNotice(),
            "The settings store could not be loaded (no such library); settings are not kept.");
  EXPECT_EQ(testing::ReadFile(opened.path).find("TCSBin=X"), std::string::npos);
}

}  // namespace
}  // namespace tolvarin
