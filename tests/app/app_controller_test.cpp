// The main window's commands without a window: start-up and exit, the block checks, the clear
// question, the list file chooser, and the questions around Read Sat and Write Sat.
#include "app/app_controller.h"

#include <gtest/gtest.h>

#include "app/select_file.h"
#include "core/block_table.h"
#include "core/setting_keys.h"
#include "list_fixtures.h"
#include "sample_image.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::ImageApp;
using testing::TestApp;

// A first start, with nothing stored, fills the defaults, and the start-up ends with an empty
// status. Stored values are then taken: a negative left position is kept, while a top position
// that is not a number leaves the top unset.
TEST(AppStartUp, FirstStartAndStoredSettings) {
  TestApp fresh;
  fresh.app.StartUp();
  EXPECT_EQ(fresh.form.tcsBinBox, "TCS");
  EXPECT_EQ(fresh.form.tcsTxtBox, "TCS.txt");
  EXPECT_EQ(fresh.form.tptBinBox, "TPT");
  EXPECT_EQ(fresh.form.tptTxtBox, "TPT.txt");
  EXPECT_FALSE(fresh.form.lists.cleanNames);
  EXPECT_FALSE(fresh.form.autoEdit);
  EXPECT_FALSE(fresh.form.expanded);
  EXPECT_FALSE(fresh.form.left.has_value());
  EXPECT_FALSE(fresh.form.fileCommandsEnabled);
  EXPECT_EQ(fresh.form.lists.tcsMax.text, "No Change");
  EXPECT_EQ(fresh.app.knownIdLocations(), settings::kDefaultKnownIDLocations);
  EXPECT_EQ(fresh.ui.statuses().back(), std::make_pair(std::string(), std::string()));

  TestApp t;
  t.settings.set(settings::kAdvOptions, "1");
  t.settings.set(settings::kMainLeft, "-15");
  t.settings.set(settings::kMainTop, "12x");  // not a number: not used
  t.settings.set(settings::kTPTTxt, "/lists/tpt.csv");
  t.settings.set(settings::kCleanNames, "1");
  t.settings.set(settings::kAutoEdit, "1");
  // The known ID locations come back as the stored string itself.
  t.settings.set(settings::kKnownIDLocations, "77");
  t.app.StartUp();
  EXPECT_TRUE(t.form.expanded);
  EXPECT_EQ(t.form.left, -15);
  EXPECT_FALSE(t.form.top.has_value());
  EXPECT_EQ(t.form.tptTxtBox, "/lists/tpt.csv");
  EXPECT_TRUE(t.form.lists.cleanNames);
  EXPECT_TRUE(t.form.autoEdit);
  EXPECT_EQ(t.app.knownIdLocations(), "77");

  // Any other CleanNames value leaves the option as it was.
  t.settings.set(settings::kCleanNames, "yes");
  t.app.StartUp();
  EXPECT_TRUE(t.form.lists.cleanNames);
}

// MayClose asks only while the data is marked as changed; its default, No, keeps the program open,
// and a queued Yes lets it close.
TEST(AppExit, AsksAboutUnsavedChangesAndStoresTheSettings) {
  ImageApp t;
  EXPECT_TRUE(t.app.MayClose());
  EXPECT_TRUE(t.ui.shown().empty());
  t.doc.dataChanged = true;
  EXPECT_FALSE(t.app.MayClose());  // the default answer keeps the program open
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].text, "File has been changed, but not saved !\r\nExit anyway ?");
  EXPECT_EQ(t.ui.shown()[0].byDefault, Answer::No);
  t.ui.queueAnswer(Answer::Yes);
  EXPECT_TRUE(t.app.MayClose());

  t.form.expanded = true;
  t.form.lists.cleanNames = true;
  t.form.tcsBinBox = "/x/my.tcs";
  // The three values are the left position, the top position and whether the window is minimised;
  // options not changed here are stored as they stand, such as the image's file name.
  t.app.StoreSettings({100, 200, false});
  EXPECT_EQ(t.settings.get(settings::kMainLeft), "100");
  EXPECT_EQ(t.settings.get(settings::kMainTop), "200");
  EXPECT_EQ(t.settings.get(settings::kAdvOptions), "1");
  EXPECT_EQ(t.settings.get(settings::kTCSBin), "/x/my.tcs");
  EXPECT_EQ(t.settings.get(settings::kCleanNames), "1");
  EXPECT_EQ(t.settings.get(settings::kAutoEdit), "0");
  EXPECT_EQ(t.settings.get(settings::kBinFile), "Flash512K.bin");
  // Minimised: the position stored before stays.
  t.app.StoreSettings({-32000, -32000, true});
  EXPECT_EQ(t.settings.get(settings::kMainLeft), "100");
}

TEST(AppBlockCommands, CheckBlockSelectedSaysWhatIsMissing) {
  TestApp none;
  // Without a file, the command is refused with a critical message before any block check.
  EXPECT_EQ(none.app.ReadBlock(), Outcome::Refused);
  EXPECT_EQ(none.ui.texts().back(), "No File Open!");
  EXPECT_EQ(none.ui.shown().back().icon, Icon::Critical);

  ImageApp tiny(std::string(20, '\x01'));  // a file too short to hold a block
  ASSERT_TRUE(tiny.doc.blockList.empty());
  EXPECT_FALSE(tiny.app.CheckBlockSelected("View"));
  EXPECT_EQ(tiny.ui.texts().back(), "File does not contain any usable blocks");

  ImageApp img;
  img.form.selectedBlock = -1;
  EXPECT_FALSE(img.app.CheckBlockSelected("View"));
  // The message names the command it was asked for, as the Save case that follows shows.
  EXPECT_EQ(img.ui.texts().back(), "Please select a block to View");
  EXPECT_EQ(img.app.SaveBlock(), Outcome::Refused);
  EXPECT_EQ(img.ui.texts().back(), "Please select a block to Save");
  EXPECT_EQ(img.ui.statuses().back(), std::make_pair(std::string(), std::string()));
}

// Each clear scope asks its own question. The first question is answered by closing the dialog, so
// the command is cancelled and the bytes stay the same. The empty data of block 6 is refused
// before anything is asked.
TEST(AppBlockCommands, ClearAsksByScopeAndFillsAsChosen) {
  ImageApp img;
  const BlockEntry tcs = img.doc.blocks[0];
  struct Case {
    int block;
    BlockScope scope;
    std::string question;  // empty: refused before asking
  } cases[] = {
      {0, BlockScope::DataOnly,
       "Clear data of block  0 (TCS , " + std::to_string(tcs.length) + " bytes)"},
      {6, BlockScope::FullBlock, "Clear block  6 (64Kbytes)"},
      {3, BlockScope::WholeArea, "CLEAR THE WHOLE DATA AREA (512KB) ?????"},
      {6, BlockScope::DataOnly, ""},
  };
  for (const auto& c : cases) {
    img.ui.clear();
    img.form.selectedBlock = c.block;
    img.form.scope = c.scope;
    const std::string before(img.doc.data.bytes());
    if (c.question.empty()) {
      EXPECT_EQ(img.app.ClearBlock(), Outcome::Refused);
      EXPECT_EQ(img.ui.texts().back(), "Empty block, nothing to do!");
    } else {
      // No fill choice is queued, so the question is treated as closed and the command is
      // cancelled.
      EXPECT_EQ(img.app.ClearBlock(), Outcome::Cancelled) << c.question;  // dialog closed
      ASSERT_FALSE(img.ui.shown().empty());
      EXPECT_EQ(img.ui.shown()[0].kind, ScriptedUi::Shown::Kind::FillQuestion);
      EXPECT_EQ(img.ui.shown()[0].text, c.question);
    }
    EXPECT_TRUE(img.doc.data.bytes() == before);
  }
  img.form.selectedBlock = 6;
  img.form.scope = BlockScope::FullBlock;
  // A queued Fill00 fills the whole 64 KiB of block 6, from offset 6 * 65536, with zeros and marks
  // the data as changed.
  img.ui.queueFill(FillChoice::Fill00);
  ASSERT_EQ(img.app.ClearBlock(), Outcome::Done);
  EXPECT_EQ(img.doc.data.Read(6 * 65536, 65536), std::string(65536, '\0'));
  EXPECT_TRUE(img.doc.dataChanged);
}

// Unlike the exit question, this one defaults to Yes; answering No cancels before the file chooser
// opens and keeps the changed flag.
TEST(AppBlockCommands, LoadBinAsksBeforeReplacingChangedData) {
  ImageApp img;
  img.doc.dataChanged = true;
  img.ui.queueAnswer(Answer::No);
  EXPECT_EQ(img.app.LoadBin(), Outcome::Cancelled);
  ASSERT_EQ(img.ui.shown().size(), 1u);
  EXPECT_EQ(img.ui.shown()[0].text, "File has been changed, but not saved !\r\nContinue anyway ?");
  EXPECT_EQ(img.ui.shown()[0].byDefault, Answer::Yes);
  EXPECT_TRUE(img.ui.choosers().empty());
  EXPECT_TRUE(img.doc.dataChanged);
}

// In these cases the CSV filter appends ".CSV" unless the name already ends in ".csv" in any
// letter case, and a ".txt" ending is not replaced. The text filter turns a ".csv" ending into
// ".TXT" but leaves a name without an ending as it is. A dot in a folder name, or a name that is
// only an extension, counts as no ending, and the all-files filter changes nothing.
TEST(AppListCommands, TextChooserFollowsTheFilterInUse) {
  struct Case {
    const char* chosen;
    int filter;  // 0 text, 1 CSV, 2 all files
    const char* result;
  } cases[] = {
      {"list", 1, "list.CSV"},
      {"list.csv", 0, "list.TXT"},
      {"list.txt", 1, "list.CSV"},
      {"list.Csv", 1, "list.Csv"},
      {"my.lists/tcs", 1, "my.lists/tcs.CSV"},
      {".txt", 1, ".txt.CSV"},
      {"list.csv", 2, "list.csv"},
      {"list", 0, "list"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApplyTextExtension(c.chosen, c.filter), c.result) << c.chosen;

  TestApp t;
  t.form.tcsTxtBox = "old.csv";
  // The queued choice is the path with the CSV filter, so the box gets "/d/new.CSV".
  t.ui.queueFile(FileChoice::Chosen("/d/new", 1));
  t.app.ChooseListFile(ListKindId::Channels, true);
  EXPECT_EQ(t.form.tcsTxtBox, "/d/new.CSV");
  const auto ch = t.ui.choosers().back();
  EXPECT_EQ(ch.title, "Select FileName");
  EXPECT_EQ(ch.firstFilter, 1);  // a ".csv" name preselects the CSV filter
  ASSERT_EQ(ch.filters.size(), 3u);
  EXPECT_EQ(ch.filters[1].name, "CSV Files (Comma Separated)");
  // A cancelled chooser leaves the box alone; a binary box offers all files only.
  t.app.ChooseListFile(ListKindId::Transponders, false);
  EXPECT_EQ(t.form.tptBinBox, "TPT");
  EXPECT_EQ(t.ui.choosers().back().filters.size(), 1u);
}

TEST(AppListCommands, ImportWithBothChoosersCancelledRescansAndChangesNothing) {
  // Nothing is queued, so both choosers are cancelled; the list count is set to 7 first, to show
  // that the scan rewrites it.
  ImageApp img;
  img.form.lists.tcsMax.text = "7";
  const std::string before(img.doc.data.bytes());
  EXPECT_EQ(img.app.ImportTextToMemory(), Outcome::Cancelled);
  EXPECT_EQ(img.ui.choosers().size(), 2u);
  EXPECT_TRUE(img.doc.data.bytes() == before);
  EXPECT_FALSE(img.doc.dataChanged);
  EXPECT_EQ(img.form.lists.tcsMax.text, "100");  // the scan put the list's count back
}

// Importing both lists reports the worse of the two steps, whichever list it came from: a
// failure over a refusal over a completed import over a cancelled chooser.
TEST(AppListCommands, ImportOfBothListsReportsTheWorseStep) {
  testing::TempDir dir;
  {
    // A separate image exports both lists, giving valid files to import; the scope ends it before
    // the cases run.
    ImageApp source;
    ASSERT_EQ(source.app.ExportList(ListKindId::Channels, dir.file("tcs.txt")), Outcome::Done);
    ASSERT_EQ(source.app.ExportList(ListKindId::Transponders, dir.file("tpt.txt")), Outcome::Done);
  }
  testing::WriteFile(dir.file("empty.txt"), "");  // its question's default, No, refuses

  // Each step is what the chooser of one list returns: cancel, a valid file, the empty file whose
  // question refuses, or a missing file that fails.
  enum Step { kCancel, kImport, kRefuse, kFail };
  struct Case {
    Step channels, transponders;
    Outcome result;
  };
  const Case cases[] = {
      {kImport, kRefuse, Outcome::Refused}, {kRefuse, kImport, Outcome::Refused},
      {kImport, kFail, Outcome::Failed},    {kFail, kImport, Outcome::Failed},
      {kRefuse, kFail, Outcome::Failed},    {kFail, kRefuse, Outcome::Failed},
      {kCancel, kImport, Outcome::Done},    {kImport, kCancel, Outcome::Done},
      {kCancel, kRefuse, Outcome::Refused}, {kFail, kCancel, Outcome::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.transponders));
    ImageApp img;
    // The files are queued for channels first and then transponders, the order in which
    // ImportTextToMemory opens its choosers.
    const auto choose = [&](Step s, const std::string& list) {
      if (s == kCancel) img.ui.queueFile(FileChoice::Cancelled());
      if (s == kImport) img.ui.queueFile(dir.file(list));
      if (s == kRefuse) img.ui.queueFile(dir.file("empty.txt"));
      if (s == kFail) img.ui.queueFile(dir.file("missing.txt"));
    };
    choose(c.channels, "tcs.txt");
    choose(c.transponders, "tpt.txt");
    EXPECT_EQ(img.app.ImportTextToMemory(), c.result);
  }
}

TEST(AppReceiverCommands, WriteSatAsksAboutImagesThatMayNotSuit) {
  TestApp none;
  // Without a file, nothing is asked and the command is refused.
  EXPECT_EQ(none.app.CheckWriteSat(), Outcome::Refused);
  EXPECT_EQ(none.ui.texts().back(), "No File Open!");

  // 300,000 bytes of a Philips image without a TPT block: size first, then the block.
  std::string shortImage = samples::MakeSampleImage({}).substr(0, 300000);
  // Three bytes at offset 32 of block 1 are overwritten so that no TPT block is recognised there.
  shortImage.replace(65536 + 32, 3, "XYZ");
  ImageApp s(shortImage);
  s.app.EnableButtons();
  // One Yes answers the size question; the block question gets its default, No, so the command is
  // refused after two questions.
  s.ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(s.app.CheckWriteSat(), Outcome::Refused);
  const auto texts = s.ui.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Current File is smaller then 512Kb (it's 300000 bytes).\r\n"
            "Are you sure you want to use this file ?");
  EXPECT_EQ(texts[1],
            "Current File is missing a TPT block.\r\nAre you sure you want to use this file ?");
  EXPECT_EQ(s.ui.shown()[1].icon, Icon::Critical);
  EXPECT_EQ(s.ui.shown()[1].byDefault, Answer::No);

  samples::SampleOptions o;
  o.family = ReceiverFamily::Asscom;
  ImageApp asscom(o);
  asscom.app.EnableButtons();
  // A Yes to the family warning lets the write go ahead.
  asscom.ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(asscom.app.CheckWriteSat(), Outcome::Done);
  EXPECT_EQ(asscom.ui.texts()[0],
            "Current File does not seem to be a Philips Data File (it's Asscom).\r\n"
            "Only Philips flashing is supported by Tolvarin.\r\n"
            "Are you sure you want to use this file ?");

  ImageApp good;
  good.app.EnableButtons();
  // A full Philips image with every block passes without any question.
  EXPECT_EQ(good.app.CheckWriteSat(), Outcome::Done);
  EXPECT_TRUE(good.ui.shown().empty());
}

TEST(AppReceiverCommands, ReadSatTakesOverWhatTheReadBrought) {
  ImageApp img;
  img.doc.dataChanged = true;
  EXPECT_EQ(img.app.BeginReadSat(), Outcome::Cancelled);  // unsaved changes are kept by default
  EXPECT_EQ(img.ui.texts().back(), "File has been changed, but not saved !\r\nContinue anyway ?");

  // Closed without reading: everything stays.
  const std::string before(img.doc.data.bytes());
  // A read that did not run changes neither the data, the name nor the blocks.
  img.app.FinishReadSat(ReadStatus::NotRun, nullptr);
  EXPECT_TRUE(img.doc.data.bytes() == before);
  EXPECT_EQ(img.doc.currentFileName, "Flash512K.bin");
  EXPECT_EQ(img.doc.blockList.size(), 8u);

  samples::SampleOptions o;
  o.firmware = true;
  const std::string firmware = samples::MakeSampleImage(o);
  // A 2 MB read is named "Flash.bin", marked as changed, and block 0 is selected.
  img.app.FinishReadSat(ReadStatus::Completed, &firmware);
  EXPECT_EQ(img.doc.data.size(), 2097152);
  EXPECT_EQ(img.form.sizeField, "2097152 bytes");
  EXPECT_EQ(img.doc.currentFileName, "Flash.bin");
  EXPECT_TRUE(img.doc.dataChanged);
  EXPECT_EQ(img.form.selectedBlock, 0);
  EXPECT_EQ(img.doc.fileTypeDisplay, "Philips PHI-DSX6072-SAMPLE");

  const std::string area = samples::MakeSampleImage({});
  // A 512 KB read gets "Flash512K.bin", so the name follows the size of what was read.
  img.app.FinishReadSat(ReadStatus::Completed, &area);
  EXPECT_EQ(img.doc.currentFileName, "Flash512K.bin");

  const std::string nothing;
  // A failed read with no bytes empties the document, its name, its blocks and its size field, and
  // clears the changed flag.
  img.app.FinishReadSat(ReadStatus::AbortedOrFailed, &nothing);
  EXPECT_TRUE(img.doc.data.empty());
  EXPECT_EQ(img.doc.currentFileName, "");
  EXPECT_FALSE(img.doc.dataChanged);
  EXPECT_TRUE(img.doc.blockList.empty());
  EXPECT_EQ(img.form.sizeField, "0 bytes");
}

}  // namespace
}  // namespace tolvarin
