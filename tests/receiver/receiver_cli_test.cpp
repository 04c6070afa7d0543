// tolvarin-cli receiver, run as a technician would, against the simulated receiver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "cli_runner.h"
#include "core/data_area.h"
#include "core/file_io.h"
#include "core/firmware_id.h"
#include "sample_image.h"
#include "support/receiver_sim_process.h"

namespace tolvarin {
namespace {

using testing::ReadFile;
using testing::RunCli;
using testing::ShellQuote;
using testing::WriteFile;

// A data area with data only in small blocks (0, 1, 2 and 4), so that writing it whole stays
// quick; everything else erased.
std::string SmallImage() {
  std::string image = samples::MakeSampleImage({});
  for (int b : {3, 5, 6, 7}) image.replace(b * 65536, 65536, std::string(65536, '\xFF'));
  return image;
}

struct RxCli : ::testing::Test {
  testing::TempDir home;
  std::unique_ptr<testing::ReceiverSimProcess> sim;
  void StartSim(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--erase-ms", "5"});
    sim = std::make_unique<testing::ReceiverSimProcess>(options);
    ASSERT_TRUE(sim->Start()) << sim->error();
  }
  std::string Port() const { return " --port " + ShellQuote(sim->devicePath()); }
};

TEST_F(RxCli, WriteCompareAndReadBack) {
  const std::string image = SmallImage();
  WriteFile(home.file("img.bin"), image);
  StartSim();

  auto r = RunCli(home, "receiver write " + ShellQuote(home.file("img.bin")) + Port());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Connecting tested OK at 115200\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Erase block at $7FE00000\n"), std::string::npos);
  EXPECT_NE(r.out.find("Done, 393216 bytes written."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit -SE-\n"), std::string::npos);
  EXPECT_NE(r.out.find(": Port Closed\n"), std::string::npos);

  r = RunCli(home,
             "receiver compare " + ShellQuote(home.file("img.bin")) + Port() + " --speed 38400");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("DataArea is equal.\n"), std::string::npos) << r.out;

  r = RunCli(home, "receiver read " + ShellQuote(home.file("out.bin")) + Port());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Done, 524288 bytes read."), std::string::npos);
  EXPECT_TRUE(ReadFile(home.file("out.bin")) == image);

  // An existing output file is kept unless --yes.
  r = RunCli(home, "receiver read " + ShellQuote(home.file("out.bin")) + Port());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("give --yes"), std::string::npos);

  sim->Stop();
  EXPECT_EQ(sim->Stat("words_programmed_ff"), 0);
  EXPECT_EQ(sim->Stat("in_service"), 0);
}

TEST_F(RxCli, ChangedOnlyWriteAndVerifiedRead) {
  const std::string image = SmallImage();
  WriteFile(home.file("img.bin"), image);
  StartSim();
  auto r = RunCli(home, "receiver write " + ShellQuote(home.file("img.bin")) + Port());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The second write of the same image erases nothing; the backup is what the receiver had.
  r = RunCli(home, "receiver write " + ShellQuote(home.file("img.bin")) + Port() +
                       " --changed-only --backup " + ShellQuote(home.file("backup.bin")));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Erase block at"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("segment(s) unchanged."), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(home.file("backup.bin")).substr(0, 65536), image.substr(0, 65536));

  r = RunCli(home, "receiver read " + ShellQuote(home.file("out.bin")) + Port() + " --verify-read");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Verified reads: 0 chunk(s) needed a repeat."), std::string::npos);
  EXPECT_TRUE(ReadFile(home.file("out.bin")) == image);
  EXPECT_EQ(RunCli(home, "receiver read x.bin --backup b.bin" + Port()).status, 2);

  // With the image as the reference every chunk equal to it is read once.
  const std::string ref = " --reference " + ShellQuote(home.file("img.bin"));
  r = RunCli(home,
             "receiver read " + ShellQuote(home.file("ref.bin")) + Port() + " --verify-read" + ref);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(
      r.out.find(
          "Verified reads: 2048 chunk(s) confirmed by the reference, 0 chunk(s) needed a repeat."),
      std::string::npos)
      << r.out;
  EXPECT_TRUE(ReadFile(home.file("ref.bin")) == image);
  // Without --verify-read, or elsewhere, it is a usage error; a reference of another size is
  // refused before the receiver is reached.
  EXPECT_EQ(RunCli(home, "receiver read x.bin" + Port() + ref).status, 2);
  EXPECT_EQ(RunCli(home, "receiver eeprom-read x.bin --verify-read" + Port() + ref).status, 2);
  r = RunCli(home, "receiver read x.bin --full --verify-read" + Port() + ref);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--reference needs an image of exactly 2097152 bytes, the size read; "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("Port Open"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(home.file("x.bin")));
}

TEST_F(RxCli, ASectorThatDoesNotEraseFailsTheWrite) {
  // The receiver holds an older image; block 1's sector keeps it through the erase.
  std::string old = SmallImage();
  old[65536 + 0x10] = 0x55;
  WriteFile(home.file("old.bin"), old);
  WriteFile(home.file("img.bin"), SmallImage());
  StartSim({"--image", home.file("old.bin"), "--stuck-sector", "0x7FE10000"});
  const auto r =
      RunCli(home, "receiver write --no-verify " + ShellQuote(home.file("img.bin")) + Port());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Erase block at $7FE00000\nErase failed at $7FE10000\nAborted. 65536 bytes "
                       "written."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Done"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit -SE-\n"), std::string::npos);
}

// A word whose program set-up went unacknowledged may not have programmed; without verify
// nothing else would show it, so the write stops there and fails.
TEST_F(RxCli, AFailedProgramSetUpFailsTheWrite) {
  WriteFile(home.file("img.bin"), SmallImage());
  StartSim({"--fail-autoselect", "3"});
  const auto r =
      RunCli(home, "receiver write --no-verify " + ShellQuote(home.file("img.bin")) + Port());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Error selecting AutoSelect Mode\nAborted Writing at $7FE0"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Done"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Exit -SE-\n"), std::string::npos);
  sim->Stop();
  EXPECT_EQ(sim->Stat("failed_program_setups"), 1);
}

TEST_F(RxCli, AFailedConnectionTestStopsBeforeTheOperation) {
  // The receiver answers the access code and then nothing: after the speed change and the
  // failed test only the exit is sent, no ID read and nothing of the operation.
  WriteFile(home.file("img.bin"), SmallImage());
  for (const std::string& sub :
       {"read " + ShellQuote(home.file("out.bin")), "write " + ShellQuote(home.file("img.bin")),
        "eeprom-read " + ShellQuote(home.file("ee.bin"))}) {
    StartSim({"--silent-after", "1"});
    const auto r = RunCli(home, "receiver " + sub + Port());
    EXPECT_EQ(r.status, 1) << sub << r.out << r.err;
    const size_t failed = r.out.find("Error testing connection!\nThe connection test on ");
    EXPECT_NE(failed, std::string::npos) << sub << r.out;
    EXPECT_NE(r.out.find("present", failed), std::string::npos) << sub << r.out;  // and no more
    EXPECT_EQ(r.out.find("\nExit -SE-\n", failed), r.out.find('\n', r.out.find("present", failed)))
        << sub << r.out;
    EXPECT_NE(r.err.find("Error testing connection!"), std::string::npos) << sub << r.err;
    sim->Stop();
    EXPECT_EQ(sim->Stat("lines"), 4) << sub;  // access code, speed, test, exit
  }
  EXPECT_FALSE(FileExists(home.file("out.bin")) || FileExists(home.file("ee.bin")));
}

TEST_F(RxCli, AnUnwritableDestinationIsRefusedBeforeThePortOpens) {
  StartSim();
  const std::string locked = home.file("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  struct Case {
    std::string sub, path, reason;
  };
  std::vector<Case> cases = {{"read", home.file("missing/out.bin"), "No such file or directory"},
                             {"eeprom-read", home.path(), "Is a directory"}};
  // Root writes into a read-only folder all the same.
  if (::geteuid() != 0) cases.push_back({"read", locked + "/out.bin", "Permission denied"});
  for (const auto& c : cases) {
    const auto r = RunCli(home, "--yes receiver " + c.sub + " " + ShellQuote(c.path) + Port());
    EXPECT_EQ(r.status, 1) << c.path << r.out << r.err;
    EXPECT_NE(r.err.find("Error Writing the file " + c.path + " !\n" + c.reason), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Port Open"), std::string::npos) << r.out;
  }
  sim->Stop();
  EXPECT_EQ(sim->Stat("lines"), 0);
}

TEST_F(RxCli, EepromCommandsAndRefusals) {
  StartSim();
  WriteFile(home.file("ee.bin"), std::string(2048, 'E'));
  auto r = RunCli(home, "receiver eeprom-write " + ShellQuote(home.file("ee.bin")) + Port());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Done, 2048 bytes written."), std::string::npos);
  r = RunCli(home, "receiver eeprom-compare " + ShellQuote(home.file("ee.bin")) + Port());
  EXPECT_EQ(r.status, 0) << r.out;
  // The erase asks first: without --yes nothing is erased.
  r = RunCli(home, "receiver eeprom-erase" + Port());
  EXPECT_EQ(r.status, 1);
  r = RunCli(home, "receiver eeprom-read " + ShellQuote(home.file("back.bin")) + Port());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(home.file("back.bin")), std::string(2048, 'E'));

  WriteFile(home.file("short.bin"), std::string(100, 'x'));
  r = RunCli(home, "receiver eeprom-write " + ShellQuote(home.file("short.bin")) + Port());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File size is  100 bytes instead of 2048 bytes"), std::string::npos);

  // Usage.
  EXPECT_EQ(RunCli(home, "receiver").status, 2);
  EXPECT_EQ(RunCli(home, "receiver fly").status, 2);
  EXPECT_EQ(RunCli(home, "receiver read x.bin --speed 4800").status, 2);
  EXPECT_EQ(RunCli(home, "receiver write").status, 2);
  const auto help = RunCli(home, "receiver write --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--no-verify"), std::string::npos);
  EXPECT_NE(RunCli(home, "receiver --help").out.find("eeprom-compare"), std::string::npos);
  // A 512 KB image cannot be written as a full firmware.
  WriteFile(home.file("img.bin"), SmallImage());
  EXPECT_EQ(
      RunCli(home, "receiver write --full " + ShellQuote(home.file("img.bin")) + Port()).status, 1);
  // An image the main window would question before a write is refused without --yes.
  std::string noTpt = SmallImage();
  noTpt.replace(65536, 65536, std::string(65536, '\xFF'));
  const struct {
    std::string image, question;
  } doubtful[] = {
      {SmallImage().substr(0, 300000), "Current File is smaller then 512Kb (it's 300000 bytes).\n"},
      {noTpt, "Current File is missing a TPT block.\n"}};
  for (const auto& d : doubtful) {
    WriteFile(home.file("doubtful.bin"), d.image);
    r = RunCli(home, "receiver write " + ShellQuote(home.file("doubtful.bin")) + Port());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(d.question + "Are you sure you want to use this file ?\n-> No"),
              std::string::npos)
        << r.err;
  }
  sim->Stop();
  EXPECT_EQ(sim->Stat("cmd_write_eeprom"), 16);
  EXPECT_EQ(sim->Stat("cmd_write_word"), 0);
}

// Ctrl-C, a closed session (SIGHUP) and a polite kill (SIGTERM, as timeout sends) each abort
// the read and leave service mode; the exit status names the signal.
TEST_F(RxCli, StopSignalsAbortTheReadAndLeaveServiceMode) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    StartSim({"--pace"});  // 9600 / 115200 bps on the wire: the read takes long enough
    const std::string n = std::to_string(sig);
    const std::string out = home.file("stdout" + n), rc = home.file("rc" + n),
                      pidFile = home.file("pid" + n), o = home.file("o" + n + ".bin");
    const std::string cli = ShellQuote(testing::BuildDir() + "/src/cli/tolvarin-cli");
    const std::string cmd = "XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " sh -c '" + cli +
                            " receiver read " + o + " --port " + sim->devicePath() + " >" + out +
                            " 2>/dev/null </dev/null & echo $! >" + pidFile +
                            "; wait $!; echo $? >" + rc + "' &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFile(out).find("Connecting tested OK") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t pid = static_cast<pid_t>(std::stol("0" + ReadFile(pidFile)));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    while (ReadFile(rc).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(rc), std::to_string(128 + sig) + "\n");
    const std::string log = ReadFile(out);
    EXPECT_NE(log.find("Aborted.\nExit -SE-\n"), std::string::npos) << log;
    EXPECT_FALSE(FileExists(o));
    sim->Stop();
    EXPECT_EQ(sim->Stat("in_service"), 0);
  }
}

// Several receivers at once: one simulator per port, each started with its own options.
struct RxCliMulti : ::testing::Test {
  testing::TempDir home;
  std::vector<std::unique_ptr<testing::ReceiverSimProcess>> sims;
  void StartSims(const std::vector<std::vector<std::string>>& options) {
    for (auto o : options) {
      o.insert(o.end(), {"--erase-ms", "5"});
      sims.push_back(std::make_unique<testing::ReceiverSimProcess>(o));
      ASSERT_TRUE(sims.back()->Start()) << sims.back()->error();
    }
  }
  std::string Ports(size_t from = 0) const {
    std::string p;
    for (size_t i = from; i < sims.size(); ++i) p += " --port " + ShellQuote(sims[i]->devicePath());
    return p;
  }
  // The table's line for a port.
  static std::string Row(const std::string& out, const std::string& device) {
    const size_t table = out.rfind("\nPort ");
    const size_t at = out.find("\n" + device + " ", table);
    if (table == std::string::npos || at == std::string::npos) return {};
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  }
};

// One receiver falling silent in the middle of the write does not stop the others: they
// finish and are reported Done, it is reported Aborted, and the status is 1.
TEST_F(RxCliMulti, OneFailingMidWriteLeavesTheOthersDone) {
  const std::string image = SmallImage();
  WriteFile(home.file("img.bin"), image);
  StartSims({{}, {"--silent-after", "3000"}, {}});
  auto r = RunCli(home, "receiver write " + ShellQuote(home.file("img.bin")) + Ports());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (size_t i : {0u, 2u}) {
    const std::string row = Row(r.out, sims[i]->devicePath());
    EXPECT_NE(row.find(" Done "), std::string::npos) << r.out;
    EXPECT_NE(row.find(" 393216 "), std::string::npos) << row;
  }
  EXPECT_NE(Row(r.out, sims[1]->devicePath()).find(" Aborted "), std::string::npos) << r.out;
  // Every log line names its port.
  const std::string label = sims[0]->devicePath().substr(5);  // /dev/pts/N -> pts/N
  std::string prefix = label;
  std::replace(prefix.begin(), prefix.end(), '/', '-');
  EXPECT_NE(r.out.find(prefix + ": Done, 393216 bytes written."), std::string::npos) << r.out;

  // The two that finished hold the image.
  sims[1]->Stop();
  r = RunCli(home, "receiver compare " + ShellQuote(home.file("img.bin")) + " --port " +
                       ShellQuote(sims[0]->devicePath()) + " --port " +
                       ShellQuote(sims[2]->devicePath()));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (size_t i : {0u, 2u}) {
    sims[i]->Stop();
    EXPECT_EQ(sims[i]->Stat("in_service"), 0);
  }
}

// A full-firmware write to several receivers refuses, without --yes, the one whose ID is not
// the image's: that receiver keeps its flash and the others are written. The firmware is erased
// but for the data area and its ID, so the write costs the erases and a few thousand words.
TEST_F(RxCliMulti, AReceiverWithAnotherIdIsRefusedAloneOnAFullWrite) {
  std::string firmware = SmallImage() + std::string(kFirmwareSize - kDataAreaSize, '\xFF');
  const std::string marker = std::string(kIdMarker) + "DSX6072 V1." + '\0';
  firmware.replace(1540476, marker.size(), marker);
  WriteFile(home.file("fw.bin"), firmware);
  std::string other = SmallImage();
  other[0x10010] = 0x55;  // a data area of its own
  WriteFile(home.file("other.bin"), other);
  StartSims({{"--dump-flash", home.file("dump1.bin")},
             {"--id-line", "OTHER-RX 9.99", "--image", home.file("other.bin"), "--dump-flash",
              home.file("dump2.bin")}});

  const auto r = RunCli(home, "receiver write --full " + ShellQuote(home.file("fw.bin")) + Ports());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string done = Row(r.out, sims[0]->devicePath());
  EXPECT_NE(done.find(" DSX6072 V1.      Done "), std::string::npos) << r.out;
  const std::string refused = Row(r.out, sims[1]->devicePath());
  EXPECT_NE(refused.find(" OTHER-RX 9.      failed: The ID of the currently loaded firmware "
                         "does not match"),
            std::string::npos)
      << r.out;
  // The long reason widens its column: Bytes and Time stay in line.
  EXPECT_EQ(done.size(), refused.size()) << r.out;
  std::string label = sims[1]->devicePath().substr(5);
  std::replace(label.begin(), label.end(), '/', '-');
  EXPECT_NE(
      r.err.find(label + ": The ID of the currently loaded firmware does not match the ID of the "
                         "Receiver!\nReceiver Firmware : OTHER-RX 9.\nCurrent Loaded Firmware : "
                         "DSX6072 V1.\nAre you sure you want to continue ?\n-> No"),
      std::string::npos)
      << r.err;

  for (auto& sim : sims) {
    sim->Stop();
    EXPECT_EQ(sim->Stat("in_service"), 0);
  }
  EXPECT_TRUE(ReadFile(home.file("dump1.bin")) == firmware);
  EXPECT_TRUE(ReadFile(home.file("dump2.bin")) ==
              other + std::string(kFirmwareSize - kDataAreaSize, '\xFF'));
  EXPECT_EQ(sims[1]->Stat("erases"), 0);
  EXPECT_EQ(sims[1]->Stat("cmd_write_word"), 0);
}

// A read of several receivers writes one file per port, named by the OUT pattern; a pattern
// that would make two ports write one file is refused before any port opens.
TEST_F(RxCliMulti, ReadNamesEachFileByThePattern) {
  const std::string image = SmallImage();
  WriteFile(home.file("img.bin"), image);
  StartSims({{"--image", home.file("img.bin")}, {"--image", home.file("img.bin")}});

  for (const char* bad : {"same.bin", "{id}.bin"}) {
    auto r = RunCli(home, "receiver read " + ShellQuote(home.file(bad)) + Ports());
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("same file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  auto r = RunCli(home, "receiver read " + ShellQuote(home.file("x.bin")) + " --port " +
                            ShellQuote(sims[0]->devicePath()) + " --port " +
                            ShellQuote(sims[0]->devicePath()));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("given twice"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  r = RunCli(home, "receiver read " + ShellQuote(home.file("b-{n}-{port}-{id}.bin")) + Ports());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (size_t i = 0; i < sims.size(); ++i) {
    std::string label = sims[i]->devicePath().substr(5);
    std::replace(label.begin(), label.end(), '/', '-');
    const std::string f = home.file("b-" + std::to_string(i + 1) + "-" + label + "-DSX6072_V1..bin");
    EXPECT_TRUE(ReadFile(f) == image) << f << "\n" << r.out;
    EXPECT_NE(Row(r.out, sims[i]->devicePath()).find("DSX6072 V1.      Done"), std::string::npos)
        << r.out;
  }

  // A verified read of every receiver against one reference: each link confirms its chunks
  // by the reference and reads none of them twice.
  r = RunCli(home, "receiver read " + ShellQuote(home.file("v-{n}.bin")) +
                       " --smart --verify-read --reference " + ShellQuote(home.file("img.bin")) +
                       Ports());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (size_t i = 0; i < sims.size(); ++i)
    EXPECT_TRUE(ReadFile(home.file("v-" + std::to_string(i + 1) + ".bin")) == image) << i;
  size_t confirmed = 0;
  for (size_t at = 0; (at = r.out.find("confirmed by the reference, 0 chunk(s) needed a repeat.",
                                       at)) != std::string::npos;
       ++at)
    ++confirmed;
  EXPECT_EQ(confirmed, sims.size()) << r.out;

  // The EEPROM: one file written to every receiver, then read back one file per port.
  const std::string eeprom(2048, '\x5A');
  WriteFile(home.file("ee.bin"), eeprom);
  r = RunCli(home, "receiver eeprom-write " + ShellQuote(home.file("ee.bin")) + Ports());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = RunCli(home, "receiver eeprom-read " + ShellQuote(home.file("ee-{n}.bin")) + Ports());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (size_t i = 0; i < sims.size(); ++i)
    EXPECT_TRUE(ReadFile(home.file("ee-" + std::to_string(i + 1) + ".bin")) == eeprom) << i;
}

// One signal stops every link, each leaving service mode; no file is written.
TEST_F(RxCliMulti, ASignalStopsEveryLink) {
  StartSims({{"--pace"}, {"--pace"}});
  const std::string out = home.file("stdout"), rc = home.file("rc"), pidFile = home.file("pid");
  const std::string cli = ShellQuote(testing::BuildDir() + "/src/cli/tolvarin-cli");
  const std::string cmd = "XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " sh -c '" + cli +
                          " receiver read " + home.file("o-{n}.bin") + " --port " +
                          sims[0]->devicePath() + " --port " + sims[1]->devicePath() + " >" +
                          out + " 2>/dev/null </dev/null & echo $! >" + pidFile + "; wait $!; echo $? >" +
                          rc + "' &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto connected = [&] {
    const std::string log = ReadFile(out);
    const size_t first = log.find("Connecting tested OK");
    return first != std::string::npos &&
           log.find("Connecting tested OK", first + 1) != std::string::npos;
  };
  while (!connected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const pid_t pid = static_cast<pid_t>(std::stol("0" + ReadFile(pidFile)));
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  while (ReadFile(rc).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadFile(rc), std::to_string(128 + SIGTERM) + "\n");
  const std::string log = ReadFile(out);
  for (size_t i = 0; i < sims.size(); ++i) {
    EXPECT_NE(Row(log, sims[i]->devicePath()).find(" Aborted "), std::string::npos) << log;
    EXPECT_FALSE(FileExists(home.file("o-" + std::to_string(i + 1) + ".bin")));
    sims[i]->Stop();
    EXPECT_EQ(sims[i]->Stat("in_service"), 0);
  }
}

}  // namespace
}  // namespace tolvarin
