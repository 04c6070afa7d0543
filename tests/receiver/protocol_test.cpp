// Command lines, reply decoding and the pure rules of the session (log, lamps, settings,
// segments), without a port.
#include "receiver/protocol.h"

#include <gtest/gtest.h>

#include "config/setting_keys.h"
#include "core/block_table.h"
#include "core/text_format.h"
#include "receiver/receiver_session.h"
#include "sample_image.h"
#include "test_support.h"

namespace tolvarin::receiver {
namespace {

using tolvarin::testing::TestWorkspace;

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ReceiverProtocol, CommandLines) {
  const struct {
    std::string got, want;
  } cases[] = {
      {FlashReadCommand(0x7FF7817C), "0221FF7FF7817C"},
      {FlashWordReadCommand(0x7FE00010), "0221047FE00010"},
      {FlashWriteCommand(0x7FE00004, Bytes({0x01, 0x02, 0x03, 0xAB})), "02207FE00004AB030201"},
      {EepromReadCommand(0x780), "061078080"},
      {EepromWriteCommand(0x80, Bytes({0x00, 0xFF, 0x5A})),
       "0600080"
       "00FF5A"},
      {SpeedCommand("38400"), "0210200040000051"},
      {SpeedCommand("115200"), "021020004000001B"},
      {SpeedCommand("9600"), ""},
      {LineSettings("9600"), "baud=9600 parity=E data=7 stop=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(EepromWriteCommand(0, std::string(128, '\0')).size(), 263u);
}

TEST(ReceiverProtocol, FlashReplyIsDecodedWordByWordAndDamagedRepliesAreRefused) {
  std::string hex;
  for (int w = 0; w < 64; ++w) hex += "AABBCC" + HexPad(w, 2);
  std::string bytes;
  ASSERT_TRUE(DecodeFlashRead("022" + hex + "\r", bytes));
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(bytes.substr(0, 8), Bytes({0x00, 0xCC, 0xBB, 0xAA, 0x01, 0xCC, 0xBB, 0xAA}));
  // Lower-case digits are hex too.
  EXPECT_TRUE(DecodeFlashRead("022" + ToLower(hex) + "\r", bytes));

  std::string nonHex = hex;
  nonHex[100] = 'G';
  const std::string damaged[] = {"",
                                 "022",
                                 "022" + hex,
                                 "022" + hex.substr(0, 256) + "\r",
                                 "022" + nonHex + "\r",
                                 "0022" + hex.substr(1) + "X"};
  for (const auto& r : damaged) {
    EXPECT_FALSE(DecodeFlashRead(r, bytes)) << r.size();
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(ReceiverProtocol, EepromReplyKeepsByteOrder) {
  std::string hex;
  for (int i = 0; i < 128; ++i) hex += HexPad(i, 2);
  std::string bytes;
  ASSERT_TRUE(DecodeEepromRead("0610000" + hex + "\r", bytes));
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 3), Bytes({0, 1, 2}));
  EXPECT_FALSE(DecodeEepromRead("0610000", bytes));
  EXPECT_FALSE(DecodeEepromRead("0610000" + hex.substr(0, 200) + "\r", bytes));
}

TEST(ReceiverProtocol, ModelCheck) {
  const struct {
    const char* line;
    bool accepted;
  } cases[] = {
      {"DSX6072 V1.23", true},  {"dsx6072", true},  {"I,D something", true},
      {"ABC 6071 board", true}, {"XYZ 6072", true}, {"ABC V1.0", false},
      {"PHILIPS", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ModelAccepted(c.line), c.accepted) << c.line;
}

TEST(ReceiverProtocol, TimeSuffix) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, ""},           {59.6, " (60 sec)"}, {60, " (60 sec)"},        {75, " (1 min,15 sec)"},
      {2.5, " (2 sec)"}, {3.5, " (4 sec)"},   {125.2, " (2 min,5 sec)"}};
  for (const auto& c : cases) EXPECT_EQ(TimeSuffix(c.seconds), c.text) << c.seconds;
}

struct ReceiverSessionRules : ::testing::Test {
  TestWorkspace t;
  ReceiverSession session{t.ws};
  void Load(const samples::SampleOptions& o = {}) {
    t.ws.data.Assign(samples::MakeSampleImage(o));
    ScanBlocks(t.ws, t.ws.texts, t.ws.knownIdLocations);
  }
};

TEST_F(ReceiverSessionRules, LogItemStripsLineBreaksAndReplacesALastLineByPrefix) {
  session.LogItem("  first\r\nline  ");
  session.LogItem("second", {}, 75);
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)");
  session.LogItem("Progress 10%");
  session.LogItem("Progress 20%", "progress");
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)\r\nProgress 20%");
  session.LogItem("other", "Progress");
  EXPECT_EQ(session.log(), "firstline\r\nsecond (1 min,15 sec)\r\nother");
}

TEST_F(ReceiverSessionRules, LampsAndButtonsFollowTheLink) {
  session.Open(true);
  EXPECT_FALSE(session.lights().dataButton);
  session.ExpandAdvanced(true);
  session.TogglePortLamp();
  session.ToggleConnectedLamp();
  EXPECT_TRUE(session.lights().portOpen);
  EXPECT_TRUE(session.lights().dataButton && session.lights().eepromButton &&
              session.lights().compareButton);
  session.BeginOperation("Writing Data");
  EXPECT_FALSE(session.lights().dataButton);
  EXPECT_FALSE(session.segment(0).clickable);
  session.EndOperation();
  EXPECT_TRUE(session.lights().dataButton);
  EXPECT_FALSE(session.advancedPanel);  // an operation folds the advanced panel away
  session.ToggleConnectedLamp();
  EXPECT_TRUE(session.lights().connected);
  session.ExpandAdvanced(true);
  session.ToggleConnectedLamp();
  EXPECT_FALSE(session.lights().dataButton || session.lights().compareButton);

  // The Abort question: only Yes sets the flag.
  t.ui.queueAnswer(Answer::No);
  session.AbortCommand();
  EXPECT_FALSE(session.abortRequested());
  t.ui.queueAnswer(Answer::Yes);
  session.AbortCommand();
  EXPECT_TRUE(session.abortRequested());
  EXPECT_EQ(t.ui.texts().back(),
            "Do you want to abort the operation ?\r\n(Aborting can take some times, since the "
            "current operation will be fineshed first)");

  ReceiverSession reading(t.ws);
  reading.Open(false);
  reading.ExpandAdvanced(true);
  reading.ToggleConnectedLamp();
  EXPECT_TRUE(reading.lights().dataButton);
  EXPECT_FALSE(reading.lights().compareButton);
}

TEST_F(ReceiverSessionRules, PortChoicesAreLoadedCheckedAndStored) {
  t.settings.set(settings::kComPort, "4");
  t.settings.set(settings::kComSpeed, "9600");
  t.settings.set(settings::kCom4Port, "300");
  session.Open(false);
  EXPECT_EQ(session.GetPortNr(), 4);
  EXPECT_EQ(session.GetSelectedSpeed(), "115200");  // 9600 leaves the choice as it was
  EXPECT_EQ(session.GetPortName(), "COM4");

  const struct {
    const char* typed;
    const char* left;
  } box[] = {{"12ab", "12"}, {"300", "30"}, {"0", "1"}, {"abc", "1"}, {"255", "255"}};
  for (const auto& b : box) {
    session.com4Box = b.typed;
    session.PortBoxLeft();
    EXPECT_EQ(session.com4Box, b.left) << b.typed;
  }
  EXPECT_TRUE(ReceiverSession::PortBoxAccepts('7'));
  EXPECT_FALSE(ReceiverSession::PortBoxAccepts('x'));

  session.speedOption = "38400";
  EXPECT_TRUE(session.Close());  // nothing open: no question
  EXPECT_EQ(t.settings.get(settings::kComSpeed), "38400");
  EXPECT_EQ(t.settings.get(settings::kComPort), "4");
  EXPECT_EQ(t.settings.get(settings::kCom4Port), "255");
  EXPECT_TRUE(t.ui.texts().empty());
}

TEST_F(ReceiverSessionRules, ClosingWhileConnectedAsks) {
  session.Open(false);
  session.ExpandAdvanced(true);
  session.TogglePortLamp();
  session.ToggleConnectedLamp();
  t.ui.queueAnswer(Answer::No);
  EXPECT_FALSE(session.Close());
  EXPECT_EQ(t.ui.texts().back(), "You're still connected to the Receiver!\r\nExit anyway ?");
}

TEST_F(ReceiverSessionRules, SegmentMapAndTooltips) {
  const struct {
    int s;
    int64_t start, size;
  } map[] = {
      {0, 0, 0x10000}, {1, 0x10000, 0x10000}, {2, 0x20000, 0x20000}, {16, 0x1E0000, 0x20000}};
  for (const auto& m : map) {
    EXPECT_EQ(SegmentStart(m.s), m.start);
    EXPECT_EQ(SegmentSize(m.s), m.size);
  }
  const int blocks[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 4}, {8, 5}, {31, 16}};
  for (const auto& b : blocks) EXPECT_EQ(BlockToSegment(b[0]), b[1]);

  Load();
  EXPECT_EQ(SegmentTooltip(t.ws, 2, true),
            "Nr : 3, Data Area, Block 2 : " + t.ws.blocks[2].name.substr(0, 4) + ", Block 3 : " +
                t.ws.blocks[3].name.substr(0, 4) + ", Start : 7FE20000 Length : 128Kb");
  EXPECT_EQ(SegmentTooltip(t.ws, 0, false), "Nr : 1, Data Area, Start : 7FE00000 Length : 64Kb");
  EXPECT_EQ(SegmentTooltip(t.ws, 5, true), "Nr : 6, Firmware, Start : 7FE80000 Length : 128Kb");
}

TEST_F(ReceiverSessionRules, SelectionFollowsTheBlocksWithDataAndTheMenu) {
  Load();
  session.Open(true);
  for (int s = 0; s < 5; ++s)
    EXPECT_EQ(session.segment(s).state,
              SegmentHasData(t.ws, s, false) ? SegmentState::Selected : SegmentState::Unselected);
  EXPECT_EQ(session.segment(5).state, SegmentState::UnselectedLocked);
  EXPECT_FALSE(session.segment(5).clickable);

  session.SelectNone();
  session.ClickSegment(2);
  EXPECT_TRUE(session.BlockIsSelected(2) && session.BlockIsSelected(3));
  EXPECT_FALSE(session.BlockIsSelected(4));
  session.ClickSegment(2);
  EXPECT_FALSE(session.BlockIsSelected(3));
  session.ClickSegment(5);  // locked
  EXPECT_EQ(session.segment(5).state, SegmentState::UnselectedLocked);
  session.SelectAll();
  for (int s = 0; s < 5; ++s) EXPECT_EQ(session.segment(s).state, SegmentState::Selected);
  EXPECT_EQ(session.segment(6).state, SegmentState::UnselectedLocked);

  // Read mode: the bar does not react.
  ReceiverSession reading(t.ws);
  reading.Open(false);
  EXPECT_EQ(reading.segment(0).state, SegmentState::SelectedLocked);
  reading.ClickSegment(0);
  EXPECT_EQ(reading.segment(0).state, SegmentState::SelectedLocked);
  reading.SetFullFirmwareOption(true);
  EXPECT_EQ(reading.segment(16).state, SegmentState::SelectedLocked);
}

TEST_F(ReceiverSessionRules, FullFirmwareOptionShowsTheDisclaimerOnceAndFollowsTheImageSize) {
  Load();
  session.Open(true);
  session.SetFullFirmwareOption(true);  // a 512 KB image: the box is not shown
  EXPECT_FALSE(session.chkFull2Mb);

  samples::SampleOptions o;
  o.firmware = true;
  Load(o);
  session.Open(true);
  session.SetFullFirmwareOption(true);
  EXPECT_TRUE(session.chkFull2Mb);
  EXPECT_EQ(session.segment(9).state, SegmentState::Selected);
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].title, "Disclaimer");
  EXPECT_EQ(t.settings.get(settings::kWarning), "1");
  session.SelectFirmwareOnly();
  EXPECT_EQ(session.segment(0).state, SegmentState::Unselected);
  EXPECT_EQ(session.segment(16).state, SegmentState::Selected);
  session.SetFullFirmwareOption(false);
  session.SetFullFirmwareOption(true);
  EXPECT_EQ(t.ui.shown().size(), 1u);
  session.SetFullFirmwareOption(false);
  EXPECT_EQ(session.segment(9).state, SegmentState::UnselectedLocked);
}

TEST_F(ReceiverSessionRules, CommandsNeedAConnection) {
  Load();
  session.Open(true);
  EXPECT_FALSE(session.WriteCommand());
  EXPECT_FALSE(session.EraseDataArea());
  EXPECT_EQ(session.CompareCommand(false), kCompareAborted);
  EXPECT_FALSE(session.EepromCommand(false));
  EXPECT_FALSE(session.Disconnect());
  const auto shown = t.ui.shown();
  ASSERT_EQ(shown.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[i].text, "Not connected");
    EXPECT_EQ(shown[i].icon, Icon::Critical);
  }
}

}  // namespace
}  // namespace tolvarin::receiver
