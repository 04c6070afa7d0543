// The simulator's options as the program and the receiver model in a test's process read them.
#include "receiver_sim/simulator_options.h"

#include <gtest/gtest.h>

#include "support/model_receiver.h"
#include "test_support.h"

namespace tolvarin::sim {
namespace {

using namespace std::chrono_literals;

TEST(SimulatorOptions, GoodValues) {
  SimulatorOptions o;
  std::string error;
  // A 0x or $ prefix reads as hex, and a plain number reads as decimal. --pace takes no value, and
  // --fw-id accepts an empty one.
  ASSERT_EQ(ParseSimulatorOptions({"--erase-ms",        "0x10",      "--stuck-word",    "$7FE00006",
                                   "--stuck-word",      "7",         "--stuck-sector",  "0x1FFFFF",
                                   "--fw-id-offset",    "$7FE60000", "--corrupt-reply", "3",
                                   "--corrupt-reply",   "0",         "--silent-after",  "12",
                                   "--fail-autoselect", "$A",        "--id-line",       "X 1",
                                   "--fw-id",           "",          "--pace"},
                                  o, error),
            OptionsResult::Ok)
      << error;
  // 0x10 is 16 milliseconds.
  EXPECT_EQ(o.receiver.eraseTime, 16ms);
  // $7FE00006 and 7 name bytes 6 and 7, which both lie in the word starting at 4, so the set has
  // one entry.
  EXPECT_EQ(o.receiver.stuckWords, (std::set<uint32_t>{4}));  // the word holding the byte
  EXPECT_EQ(o.receiver.stuckSectors, (std::set<uint32_t>{0x1FFFFF}));
  // $7FE60000 becomes offset 0x60000, so an address in the window starting at 0x7FE00000 is taken
  // relative to that start.
  EXPECT_EQ(o.fwIdOffset, 0x60000u);
  // The two --corrupt-reply values collect into one set, whatever order they were given in.
  EXPECT_EQ(o.receiver.corruptReplies, (std::set<int64_t>{0, 3}));
  EXPECT_EQ(o.receiver.silentAfter, 12);
  // --fail-autoselect $A is the hex value 10.
  EXPECT_EQ(o.receiver.failedProgramSetups, (std::set<int64_t>{10}));
  EXPECT_EQ(o.receiver.idLine, "X 1");
  EXPECT_TRUE(o.haveFwId);  // an empty ID is still a marker
  // --pace turns on both pace and checkSpeed.
  EXPECT_TRUE(o.pace && o.checkSpeed);
  EXPECT_FALSE(o.receiver.noAccess);
}

TEST(SimulatorOptions, BadValuesAreNamed) {
  const struct {
    std::vector<std::string> args;
    OptionsResult result;
    std::string error;
  } cases[] = {
      {{"--erase-ms"}, OptionsResult::Bad, "--erase-ms needs a value"},
      {{"--erase-ms", "-1"}, OptionsResult::Bad, "bad number for --erase-ms: -1"},
      {{"--erase-ms", ""}, OptionsResult::Bad, "bad number for --erase-ms: "},
      {{"--erase-ms", "9300000000000"},
       OptionsResult::Bad,
       "--erase-ms is longer than a day: 9300000000000"},
      {{"--silent-after", "12x"}, OptionsResult::Bad, "bad number for --silent-after: 12x"},
      {{"--short-reply", "99999999999999999999"},
       OptionsResult::Bad,
       "bad number for --short-reply: 99999999999999999999"},
      {{"--corrupt-reply", "0x"}, OptionsResult::Bad, "bad number for --corrupt-reply: 0x"},
      {{"--stuck-sector", "$"}, OptionsResult::Bad, "bad number for --stuck-sector: $"},
      {{"--stuck-word", "0x200000"},
       OptionsResult::Bad,
       "--stuck-word is outside the flash: 0x200000"},
      {{"--fw-id-offset", "$80000000"},
       OptionsResult::Bad,
       "--fw-id-offset is outside the flash: $80000000"},
      {{"--pace", "--bogus", "1"}, OptionsResult::Unknown, "unknown option --bogus"},
      // The first bad option is the one named; --help ends the reading.
      {{"--erase-ms", "x", "--bogus"}, OptionsResult::Bad, "bad number for --erase-ms: x"},
      {{"--help", "--erase-ms", "x"}, OptionsResult::Help, ""},
      {{"-h"}, OptionsResult::Help, ""},
  };
  // Fresh options for each case keep one case's values out of the next. args[0] names the failing
  // case.
  for (const auto& c : cases) {
    SimulatorOptions o;
    std::string error;
    EXPECT_EQ(ParseSimulatorOptions(c.args, o, error), c.result) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

// Options that parse but cannot be loaded must leave the flash untouched, all 0xFF, rather than
// partly written.
TEST(SimulatorOptions, MemoriesAreFilledOnlyWhenEverythingFits) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("flash.bin"), "abc");
  // One byte over kEepromSize, which the expected message puts at 2048.
  testing::WriteFile(dir.file("big.bin"), std::string(kEepromSize + 1, 'E'));
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--image", dir.file("missing.bin")}, "cannot read " + dir.file("missing.bin")},
      {{"--eeprom", dir.path()}, "cannot read " + dir.path()},
      {{"--image", dir.file("flash.bin"), "--eeprom", dir.file("big.bin")},
       dir.file("big.bin") + " is larger than 2048 bytes"},
      {{"--image", dir.file("flash.bin"), "--fw-id", "ID", "--fw-id-offset", "0x1FFFF2"},
       "--fw-id does not fit at that offset"},
  };
  // Every refused case parses as Ok; the refusal comes only from LoadMemories.
  for (const auto& r : refused) {
    SimulatorOptions o;
    std::string error;
    ASSERT_EQ(ParseSimulatorOptions(r.args, o, error), OptionsResult::Ok) << error;
    Receiver receiver(o.receiver);
    EXPECT_FALSE(LoadMemories(o, receiver, error));
    EXPECT_EQ(error, r.error);
    EXPECT_TRUE(receiver.flash() == std::string(kFlashSize, '\xFF')) << r.error;
  }

  // The 15 bytes checked below run from 0x1FFFF1 to 0x200000, the end of the flash. Starting one
  // byte later at 0x1FFFF2 would overrun it, which is the refused case above.
  SimulatorOptions o;
  std::string error;
  ASSERT_EQ(ParseSimulatorOptions(
                {"--image", dir.file("flash.bin"), "--fw-id", "ID", "--fw-id-offset", "0x1FFFF1"},
                o, error),
            OptionsResult::Ok);
  Receiver receiver(o.receiver);
  ASSERT_TRUE(LoadMemories(o, receiver, error)) << error;
  // A 3-byte image fills only the start; the rest keeps its erased 0xFF.
  EXPECT_EQ(receiver.flash().substr(0, 4), "abc\xFF");
  EXPECT_EQ(receiver.flash().substr(0x1FFFF1), std::string("BEGINNING_IDID\0", 15));
  // Without --eeprom, the EEPROM stays erased.
  EXPECT_TRUE(receiver.eeprom() == std::string(kEepromSize, '\xFF'));
}

// The receiver in a test's process takes the program's options with the program's messages,
// and refuses those only the program on a line can honour.
TEST(SimulatorOptions, TheModelReceiverReadsThemAsTheProgramDoes) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"--stuck-word", "0x7FF00000", "--stuck-word", "nine"}, "bad number for --stuck-word: nine"},
      {{"--image", "/nonexistent/flash.bin"}, "cannot read /nonexistent/flash.bin"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--link", "/tmp/rx"}, "--link is not available in the receiver in this process"},
      {{"--id-more", "V2"}, "--id-more is not available in the receiver in this process"},
      {{"-h"}, "--help is not available in the receiver in this process"},
  };
  // Each model is built from one refused set of options and must fail in Start with the program's
  // own message, not come up running.
  for (const auto& r : refused) {
    tolvarin::testing::ModelReceiver model(r.args);
    EXPECT_FALSE(model.Start());
    EXPECT_EQ(model.error(), r.error);
    EXPECT_FALSE(model.running());
  }
  // A $0 erase time is accepted, and so is --pace, which only pacing needs.
  tolvarin::testing::ModelReceiver model({"--pace", "--erase-ms", "$0"});
  EXPECT_TRUE(model.Start()) << model.error();
}

}  // namespace
}  // namespace tolvarin::sim
