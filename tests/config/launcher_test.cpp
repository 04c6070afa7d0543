/*
 * Tests how launch lines are built and run: placeholder expansion, shell-like word splitting, and
 * launching through a RecordingLauncher that stores each call's target, arguments and directory
 * instead of starting anything. LaunchFixture gives each test a fresh TestApp whose UI keeps the
 * messages shown, the recorder and a set of LaunchValues. The remaining tests cover the failure
 * texts, the directory each kind of button starts in, and button settings written to and read back
 * from a MemorySettingsStore.
 */
#include "config/launcher.h"

#include <gtest/gtest.h>

#include "core/setting_keys.h"
#include "support/recording_launcher.h"
#include "test_support.h"

namespace tolvarin {
namespace {

// "%tcst" must be matched before "%tcs", or it would expand as the %tcs value followed by a
// literal "t". A leading p gives the folder part and f the file part, split at either "\" or "/",
// so "C:\lists\TCS.txt" gives "C:\lists" and "TCS.txt".
TEST(Placeholders, ExpandLongestFirstWithoutRescanning) {
  LaunchValues v;
  v.bin = "C:\\data\\Flash512K.bin";
  v.tcs = "/lists/TCS";
  v.tpt = "TPT";
  v.tcst = "C:\\lists\\TCS.txt";
  v.tptt = "/home/me/My Lists/TPT.txt";
  const std::pair<const char*, const char*> cases[] = {
      {"%tcst", "C:\\lists\\TCS.txt"},
      {"%ptcst", "C:\\lists"},
      {"%ftcst", "TCS.txt"},
      {"%tcs %ptcs %ftcs", "/lists/TCS /lists TCS"},
      {"%tpt|%ptpt|%ftpt", "TPT|.|"},  // no separator: "." and empty text
      {"%tptt;%ptptt;%ftptt", "/home/me/My Lists/TPT.txt;/home/me/My Lists;TPT.txt"},
      {"%bin %pbin %fbin", "C:\\data\\Flash512K.bin C:\\data Flash512K.bin"},
      {"%BIN %Tcs %", "%BIN %Tcs %"},  // case-sensitive
      {"-f=%tcst%tcst", "-f=C:\\lists\\TCS.txtC:\\lists\\TCS.txt"},
  };
  for (const auto& [line, expanded] : cases)
    EXPECT_EQ(ExpandPlaceholders(line, v), expanded) << line;
  // A value holding a placeholder is not expanded again.
  v.tcs = "%tpt";
  // The inserted text is not scanned again, so a value that looks like a placeholder comes out
  // literally.
  EXPECT_EQ(ExpandPlaceholders("%tcs", v), "%tpt");
  // No data file: empty text, "." and empty text.
  EXPECT_EQ(ExpandPlaceholders("[%bin][%pbin][%fbin]", LaunchValues{}), "[][.][]");
}

TEST(Placeholders, WordsSplitAsAShellSplitsThem) {
  using W = std::vector<std::string>;
  // Single quotes keep everything literally. Inside double quotes a backslash only escapes a quote
  // or "$", so "\n" stays two characters. Quoted pieces that touch join into one word ("'it''s'"
  // gives "its"). Nothing is substituted: $(...), backticks and $HOME stay as text.
  EXPECT_EQ(SplitWords(""), W{});
  EXPECT_EQ(SplitWords("  a   b\tc "), (W{"a", "b", "c"}));
  EXPECT_EQ(SplitWords("\"two words\" 'it''s' x\\ y"), (W{"two words", "its", "x y"}));
  EXPECT_EQ(SplitWords("\"a \\\"q\\\" \\$HOME \\n\""), (W{"a \"q\" $HOME \\n"}));
  EXPECT_EQ(SplitWords("'$(rm -rf ~);' `id` $HOME"), (W{"$(rm -rf ~);", "`id`", "$HOME"}));
  EXPECT_EQ(SplitWords("\"\" ''"), (W{"", ""}));
  EXPECT_EQ(SplitWords("\"open"), (W{"open"}));  // an unclosed quote runs to the end
}

struct LaunchFixture : ::testing::Test {
  testing::TestApp t;
  testing::RecordingLauncher launcher;
  LaunchValues values;
};

// Splitting happens before expansion, so a value with blanks, "$(id)" and ";" stays a single
// argument, and the quoted "in %pbin" stays one word, "in /data". Target and directory are passed
// through unchanged, and a successful launch shows no message.
TEST_F(LaunchFixture, PlaceholdersAreExpandedInsideEachWord) {
  values.tcst = "/home/me/My Lists/TCS $(id);.txt";
  values.bin = "/data/Flash512K.bin";
  Launch(t.svc, launcher, values, "/usr/bin/editor", "/work", "--open %tcst \"in %pbin\"");
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].target, "/usr/bin/editor");
  EXPECT_EQ(launcher.calls[0].arguments,
            (std::vector<std::string>{"--open", "/home/me/My Lists/TCS $(id);.txt", "in /data"}));
  EXPECT_EQ(launcher.calls[0].directory, "/work");
  EXPECT_TRUE(t.ui.texts().empty());
}

TEST_F(LaunchFixture, FailuresAreReportedWithTheirNumbers) {
  // The four known codes get their own texts, and the file and path texts name the target and the
  // directory. Any other code falls back to "Errorcode:" followed by two blanks and the number.
  // Every failure uses the critical icon.
  const std::pair<int, const char*> cases[] = {
      {kLaunchFileNotFound, "Launch failed (Error: File C:\\tools\\edit.exe not found!)"},
      {kLaunchPathNotFound, "Launch failed (Error: path C:\\work not found!)"},
      {kLaunchAccessDenied, "Launch failed (Error: Access Denied)"},
      {kLaunchSharingViolation, "Launch failed (Error: Sharing violation)"},
      {8, "Launch failed (Errorcode:  8)"},
      {40, "Launch failed (Errorcode:  40)"},  // a failure, whatever its number
  };
  for (const auto& [code, text] : cases) {
    // The UI is cleared for each case so that shown() holds only this case's message.
    t.ui.clear();
    launcher.result = LaunchResult::Failed(code);
    Launch(t.svc, launcher, values, "C:\\tools\\edit.exe", "C:\\work", "");
    ASSERT_EQ(t.ui.shown().size(), 1u) << code;
    EXPECT_EQ(t.ui.shown()[0].text, text);
    EXPECT_EQ(t.ui.shown()[0].icon, Icon::Critical);
  }
}

// With prgDir set the button starts in the program's folder (/opt/tools). Without it, the button
// starts in the data file's folder (/images), or in "." when there is no data file. EditTextFile
// opens the text file itself, in its own folder and with no arguments.
TEST_F(LaunchFixture, ButtonsStartInTheirDirectory) {
  ButtonConfig b{"Edit", "/opt/tools/edit", "%ftcst", true};
  values.tcst = "/lists/TCS.txt";
  values.bin = "/images/Flash512K.bin";
  EXPECT_TRUE(CustomButtonClick(t.svc, launcher, values, b));
  b.prgDir = false;
  LaunchButton(t.svc, launcher, values, b);
  values.bin.clear();  // no data file: the current directory
  LaunchButton(t.svc, launcher, values, b);
  EditTextFile(t.svc, launcher, values, "/lists/TCS.txt");
  ASSERT_EQ(launcher.calls.size(), 4u);
  EXPECT_EQ(launcher.calls[0].directory, "/opt/tools");
  EXPECT_EQ(launcher.calls[0].arguments, std::vector<std::string>{"TCS.txt"});
  EXPECT_EQ(launcher.calls[1].directory, "/images");
  EXPECT_EQ(launcher.calls[2].directory, ".");
  EXPECT_EQ(launcher.calls[3].target, "/lists/TCS.txt");
  EXPECT_EQ(launcher.calls[3].directory, "/lists");
  EXPECT_TRUE(launcher.calls[3].arguments.empty());

  // Without a file the button explains instead of launching.
  EXPECT_FALSE(CustomButtonClick(t.svc, launcher, values, ButtonConfig{}));
  // An empty ButtonConfig makes CustomButtonClick return false without recording a call, and it
  // shows an information message instead.
  EXPECT_EQ(launcher.calls.size(), 4u);
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].text,
            "Button is not configured. Configuration will now start.\r\n"
            "Button can be reconfigured later through the Configuration Button.");
  EXPECT_EQ(t.ui.shown()[0].icon, Icon::Information);
}

// Reading from an empty store gives the caption "..." and an empty file. prgDir is written as "1"
// or "0", and an empty name is stored as an empty string, so the caption read back is still "...".
TEST(ButtonConfigs, RoundTripThroughTheSettings) {
  MemorySettingsStore s;
  ButtonConfigs b;
  ReadButtonConfigs(s, b);
  EXPECT_EQ(ButtonCaption(b[0]), "...");
  EXPECT_TRUE(b[1].file.empty());
  b[1] = {"", "/usr/bin/gedit", "\"%tcst\"", true};
  WriteButtonConfigs(s, b);
  EXPECT_EQ(s.get(settings::kButton2Name), "");
  EXPECT_EQ(s.get(settings::kButton2PrgDir), "1");
  EXPECT_EQ(s.get(settings::kButton1PrgDir), "0");
  ButtonConfigs again;
  ReadButtonConfigs(s, again);
  EXPECT_EQ(again[1].file, "/usr/bin/gedit");
  EXPECT_EQ(again[1].param, "\"%tcst\"");
  EXPECT_TRUE(again[1].prgDir);
  EXPECT_EQ(ButtonCaption(again[1]), "...");
}

}  // namespace
}  // namespace tolvarin
