/*
 * Tests both settings stores. The memory store returns "" for a key that was never set and for one
 * set to "". The INI-backed QtSettingsStore keeps Latin-1 bytes and quotes, keeps an empty value
 * and a default list after the file is reopened, and reads a comma list typed by hand as one
 * unsplit string.
 */
#include <gtest/gtest.h>

#include "config/qt_settings_store.h"
#include "config/setting_keys.h"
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
    // The store exists only inside this block, so the values checked below come through the file
    // into a second store.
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

}  // namespace
}  // namespace tolvarin
