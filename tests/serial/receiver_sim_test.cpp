// The receiver simulator, driven through the serial layer as the tool drives a receiver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "serial/serial_port.h"
#include "support/receiver_sim_process.h"
#include "test_support.h"

namespace tolvarin::serial {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::ReceiverSimProcess;

const char* const kUnlock1 = "02207FE01554005500AA";
const char* const kUnlock2 = "02207FE00AA800AA0055";
const char* const kProgram = "02207FE01554000500A0";

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

std::string Settings(const std::string& speed) {
  return "baud=" + speed + " parity=E data=7 stop=1";
}

// A simulator and a port connected to it.
class Sim {
 public:
  explicit Sim(std::vector<std::string> options = {}) : process(std::move(options)) {
    ok = process.Start();
    if (ok) ok = port.Open(process.devicePath(), Settings("9600")) == 0;
  }
  ~Sim() { port.Close(); }

  // Sends a line and collects its reply (replyLength characters are asked for).
  std::string X(const std::string& line, size_t replyLength) {
    if (port.Write(line + "\r") != static_cast<int32_t>(line.size() + 1)) return "<write>";
    if (port.WaitforData() < 0) return "";
    std::string data;
    port.Read(data, static_cast<int32_t>(replyLength));
    return data;
  }
  // Sends a line that must get no reply; waits a little to be sure nothing comes.
  std::string Quiet(const std::string& line) {
    port.Write(line + "\r");
    std::this_thread::sleep_for(150ms);
    std::string data;
    port.Read(data, 600);
    return data;
  }
  std::string Word(uint32_t address) {
    const std::string r = X("022104" + Hex(address, 8), 12);
    return r.size() == 12 ? r.substr(3, 8) : "<" + r + ">";
  }
  void Program(uint32_t address, uint32_t value) {
    for (const char* c : {kUnlock1, kUnlock2, kProgram}) ASSERT_EQ(X(c, 4), "022\r");
    ASSERT_EQ(X("0220" + Hex(address, 8) + Hex(value, 8), 4), "022\r");
  }
  void Erase(uint32_t address) {
    for (const char* c : {kUnlock1, kUnlock2, "02207FE0155400010080", kUnlock1, kUnlock2})
      ASSERT_EQ(X(c, 4), "022\r");
    ASSERT_EQ(X("0220" + Hex(address, 8) + "000C0030", 4), "022\r");
  }

  ReceiverSimProcess process;
  CommPort port;
  bool ok = false;
};

// Bytes 0, 1, 2, ... (mod 251, so that words do not repeat every 256 bytes).
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i % 251);
  return s;
}

// The hex a receiver sends for the bytes at offset of image: each group of 4 last byte first.
std::string WordsHex(const std::string& image, size_t offset, size_t bytes) {
  std::string hex;
  for (size_t i = 0; i < bytes; i += 4)
    for (int k = 3; k >= 0; --k)
      hex += Hex(static_cast<uint8_t>(image[offset + i + static_cast<size_t>(k)]), 2);
  return hex;
}

class ReceiverSimTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(ReceiverSimTest, AnswersEveryCommandOfTheServiceMode) {
  const std::string image = Pattern(0x80000);
  const std::string eeprom = Pattern(2048).substr(7) + "1234567";
  testing::WriteFile(dir.file("flash.bin"), image);
  testing::WriteFile(dir.file("eeprom.bin"), eeprom);
  Sim sim({"--image", dir.file("flash.bin"), "--eeprom", dir.file("eeprom.bin"), "--dump-eeprom",
           dir.file("eeprom-out.bin")});
  ASSERT_TRUE(sim.ok) << sim.process.error();

  std::string eepromHex;
  for (int i = 0; i < 128; ++i) eepromHex += Hex(static_cast<uint8_t>(eeprom[256 + i]), 2);
  struct Case {
    std::string line;
    std::string reply;
  };
  const Case cases[] = {
      {"NORQUAL", "DSX6072 V1.23\r"},
      {"09E", "09\r"},
      {"0221047FE00000", "022" + WordsHex(image, 0, 4) + "\r"},
      {"0221047FE00000", "02203020100\r"},
      {"0221047FE12346", "022" + WordsHex(image, 0x12346, 4) + "\r"},
      {"0221FF7FE00000", "022" + WordsHex(image, 0, 256) + "\r"},
      {"0221FF7FE4567B", "022" + WordsHex(image, 0x4567B, 256) + "\r"},
      {"0221ff7fe4567b", "022" + WordsHex(image, 0x4567B, 256) + "\r"},
      {"0221FF7FE80000", "022" + std::string(512, 'F') + "\r"},  // past the image: blank
      {"0610100080", ""},                                        // one digit too many
      {"061010080", "0610100" + eepromHex + "\r"},
      {"061000004", "06100000708090A\r"},
      {"0610078FF", ""},  // more than 128 bytes
      {"060000000FF7F80", "060\r"},
      {"061000004", "061000000FF7F80\r"},
      {"06007FEAABB", "060\r"},
      {"06107FE02", "06107FEAABB\r"},
      {"06007FFAABB", ""},  // past the end of the EEPROM
      {"0210200040000051", "0"},
      {"100", "100\r"},
      {"09E", ""},  // out of service mode again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.line == "0210200040000051") {
      EXPECT_EQ(sim.X(c.line, 1), c.reply);
      ASSERT_EQ(sim.port.Set(Settings("38400")), 0);
    } else if (c.reply.empty()) {
      EXPECT_EQ(sim.Quiet(c.line), "");
    } else {
      EXPECT_EQ(sim.X(c.line, c.reply.size()), c.reply);
    }
  }
  ASSERT_TRUE(sim.process.Snapshot());
  EXPECT_EQ(sim.process.Stat("cmd_access"), 1);
  EXPECT_EQ(sim.process.Stat("cmd_test"), 1);
  EXPECT_EQ(sim.process.Stat("cmd_read_flash_4"), 3);
  EXPECT_EQ(sim.process.Stat("cmd_read_flash_256"), 4);
  EXPECT_EQ(sim.process.Stat("cmd_read_eeprom"), 4);
  EXPECT_EQ(sim.process.Stat("cmd_write_eeprom"), 2);
  EXPECT_EQ(sim.process.Stat("cmd_speed_38400"), 1);
  EXPECT_EQ(sim.process.Stat("cmd_exit"), 1);
  EXPECT_EQ(sim.process.Stat("unknown_lines"), 3);
  EXPECT_EQ(sim.process.Stat("ignored_outside_service"), 1);
  EXPECT_EQ(sim.process.Stat("speed"), 9600);  // leaving service mode returns to 9600
  EXPECT_EQ(sim.process.Stat("in_service"), 0);

  sim.port.Close();
  ASSERT_EQ(sim.process.Stop(), 0);
  std::string expected = eeprom;
  expected.replace(0, 4, "\x00\xFF\x7F\x80", 4);
  expected.replace(0x7FE, 2, "\xAA\xBB");
  EXPECT_EQ(testing::ReadFile(dir.file("eeprom-out.bin")), expected);
}

TEST_F(ReceiverSimTest, ALineIsAnsweredOnlyWhenComplete) {
  Sim sim;
  ASSERT_TRUE(sim.ok) << sim.process.error();
  EXPECT_EQ(sim.Quiet("09E"), "");  // not in service mode yet
  ASSERT_EQ(sim.port.Write("NORQ"), 4);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(sim.port.Write("UAL\r\n"), 5);  // a line feed carries nothing
  EXPECT_EQ(sim.X("09E", 17), "DSX6072 V1.23\r09\r");
  // Malformed lines get no reply, and the next line is answered normally.
  for (const char* bad :
       {"", "09", "09E ", "0221FF7FE0000", "0221FF7FE0000G0", "022104", "02207FE000001234567",
        "0220XFE0000012345678", "NORQUAL2", "0210200040000052"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(sim.X(std::string(bad) + "\r09E", 3), "09\r");
  }
  ASSERT_TRUE(sim.process.Snapshot());
  EXPECT_EQ(sim.process.Stat("unknown_lines"), 10);
}

TEST_F(ReceiverSimTest, ProgrammingClearsBitsOnlyAfterTheUnlockSequence) {
  Sim sim({"--dump-flash", dir.file("flash-out.bin")});
  ASSERT_TRUE(sim.ok) << sim.process.error();
  ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");

  sim.Program(0x7FE00100, 0x12345678);
  EXPECT_EQ(sim.Word(0x7FE00100), "12345678");
  sim.Program(0x7FE00100, 0xFFFF00FF);  // can only clear bits
  EXPECT_EQ(sim.Word(0x7FE00100), "12340078");

  // A write without the program set-up changes nothing.
  EXPECT_EQ(sim.X("02207FE0020000000000", 4), "022\r");
  EXPECT_EQ(sim.Word(0x7FE00200), "FFFFFFFF");
  // A broken unlock sequence (second cycle at the wrong word) does not arm programming.
  EXPECT_EQ(sim.X(kUnlock1, 4), "022\r");
  EXPECT_EQ(sim.X("02207FE00AAC00AA0055", 4), "022\r");
  EXPECT_EQ(sim.X(kProgram, 4), "022\r");
  EXPECT_EQ(sim.X("02207FE0020000000000", 4), "022\r");
  EXPECT_EQ(sim.Word(0x7FE00200), "FFFFFFFF");
  // The set-up holds for one word only.
  sim.Program(0x7FE00300, 0x0000FFFF);
  EXPECT_EQ(sim.X("02207FE0030400000000", 4), "022\r");
  EXPECT_EQ(sim.Word(0x7FE00304), "FFFFFFFF");
  // The command cycles only look at the low 16 bits of the value.
  for (const char* c : {"02207FE01554123400AA", "02207FE00AA8ABCD0055", "02207FE01554FFFF00A0"})
    EXPECT_EQ(sim.X(c, 4), "022\r");
  EXPECT_EQ(sim.X("02207FFFFFFC00000000", 4), "022\r");
  EXPECT_EQ(sim.Word(0x7FFFFFFC), "00000000");
  sim.Program(0x7FE00400, 0xFFFFFFFF);
  // In a program cycle even a value that looks like the reset command is data.
  sim.Program(0x7FE00500, 0x000000F0);
  EXPECT_EQ(sim.Word(0x7FE00500), "000000F0");

  sim.port.Close();
  ASSERT_EQ(sim.process.Stop(), 0);
  EXPECT_EQ(sim.process.Stat("words_programmed"), 6);
  EXPECT_EQ(sim.process.Stat("words_programmed_ff"), 1);
  EXPECT_EQ(sim.process.Stat("writes_without_setup"), 4);
  const std::string flash = testing::ReadFile(dir.file("flash-out.bin"));
  ASSERT_EQ(flash.size(), 0x200000u);
  EXPECT_EQ(flash.substr(0x100, 4), std::string("\x78\x00\x34\x12", 4));  // word stored LSB first
  EXPECT_EQ(flash.substr(0x300, 4), std::string("\xFF\xFF\x00\x00", 4));
}

TEST_F(ReceiverSimTest, ASectorEraseTakesItsTimeAndCoversItsSector) {
  testing::WriteFile(dir.file("zero.bin"), std::string(0x200000, '\0'));
  Sim sim({"--image", dir.file("zero.bin"), "--erase-ms", "300", "--dump-flash",
           dir.file("flash-out.bin")});
  ASSERT_TRUE(sim.ok) << sim.process.error();
  ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");

  const auto start = Clock::now();
  sim.Erase(0x7FE08000);
  // While the erase runs, reads of the sector give status that toggles, never $FFFFFFFF.
  const std::string first = sim.Word(0x7FE08000);
  const std::string second = sim.Word(0x7FE08000);
  const bool stillRunning = Clock::now() - start < 250ms;
  if (stillRunning) {
    EXPECT_NE(first, "FFFFFFFF");
    EXPECT_NE(second, "FFFFFFFF");
    EXPECT_NE(first, second);
    EXPECT_EQ(sim.Word(0x7FE0C000), "00000000");  // other sectors read normally
  }
  // Commands are ignored while it runs.
  sim.Program(0x7FE0C000, 0x00000000);
  std::this_thread::sleep_until(start + 350ms);
  EXPECT_EQ(sim.Word(0x7FE08000), "FFFFFFFF");
  EXPECT_EQ(sim.Word(0x7FE0BFFC), "FFFFFFFF");
  EXPECT_EQ(sim.Word(0x7FE07FFC), "00000000");
  EXPECT_EQ(sim.Word(0x7FE0C000), "00000000");

  // An address inside a 128 KB sector erases the whole sector.
  sim.Erase(0x7FE3FF00);
  std::this_thread::sleep_for(350ms);
  EXPECT_EQ(sim.Word(0x7FE20000), "FFFFFFFF");

  sim.port.Close();
  ASSERT_EQ(sim.process.Stop(), 0);
  EXPECT_EQ(sim.process.Stat("erase_7FE08000"), 1);
  EXPECT_EQ(sim.process.Stat("erase_7FE20000"), 1);
  EXPECT_EQ(sim.process.Stat("erases"), 2);
  if (stillRunning) {
    EXPECT_GE(sim.process.Stat("writes_while_busy"), 4);
  }
  const std::string flash = testing::ReadFile(dir.file("flash-out.bin"));
  ASSERT_EQ(flash.size(), 0x200000u);
  const auto ffs = [&](size_t from, size_t to) {
    return flash.find_first_not_of('\xFF', from) >= to;
  };
  const auto zeros = [&](size_t from, size_t to) {
    return flash.find_first_not_of('\0', from) >= to;
  };
  EXPECT_TRUE(zeros(0, 0x8000));
  EXPECT_TRUE(ffs(0x8000, 0xC000));
  EXPECT_TRUE(zeros(0xC000, 0x20000));
  EXPECT_TRUE(ffs(0x20000, 0x40000));
  EXPECT_TRUE(zeros(0x40000, 0x200000));
}

TEST_F(ReceiverSimTest, SpeedCommandsSwitchTheLineAndAMismatchGetsNoAnswer) {
  Sim sim({"--check-speed"});
  ASSERT_TRUE(sim.ok) << sim.process.error();
  ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
  EXPECT_EQ(sim.X("021020004000001B", 1), "0");
  EXPECT_EQ(sim.Quiet("09E"), "");  // the client still runs at 9600
  ASSERT_EQ(sim.port.Set(Settings("115200")), 0);
  EXPECT_EQ(sim.X("09E", 3), "09\r");
  EXPECT_EQ(sim.X("100", 4), "100\r");
  EXPECT_EQ(sim.Quiet("NORQUAL"), "");  // the receiver is back at 9600
  ASSERT_EQ(sim.port.Set(Settings("9600")), 0);
  EXPECT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
  ASSERT_TRUE(sim.process.Snapshot());
  EXPECT_EQ(sim.process.Stat("garbled_bytes"), 12);
  EXPECT_EQ(sim.process.Stat("cmd_speed_115200"), 1);
}

TEST_F(ReceiverSimTest, PacingCostsTenBitTimesPerCharacter) {
  Sim sim({"--pace"});
  ASSERT_TRUE(sim.ok) << sim.process.error();
  ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
  // 15 characters out and 516 back at 9600 bps: 531 ms of line time.
  auto start = Clock::now();
  EXPECT_EQ(sim.X("0221FF7FE00000", 516).size(), 516u);
  const double slow = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(slow, 0.53);
  EXPECT_LT(slow, 1.5);

  EXPECT_EQ(sim.X("0210200040000051", 1), "0");
  ASSERT_EQ(sim.port.Set(Settings("38400")), 0);
  start = Clock::now();
  EXPECT_EQ(sim.X("0221FF7FE00000", 516).size(), 516u);
  const double fast = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GT(fast, 0.13);
  EXPECT_LT(fast, 0.45);  // well below the time at 9600 bps
}

// Processor seconds a process has used so far.
double ProcessCpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i >= 14) ticks += std::stod(field);  // user and system time
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

TEST_F(ReceiverSimTest, WaitsQuietlyForAClientThatDoesNotReadAndLosesNoReply) {
  Sim sim;
  ASSERT_TRUE(sim.ok) << sim.process.error();
  std::string lines = "NORQUAL\r";
  for (int i = 0; i < 300; ++i) lines += "0221FF7FE00000\r";
  ASSERT_EQ(sim.port.Write(lines), static_cast<int32_t>(lines.size()));
  // The replies are far more than the pseudo-terminal holds.
  std::this_thread::sleep_for(300ms);
  const double before = ProcessCpu(sim.process.pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(ProcessCpu(sim.process.pid()) - before, 0.2);

  const size_t expected = 14 + 300 * 516;
  std::string got, data;
  while (got.size() < expected && sim.port.WaitforData() > 0) {
    sim.port.Read(data, 1024);
    got += data;
  }
  EXPECT_EQ(
      got, "DSX6072 V1.23\r" + [] {
        std::string r;
        for (int i = 0; i < 300; ++i) r += "022" + std::string(512, 'F') + "\r";
        return r;
      }());
}

TEST_F(ReceiverSimTest, SurvivesTheClientClosingAndReopeningThroughItsLink) {
  const std::string link = dir.file("rx1");
  Sim sim({"--link", link});
  ASSERT_TRUE(sim.ok) << sim.process.error();
  ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sim.port.Close(), 0);
    sim.port.setComDevice(dir.file("rx"));
    ASSERT_EQ(sim.port.Open("COM1", Settings("9600")), 0);
    EXPECT_EQ(sim.X("09E", 3), "09\r");  // still in service mode
  }
  sim.port.Close();
  ASSERT_EQ(sim.process.Stop(), 0);
  EXPECT_FALSE(std::filesystem::exists(link));  // the link goes with the program
}

TEST_F(ReceiverSimTest, FaultsOnRequest) {
  {
    Sim sim({"--no-access"});
    ASSERT_TRUE(sim.ok) << sim.process.error();
    EXPECT_EQ(sim.Quiet("NORQUAL"), "");
    EXPECT_EQ(sim.Quiet("09E"), "");
  }
  {
    Sim sim({"--id-line", "ABC 0815", "--silent-after", "3"});
    ASSERT_TRUE(sim.ok) << sim.process.error();
    EXPECT_EQ(sim.X("NORQUAL", 9), "ABC 0815\r");
    EXPECT_EQ(sim.Quiet("bad"), "");  // line 2, counted all the same
    EXPECT_EQ(sim.X("09E", 3), "09\r");
    EXPECT_EQ(sim.Quiet("09E"), "");
    EXPECT_EQ(sim.Quiet("NORQUAL"), "");
    ASSERT_TRUE(sim.process.Snapshot());
    EXPECT_EQ(sim.process.Stat("silenced_lines"), 2);
  }
  {
    Sim sim({"--corrupt-reply", "2", "--short-reply", "3", "--corrupt-reply", "4"});
    ASSERT_TRUE(sim.ok) << sim.process.error();
    ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
    EXPECT_EQ(sim.X("09E", 3), "19\r");
    std::string shortReply = sim.X("0221FF7FE00000", 516);
    EXPECT_EQ(shortReply, "022" + std::string(255, 'F'));     // half of 516, without the CR
    EXPECT_EQ(sim.X("0221047FE00000", 12), "022FFEFFFFF\r");  // a hex digit stays hex
    EXPECT_EQ(sim.X("09E", 3), "09\r");
  }
  {
    testing::WriteFile(dir.file("zero.bin"), std::string(0x80000, '\0'));
    Sim sim({"--stuck-word", "0x7FE00010", "--stuck-sector", "$7FE40004", "--erase-ms", "10",
             "--fw-id", "PHI-TEST-42", "--fw-id-offset", "0x60000", "--image",
             dir.file("zero.bin")});
    ASSERT_TRUE(sim.ok) << sim.process.error();
    ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
    sim.Erase(0x7FE00000);
    std::this_thread::sleep_for(30ms);
    sim.Program(0x7FE00010, 0x12345678);
    sim.Program(0x7FE00014, 0x12345678);
    EXPECT_EQ(sim.Word(0x7FE00010), "FFFFFFFF");
    EXPECT_EQ(sim.Word(0x7FE00014), "12345678");
    sim.Erase(0x7FE40000);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(sim.Word(0x7FE40000), "00000000");
    // The firmware ID is written over the image.
    const std::string block = sim.X("0221FF7FE60000", 516);
    ASSERT_EQ(block.size(), 516u);
    std::string bytes;
    for (size_t i = 3; i + 8 <= 515; i += 8)
      for (int k = 3; k >= 0; --k)
        bytes += static_cast<char>(std::stoi(block.substr(i + 2 * k, 2), nullptr, 16));
    EXPECT_EQ(bytes.substr(0, 24), std::string("BEGINNING_IDPHI-TEST-42\0", 24));
    ASSERT_TRUE(sim.process.Snapshot());
    EXPECT_EQ(sim.process.Stat("stuck_word_hits"), 1);
    EXPECT_EQ(sim.process.Stat("stuck_sector_hits"), 1);
  }
  {
    // The second program set-up fails: its acknowledgement is damaged and the word written
    // next is taken as a write outside a sequence.
    Sim sim({"--fail-autoselect", "2"});
    ASSERT_TRUE(sim.ok) << sim.process.error();
    ASSERT_EQ(sim.X("NORQUAL", 14), "DSX6072 V1.23\r");
    sim.Program(0x7FE00000, 0x12345678);
    EXPECT_EQ(sim.X(kUnlock1, 4), "022\r");
    EXPECT_EQ(sim.X(kUnlock2, 4), "022\r");
    EXPECT_NE(sim.X(kProgram, 4), "022\r");
    EXPECT_EQ(sim.X("02207FE0000400000000", 4), "022\r");
    sim.Program(0x7FE00008, 0x0);
    EXPECT_EQ(sim.Word(0x7FE00000), "12345678");
    EXPECT_EQ(sim.Word(0x7FE00004), "FFFFFFFF");
    EXPECT_EQ(sim.Word(0x7FE00008), "00000000");
    ASSERT_TRUE(sim.process.Snapshot());
    EXPECT_EQ(sim.process.Stat("failed_program_setups"), 1);
    EXPECT_EQ(sim.process.Stat("writes_without_setup"), 1);
  }
}

}  // namespace
}  // namespace tolvarin::serial
