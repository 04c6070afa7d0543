// tolvarin-cli ports, and the port names receiver --port takes.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_runner.h"
#include "support/receiver_sim_process.h"

namespace tolvarin {
namespace {

using testing::RunCli;
using testing::ShellQuote;

TEST(PortsCli, ListsThisMachinesPortsAsTableOrCsv) {
  testing::TempDir home;
  auto r = RunCli(home, "ports --csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string header = "device,by_id,vendor,model,serial,vendor_id,product_id,driver\n";
  ASSERT_EQ(r.out.compare(0, header.size(), header), 0) << r.out;
  // Every port is one line with a /dev/tty device and all eight fields.
  size_t lines = 0;
  for (size_t at = header.size(); at < r.out.size(); ++lines) {
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    EXPECT_EQ(line.rfind("/dev/tty", 0), 0u) << line;
    at = end + 1;
  }
  r = RunCli(home, "ports");
  EXPECT_EQ(r.status, 0);
  if (lines == 0) {
    EXPECT_EQ(r.out, "No serial ports present.\n");
  }

  EXPECT_EQ(RunCli(home, "ports extra").status, 2);
  EXPECT_EQ(RunCli(home, "ports --bogus").status, 2);
}

TEST(PortsCli, PortTakesALinkToTheDevice) {
  testing::TempDir home;
  testing::ReceiverSimProcess sim;
  ASSERT_TRUE(sim.Start()) << sim.error();
  // As udev's by-id links lead to the adapter's node.
  std::filesystem::create_symlink(sim.devicePath(), home.file("usb-Test_Adapter-if00-port0"));
  const auto r = RunCli(home, "receiver eeprom-read " + ShellQuote(home.file("eeprom.bin")) +
                                  " --port " + ShellQuote(home.file("usb-Test_Adapter-if00-port0")));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Connecting tested OK at 115200\n"), std::string::npos) << r.out;
  EXPECT_EQ(testing::ReadFile(home.file("eeprom.bin")).size(), 2048u);

  // Without --port, the window's Device choice is the port (here a port without a by-id name,
  // remembered by its path).
  std::filesystem::create_directories(home.file("Ostmere"));
  testing::WriteFile(home.file("Ostmere/Tolvarin.ini"),
                     "[General]\nComPort=3\nPortDevice=" + sim.devicePath() + "\n");
  const auto stored = RunCli(home, "--yes receiver eeprom-read " + ShellQuote(home.file("eeprom.bin")));
  EXPECT_EQ(stored.status, 0) << stored.out << stored.err;
  EXPECT_NE(stored.out.find(sim.devicePath() + ": Port Open\n"), std::string::npos) << stored.out;
}

// What the receiver commands say when the port is not there or the receiver does not answer.
TEST(PortsCli, FailuresSayWhatToDo) {
  testing::TempDir home;
  const std::string out = " " + ShellQuote(home.file("eeprom.bin"));
  auto r = RunCli(home, "receiver eeprom-read" + out + " --port ttyUSB99");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("/dev/ttyUSB99: Error (2): CommOpen (CreateFile) - No such file or "
                       "directory\nThere is no device /dev/ttyUSB99.\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.find("Serial ports present: ") != std::string::npos ||
              r.out.find("No serial port is present") != std::string::npos)
      << r.out;

  {
    testing::ReceiverSimProcess sim({"--no-access"});
    ASSERT_TRUE(sim.Start()) << sim.error();
    r = RunCli(home, "receiver eeprom-read" + out + " --port " + ShellQuote(sim.devicePath()));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("No response data\nNo reply from a receiver on " + sim.devicePath() +
                         ": check the cable"),
              std::string::npos)
        << r.out;
  }
  {
    // Silent after the access code and the speed change: the connection test fails.
    testing::ReceiverSimProcess sim({"--silent-after", "2"});
    ASSERT_TRUE(sim.Start()) << sim.error();
    r = RunCli(home, "receiver eeprom-read" + out + " --port " + ShellQuote(sim.devicePath()) +
                         " --speed 38400");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error testing connection!\nThe connection test on " +
                         sim.devicePath() + " at 38400 bps got no proper reply"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("try a lower speed (9600 bps).\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace tolvarin
