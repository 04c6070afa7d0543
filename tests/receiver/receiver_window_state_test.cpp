// The Receiver I/O window's state without a port: log, lamps, port choices, option boxes and
// segment bar, and what it hands the engine.
#include "receiver/receiver_window_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/block_table.h"
#include "core/setting_keys.h"
#include "receiver/receiver_engine.h"
#include "sample_image.h"
#include "state_jobs.h"
#include "test_support.h"

namespace tolvarin::receiver {
namespace {

using tolvarin::testing::TestReceiverImage;

// An engine with its window state, without a port.
struct Receiver {
  // The engine reports to this window state, so lamps, buttons and the log follow what the engine
  // does.
  explicit Receiver(TestReceiverImage& t) : engine(t.svc), window(t.svc, engine) {
    engine.setObserver(&window);
  }
  // Declared before the window so it is built first; the window's constructor takes it by
  // reference.
  ReceiverEngine engine;
  ReceiverWindowState window;
};

// What the view saw when an operation began.
struct AtOperationStart : ReceiverObserver {
  explicit AtOperationStart(const ReceiverWindowState& w) : w(w) {}
  // Only the start call takes a snapshot, so the values show the state during the operation, not
  // after it ends.
  void operationChanged(bool running, const std::string&) override {
    if (!running) return;
    lights = w.lights();
    segment0Clickable = w.segment(0).clickable;
  }
  const ReceiverWindowState& w;
  Lights lights;
  // Starts true, so a false here can only come from a start callback that found segment 0 not
  // clickable.
  bool segment0Clickable = true;
};

// Each test gets fresh services, a fresh engine and window state; session is a name for the window
// state.
struct ReceiverWindowRules : ::testing::Test {
  TestReceiverImage t;
  Receiver rx{t};
  ReceiverWindowState& session = rx.window;
  // Replaces the document's bytes with a sample built from the options and rescans, so the block
  // table matches the new image.
  void Load(const samples::SampleOptions& o = {}) {
    t.doc.data.Assign(samples::MakeSampleImage(o));
    t.Scan();
  }
};

// LogItem trims spaces and drops line breaks inside an item, joins items with CRLF and turns a
// seconds count into minutes and seconds: 75 becomes "(1 min,15 sec)". A prefix argument replaces
// the last line when that line starts with it, case ignored: "progress" replaces "Progress 10%",
// and "Progress" then replaces "Progress 20%" with "other".
TEST_F(ReceiverWindowRules, LogItemStripsLineBreaksAndReplacesALastLineByPrefix) {
  session.LogItem("  first\r\nline  ");
  session.LogItem("second", {}, 75);
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)");
  session.LogItem("Progress 10%");
  session.LogItem("Progress 20%", "progress");
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)\r\nProgress 20%");
  session.LogItem("other", "Progress");
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)\r\nother");
}

TEST_F(ReceiverWindowRules, LampsAndButtonsFollowTheLink) {
  session.Open(true, t.doc);
  // With no link yet, the data button stays off.
  EXPECT_FALSE(session.lights().dataButton);
  session.ExpandAdvanced(true);
  // The tests switch the lamps by hand, and only with the advanced panel open.
  session.TogglePortLamp();
  session.ToggleConnectedLamp();
  EXPECT_TRUE(session.lights().portOpen);
  EXPECT_TRUE(session.lights().dataButton && session.lights().eepromButton &&
              session.lights().compareButton);
  // An operation (here an erase that finds no port) turns the buttons and the bar off while it
  // runs and on again after.
  AtOperationStart seen(session);
  // The snapshot observer is removed again so the window state keeps no reference to it once it
  // goes out of scope.
  session.setObserver(&seen);
  // Yes answers the erase's confirmation question, so the erase starts and then fails for lack of
  // a port.
  t.ui.queueAnswer(Answer::Yes);
  EXPECT_FALSE(jobs::EraseDataArea(session));
  session.setObserver(nullptr);
  EXPECT_FALSE(seen.lights.dataButton);
  EXPECT_FALSE(seen.segment0Clickable);
  EXPECT_TRUE(session.lights().dataButton);
  EXPECT_TRUE(session.segment(0).clickable);
  EXPECT_FALSE(session.advancedPanel);  // an operation folds the advanced panel away
  session.ToggleConnectedLamp();
  EXPECT_TRUE(session.lights().connected);
  session.ExpandAdvanced(true);
  session.ToggleConnectedLamp();
  EXPECT_FALSE(session.lights().dataButton || session.lights().compareButton);

  // The Abort question: only Yes sets the flag.
  t.ui.queueAnswer(Answer::No);
  // The queued No is the answer to the abort question, so the flag stays clear.
  session.AbortCommand();
  EXPECT_FALSE(rx.engine.abortRequested());
  t.ui.queueAnswer(Answer::Yes);
  session.AbortCommand();
  EXPECT_TRUE(rx.engine.abortRequested());
  EXPECT_EQ(t.ui.texts().back(),
            "Do you want to abort the operation ?\r\n(Aborting can take some times, since the "
            "current operation will be fineshed first)");

  // A second receiver on the same services, opened in read mode: it enables the data button on a
  // link but never the compare button.
  Receiver readingRx(t);
  ReceiverWindowState& reading = readingRx.window;
  reading.Open(false, t.doc);
  reading.ExpandAdvanced(true);
  reading.ToggleConnectedLamp();
  EXPECT_TRUE(reading.lights().dataButton);
  EXPECT_FALSE(reading.lights().compareButton);
}

TEST_F(ReceiverWindowRules, PortChoicesAreLoadedCheckedAndStored) {
  t.settings.set(settings::kComPort, "4");
  t.settings.set(settings::kComSpeed, "9600");
  t.settings.set(settings::kCom4Port, "300");
  t.settings.set(settings::kComDevice, "/dev/ttyUSB");
  session.Open(false, t.doc);
  EXPECT_EQ(session.linkSettings().comDevice, "/dev/ttyUSB");
  // Port option 4 is the one whose number comes from the COM4 box, hence the name "COM4".
  EXPECT_EQ(session.GetPortNr(), 4);
  EXPECT_EQ(session.GetSelectedSpeed(), "115200");  // 9600 leaves the choice as it was
  EXPECT_EQ(session.GetPortName(), "COM4");

  // What the port box keeps when it loses focus: trailing non-digits go, a value above 255 loses
  // its last digit, and 0 or no digits at all gives 1.
  const struct {
    const char* typed;
    const char* left;
  } box[] = {{"12ab", "12"}, {"300", "30"}, {"0", "1"}, {"abc", "1"}, {"255", "255"}};
  for (const auto& b : box) {
    session.com4Box = b.typed;
    session.PortBoxLeft();
    EXPECT_EQ(session.com4Box, b.left) << b.typed;
  }
  // A static filter on each typed character: digits pass, letters do not.
  EXPECT_TRUE(ReceiverWindowState::PortBoxAccepts('7'));
  EXPECT_FALSE(ReceiverWindowState::PortBoxAccepts('x'));

  session.speedOption = "38400";
  EXPECT_TRUE(session.Close());  // nothing open: no question
  // Close stores the speed, the port option and the last value left in the port box ("255").
  EXPECT_EQ(t.settings.get(settings::kComSpeed), "38400");
  EXPECT_EQ(t.settings.get(settings::kComPort), "4");
  EXPECT_EQ(t.settings.get(settings::kCom4Port), "255");
  EXPECT_TRUE(t.ui.texts().empty());
}

// Both lamps lit by hand; the No answer makes Close return false and keeps the window.
TEST_F(ReceiverWindowRules, ClosingWhileConnectedAsks) {
  session.Open(false, t.doc);
  session.ExpandAdvanced(true);
  session.TogglePortLamp();
  session.ToggleConnectedLamp();
  t.ui.queueAnswer(Answer::No);
  EXPECT_FALSE(session.Close());
  EXPECT_EQ(t.ui.texts().back(), "You're still connected to the Receiver!\r\nExit anyway ?");
}

// Segments 0 and 1 are 64 KB and later ones 128 KB, so for s of 2 or more the start is 0x20000 ×
// (s − 1): for s = 16 that gives 0x1E0000.
TEST_F(ReceiverWindowRules, SegmentMapAndTooltips) {
  const struct {
    int s;
    int64_t start, size;
  } map[] = {
      {0, 0, 0x10000}, {1, 0x10000, 0x10000}, {2, 0x20000, 0x20000}, {16, 0x1E0000, 0x20000}};
  for (const auto& m : map) {
    EXPECT_EQ(SegmentStart(m.s), m.start);
    EXPECT_EQ(SegmentSize(m.s), m.size);
  }
  // Flash blocks of 64 KB: blocks 0 and 1 have their own segments, later blocks pair up as block /
  // 2 + 1, so block 31 lies in segment 16.
  const int blocks[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 4}, {8, 5}, {31, 16}};
  for (const auto& b : blocks) EXPECT_EQ(BlockToSegment(b[0]), b[1]);

  Load();
  // The tooltip numbers segments from 1, adds 0x7FE00000 to the start (0x20000 gives 7FE20000)
  // and, when asked, lists the image blocks lying in the segment by the first four characters of
  // their names.
  EXPECT_EQ(SegmentTooltip(t.doc, t.svc, 2, true),
            "Nr : 3, Data Area, Block 2 : " + t.doc.blocks[2].name.substr(0, 4) + ", Block 3 : " +
                t.doc.blocks[3].name.substr(0, 4) + ", Start : 7FE20000 Length : 128Kb");
  EXPECT_EQ(SegmentTooltip(t.doc, t.svc, 0, false),
            "Nr : 1, Data Area, Start : 7FE00000 Length : 64Kb");
  EXPECT_EQ(SegmentTooltip(t.doc, t.svc, 5, true),
            "Nr : 6, Firmware, Start : 7FE80000 Length : 128Kb");
}

TEST_F(ReceiverWindowRules, SelectionFollowsTheBlocksWithDataAndTheMenu) {
  Load();
  session.Open(true, t.doc);
  // On a write opening, each data segment holding data starts selected and the rest start
  // unselected; firmware segment 5 is locked off.
  for (int s = 0; s < 5; ++s)
    EXPECT_EQ(session.segment(s).state,
              SegmentHasData(t.doc, s, false) ? SegmentState::Selected : SegmentState::Unselected);
  EXPECT_EQ(session.segment(5).state, SegmentState::UnselectedLocked);
  EXPECT_FALSE(session.segment(5).clickable);

  session.SelectNone();
  // A click on segment 2 selects both image blocks lying in it; a second click drops them again.
  session.ClickSegment(2);
  EXPECT_TRUE(session.BlockIsSelected(2) && session.BlockIsSelected(3));
  EXPECT_FALSE(session.BlockIsSelected(4));
  session.ClickSegment(2);
  EXPECT_FALSE(session.BlockIsSelected(3));
  session.ClickSegment(5);  // locked
  EXPECT_EQ(session.segment(5).state, SegmentState::UnselectedLocked);
  // SelectAll reaches only the data segments; the firmware segments stay locked.
  session.SelectAll();
  for (int s = 0; s < 5; ++s) EXPECT_EQ(session.segment(s).state, SegmentState::Selected);
  EXPECT_EQ(session.segment(6).state, SegmentState::UnselectedLocked);

  // Read mode: the bar does not react.
  Receiver readingRx(t);
  ReceiverWindowState& reading = readingRx.window;
  reading.Open(false, t.doc);
  // In read mode every segment is selected and locked, clicks change nothing, and the
  // full-firmware option adds segment 16 the same way.
  EXPECT_EQ(reading.segment(0).state, SegmentState::SelectedLocked);
  reading.ClickSegment(0);
  EXPECT_EQ(reading.segment(0).state, SegmentState::SelectedLocked);
  reading.SetFullFirmwareOption(true, t.doc);
  EXPECT_EQ(reading.segment(16).state, SegmentState::SelectedLocked);
}

TEST_F(ReceiverWindowRules, FullFirmwareOptionShowsTheDisclaimerOnceAndFollowsTheImageSize) {
  Load();
  session.Open(true, t.doc);
  session.SetFullFirmwareOption(true, t.doc);  // a 512 KB image: the box is not shown
  EXPECT_FALSE(session.writeOptions.fullFirmware);

  // A firmware-sized image lets the option turn on: it selects firmware segments such as 9, shows
  // the disclaimer and stores kWarning as "1", so turning it on again shows nothing.
  samples::SampleOptions o;
  o.firmware = true;
  Load(o);
  session.Open(true, t.doc);
  session.SetFullFirmwareOption(true, t.doc);
  EXPECT_TRUE(session.writeOptions.fullFirmware);
  EXPECT_EQ(session.segment(9).state, SegmentState::Selected);
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].title, "Disclaimer");
  EXPECT_EQ(t.settings.get(settings::kWarning), "1");
  // SelectFirmwareOnly clears the data segments and selects the firmware ones.
  session.SelectFirmwareOnly();
  EXPECT_EQ(session.segment(0).state, SegmentState::Unselected);
  EXPECT_EQ(session.segment(16).state, SegmentState::Selected);
  session.SetFullFirmwareOption(false, t.doc);
  session.SetFullFirmwareOption(true, t.doc);
  EXPECT_EQ(t.ui.shown().size(), 1u);
  session.SetFullFirmwareOption(false, t.doc);
  // Turning the option off locks the firmware segments unselected again.
  EXPECT_EQ(session.segment(9).state, SegmentState::UnselectedLocked);
}

TEST_F(ReceiverWindowRules, CommandsNeedAConnection) {
  Load();
  session.Open(true, t.doc);
  EXPECT_FALSE(jobs::Write(session, t.doc));
  EXPECT_FALSE(jobs::EraseDataArea(session));
  EXPECT_EQ(jobs::Compare(session, false, t.doc), kCompareAborted);
  EXPECT_FALSE(jobs::Eeprom(session, false));
  EXPECT_FALSE(jobs::Disconnect(session));
  // Each of the first four refusals shows "Not connected" with the critical icon.
  const auto shown = t.ui.shown();
  ASSERT_EQ(shown.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[i].text, "Not connected");
    EXPECT_EQ(shown[i].icon, Icon::Critical);
  }
}

// The block table maps onto the 64 KB flash blocks by address: Philips DSI has four 16 KB
// blocks in each, Strong's 65544-byte blocks each reach into the next flash block.
TEST_F(ReceiverWindowRules, PreselectionAndTooltipsFollowWhereTheBlocksLieInFlash) {
  // For each family: the segments preselected on a write opening, and one segment whose tooltip
  // lists the blocks found there.
  const struct {
    ReceiverFamily family;
    std::vector<int> selected;
    int segment;
    std::string tooltip;
  } cases[] = {
      {ReceiverFamily::PhilipsDsi,
       {0, 1},
       0,
       "Nr : 1, Data Area, Block 0 : SAVE, Block 1 : TCS, Block 2 : TPT, Block 3 : SET, "
       "Start : 7FE00000 Length : 64Kb"},
      {ReceiverFamily::PhilipsDsi, {0, 1}, 2, "Nr : 3, Data Area, Start : 7FE20000 Length : 128Kb"},
      {ReceiverFamily::Strong,
       {0, 1, 2, 3},
       1,
       "Nr : 2, Data Area, Block 0 : TCS, Block 1 : TPT, Start : 7FE10000 Length : 64Kb"},
      {ReceiverFamily::Strong,
       {0, 1, 2, 3},
       4,
       "Nr : 5, Data Area, Block 5 : ----, Block 6 : ----, Block 7 : ----, Start : 7FE60000 "
       "Length : 128Kb"},
      {ReceiverFamily::Philips,
       {0, 1, 2, 3},
       1,
       "Nr : 2, Data Area, Block 1 : TPT, Start : 7FE10000 Length : 64Kb"},
  };
  for (const auto& c : cases) {
    samples::SampleOptions o;
    o.family = c.family;
    Load(o);
    // Makes sure the sample honours the family, or the expectations would check another block
    // layout.
    ASSERT_EQ(t.doc.family, c.family);
    session.Open(true, t.doc);
    for (int s = 0; s <= kLastDataSegment; ++s) {
      const bool selected = std::find(c.selected.begin(), c.selected.end(), s) != c.selected.end();
      EXPECT_EQ(session.segment(s).state,
                selected ? SegmentState::Selected : SegmentState::Unselected)
          << static_cast<int>(c.family) << " segment " << s;
    }
    EXPECT_EQ(session.segment(c.segment).tooltip, c.tooltip);
    // Cleared first, so InitialSelection has to rebuild the selection alone.
    session.SelectNone();
    session.InitialSelection(t.doc);  // the menu's selection agrees with the opening's
    for (int s = 0; s <= kLastDataSegment; ++s)
      EXPECT_EQ(IsSelected(session.segment(s).state),
                std::find(c.selected.begin(), c.selected.end(), s) != c.selected.end());
  }
}

// Each mode's options reach the engine by what they mean, in the jobs the state prepares.
TEST_F(ReceiverWindowRules, JobsCarryTheOptionsOfTheirMode) {
  samples::SampleOptions o;
  o.firmware = true;
  Load(o);
  // The disclaimer counts as seen, so turning the full-firmware option on later shows no box.
  t.settings.set(settings::kWarning, "1");
  session.Open(false, t.doc);
  // Aggregate order: full firmware, smart I/O, verify reads, reference.
  session.readOptions = {true, false, true, {}};
  const ReadJob read = session.readJob();
  EXPECT_TRUE(read.options.fullFirmware);
  EXPECT_FALSE(read.options.smartIo);
  EXPECT_TRUE(read.options.verifyReads);
  // The image in memory is the verified read's reference only when it has the size read.
  EXPECT_TRUE(read.options.reference.empty());
  // A full firmware read with verification, given this firmware-sized image, takes its bytes as
  // the reference.
  EXPECT_TRUE(session.readJob(t.doc).options.reference == t.doc.data.bytes());
  session.readOptions.fullFirmware = false;
  // Without full firmware, or without verification, the image serves as no reference and the
  // reference stays empty.
  EXPECT_TRUE(session.readJob(t.doc).options.reference.empty());
  session.readOptions = {true, false, false, {}};
  EXPECT_TRUE(session.readJob(t.doc).options.reference.empty());
  session.readOptions.verifyReads = true;
  // Read mode's EEPROM button reads, verified as the flash read is.
  EXPECT_EQ(session.eepromJob().action, EepromJob::Action::Read);
  EXPECT_TRUE(session.eepromJob().options.verifyReads);

  // Reopened in write mode, the EEPROM button writes and reads are not verified.
  session.Open(true, t.doc);
  session.SetFullFirmwareOption(true, t.doc);
  EXPECT_EQ(session.eepromJob().action, EepromJob::Action::Write);
  EXPECT_FALSE(session.eepromJob().options.verifyReads);
  WriteOptions options;
  options.fullFirmware = true;
  options.verifyWrites = false;
  options.ignoreEmptySpace = false;
  const auto write = session.writeJob(t.doc, options);
  ASSERT_TRUE(write);
  EXPECT_TRUE(write->options.fullFirmware);
  EXPECT_FALSE(write->options.verifyWrites);
  EXPECT_FALSE(write->options.ignoreEmptySpace);
  EXPECT_TRUE(write->backupPath.empty());  // no read first: no backup
  // The job carries the bar's selection as the window state holds it at that moment.
  EXPECT_EQ(write->selection, session.segmentStates());
  EXPECT_TRUE(write->image.data.bytes() == t.doc.data.bytes());
  options.readFirst = true;
  // With read-first on, an explicitly given backup path goes into the job unchanged.
  EXPECT_EQ(session.writeJob(t.doc, options, "/chosen/backup.bin")->backupPath,
            "/chosen/backup.bin");
  {
    // Without a home for the default backup the write is refused before anything runs.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // The value is copied into a string because setenv and unsetenv may invalidate the pointer
    // getenv returned.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string xdgValue = xdg ? xdg : "";
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "", 1);
    // With HOME empty and XDG_DATA_HOME unset there is no default backup folder, so no job is
    // made.
    EXPECT_FALSE(session.writeJob(t.doc, options));
    ::setenv("HOME", home.c_str(), 1);
    // Restored only when it was set before, so later tests see the environment as it was.
    if (xdg) ::setenv("XDG_DATA_HOME", xdgValue.c_str(), 1);
    // The text from the last "No folder" to the end equals the message, so the refusal is the
    // log's final line.
    EXPECT_EQ(session.log().substr(session.log().rfind("No folder")), kNoBackupFolder);
  }
  // Not connected: "Compare All Blocks" leaves the selection as it is.
  session.SelectNone();
  const CompareJob compare = session.compareJob(true, t.doc, true);
  EXPECT_TRUE(compare.fullFirmware);
  EXPECT_FALSE(AnySelected(compare.selection, true));

  // The port choices as the engine opens them.
  session.portOption = 4;
  session.com4Box = "12";
  session.comDevice = "/dev/ttyUSB";
  session.speedOption = "38400";
  const LinkSettings link = session.linkSettings();
  EXPECT_EQ(link.portName, "COM12");
  EXPECT_EQ(link.comDevice, "/dev/ttyUSB");
  EXPECT_EQ(link.speed, "38400");
  // A device path, once set, replaces the port name altogether.
  session.devicePath = "/dev/pts/9";
  EXPECT_EQ(session.linkSettings().portName, "/dev/pts/9");
}

// A write's time left follows the words still to program: the words of $FF it passes cost
// nothing, so the bytes alone would promise far too little.
TEST(ReceiverProgress, TimeLeftFollowsTheWorkWhereThereIsSome) {
  // Bytes only: 250 of 1000 in 30 s leaves 750 bytes at 0.12 s each, 90 s. With words: 10 of 100
  // in 30 s leaves 90 words at 3 s each, 270 s. No word done yet, nothing done at all or
  // everything done gives −1.
  const struct {
    Progress p;
    double seconds;
    int64_t left;
  } cases[] = {
      {{25, "", 250, 1000, 0, 0}, 30, 90},      // bytes only
      {{25, "", 250, 1000, 10, 100}, 30, 270},  // 10 of 100 words in 30 s
      {{25, "", 250, 1000, 0, 100}, 30, -1},    // no word yet: not known
      {{0, "", 0, 1000, 0, 0}, 0, -1},         {{100, "", 1000, 1000, 100, 100}, 30, -1},
  };
  // The work count printed on failure names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(SecondsLeft(c.p, c.seconds), c.left) << c.p.workDone;
}

}  // namespace
}  // namespace tolvarin::receiver
