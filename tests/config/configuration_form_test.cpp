/*
 * Tests ConfigurationForm over a TestApp. Activate copies the button records, the auto-edit flag
 * and the stored auto-check interval into a ConfigurationFields value. Ok writes an edited value
 * back, AutoCheckClicked stores at once, Cancel brings back the stored language, and Selector runs
 * a file chooser through the scripted UI. The form works on the fixture's own buttons and autoEdit
 * objects, so a test sets them before Activate and reads them after Ok.
 */
#include "config/configuration_form.h"

#include <gtest/gtest.h>

#include "core/setting_keys.h"
#include "test_support.h"

namespace tolvarin {
namespace {

// Members are built in the order they are declared, so table, languages and form are each built
// after the objects they refer to.
struct FormFixture : ::testing::Test {
  testing::TempDir exe;
  testing::TestApp t;
  MessageTable& table = t.texts;
  // The only language directory is exe, where the second test writes its Dutch file.
  LanguageController languages{table, t.ui, {exe.path()}};
  ButtonConfigs buttons;
  bool autoEdit = false;
  ConfigurationForm form{t.svc, languages, buttons, autoEdit};
};

TEST_F(FormFixture, ActivationFillsTheFieldsFromRecordsAndSettings) {
  // Only slot 0 is filled; slot 1 keeps its defaults, so prgDir[1] reads false.
  buttons[0] = {"Editor", "/usr/bin/gedit", "%tcst", true};
  autoEdit = true;
  ConfigurationFields f = form.Activate();
  EXPECT_EQ(f.name[0], "Editor");
  EXPECT_EQ(f.file[0], "/usr/bin/gedit");
  EXPECT_EQ(f.param[0], "%tcst");
  EXPECT_TRUE(f.prgDir[0]);
  EXPECT_FALSE(f.prgDir[1]);
  EXPECT_TRUE(f.autoEdit);
  EXPECT_TRUE(f.autoCheck);
  EXPECT_EQ(f.intervals.size(), 14u);
  EXPECT_EQ(f.intervals.back(), "14");
  // With no stored interval the form shows "7" and writes it back to the settings.
  EXPECT_EQ(f.interval, "7");
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "7");  // written back when empty

  // Values in the list show as stored; "30" and "0" fall outside it and show "7"; "-1" means
  // auto-check is off but still shows "7".
  const std::pair<const char*, const char*> intervals[] = {
      {"3", "3"}, {"14", "14"}, {"30", "7"}, {"0", "7"}, {"-1", "7"}};
  for (const auto& [stored, shown] : intervals) {
    t.settings.set(settings::kAutoCheckInterval, stored);
    f = form.Activate();
    EXPECT_EQ(f.interval, shown) << stored;
    EXPECT_EQ(f.autoCheck, std::string(stored) != "-1");
  }
}

TEST_F(FormFixture, OkStoresTheFieldsAndCancelKeepsOnlyTheAutoCheckClick) {
  testing::WriteFile(exe.file("Tolvarin_NL.lng"), "Nederlands\r\n7=bytes (nl)\r\n");
  languages.ListLanguages("INTERNAL");
  ConfigurationFields f = form.Activate();
  // An empty name stays empty in the record, and ButtonCaption shows "..." for it.
  f.name[0] = "";
  f.file[0] = "/usr/bin/gedit";
  f.param[0] = "\"%tcst\"";
  f.prgDir[0] = true;
  f.name[1] = "Hex";
  f.autoEdit = true;
  f.interval = "3";
  // Selecting entry 1 loads NL, and Ok stores its code under kLanguage.
  languages.Select(1);
  form.Ok(f);
  EXPECT_EQ(buttons[0].name, "");
  EXPECT_EQ(ButtonCaption(buttons[0]), "...");
  EXPECT_EQ(buttons[0].file, "/usr/bin/gedit");
  EXPECT_TRUE(buttons[0].prgDir);
  EXPECT_EQ(buttons[1].name, "Hex");
  EXPECT_TRUE(autoEdit);
  EXPECT_EQ(t.settings.get(settings::kLanguage), "NL");
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "3");

  // Unticking AutoCheck is stored at once; Cancel then restores the stored language only.
  form.AutoCheckClicked(false);
  languages.Select(0);
  EXPECT_EQ(table[7], "bytes");
  form.Cancel();
  // The "-1" from the click survives Cancel, while the language goes back to NL.
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "-1");
  EXPECT_EQ(table[7], "bytes (nl)");
  EXPECT_EQ(form.Activate().autoCheck, false);
  form.AutoCheckClicked(true);
  // Ticking again stores "7", not the "3" that Ok saved before.
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "7");

  f.autoCheck = false;
  form.Ok(f);
  // With autoCheck false, Ok stores "-1" whatever f.interval holds.
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "-1");
}

TEST_F(FormFixture, SelectorOffersProgramsAndKeepsTheBoxWhenCancelled) {
  t.ui.queueFile("/usr/bin/gedit");
  EXPECT_EQ(form.Selector("/opt/my|tool*"), "/usr/bin/gedit");
  ASSERT_EQ(t.ui.choosers().size(), 1u);
  const auto c = t.ui.choosers()[0];
  EXPECT_EQ(c.kind, FileDialog::Open);
  // The '|' and '*' are removed from the proposal: "/opt/my|tool*" becomes "/opt/mytool".
  EXPECT_EQ(c.proposed, "/opt/mytool");
  ASSERT_EQ(c.filters.size(), 2u);
  EXPECT_EQ(c.filters[0].name, "Executable Files");
  EXPECT_EQ(c.filters[1].name, "All Files");
  EXPECT_EQ(c.firstFilter, 0);
  t.ui.queueFile(FileChoice::Cancelled());
  // A cancelled chooser returns the given text unchanged.
  EXPECT_EQ(form.Selector("/opt/old"), "/opt/old");
}

}  // namespace
}  // namespace tolvarin
