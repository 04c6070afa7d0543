/*
 * Checks how MakeDeviceChoice builds the port drop-down from fake serial ports: which entry a
 * remembered key selects, how a remembered adapter that is absent is listed and announced, and
 * when a first start turns on the device option. Each test fills the fixture's FakePorts, lists
 * them with serial::ListPorts, and passes the list, the remembered key and the first-start flag to
 * MakeDeviceChoice.
 */
#include "receiver/device_choice.h"

#include <gtest/gtest.h>

#include "support/fake_ports.h"

namespace tolvarin::receiver {
namespace {

// The by-id name the adapter is remembered by, whatever ttyUSB number a test gives it.
constexpr const char* kFtdi = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

struct DeviceChoiceTest : ::testing::Test {
  testing::FakePorts m;
  std::vector<serial::PortInfo> Ports() const { return serial::ListPorts(m.roots()); }
  DeviceChoice Make(const std::string& remembered, bool firstStart) const {
    // Lists the ports again on each call, so a port added after an earlier Make is seen.
    return MakeDeviceChoice(Ports(), remembered, firstStart, m.roots());
  }
  void AddFtdi() {
    m.AddUsb("ttyUSB0", "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART",
             "A50285BI", kFtdi);
  }
};

TEST_F(DeviceChoiceTest, TheRememberedAdapterIsFoundByItsName) {
  m.AddUart("ttyS0", "4");
  m.AddUsb("ttyUSB3", "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
           kFtdi);  // another socket than last time: another ttyUSB number
  const DeviceChoice c = Make(kFtdi, false);
  // The USB adapter comes first although ttyS0 was added before it. Its key is the by-id name and
  // its path is the by-id link, not the ttyUSB3 node, so it is found again in another socket.
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_TRUE(c.deviceOption);
  ASSERT_EQ(c.selected, 0);
  EXPECT_EQ(c.entries[0].caption, "ttyUSB3 - FTDI FT232R USB UART (A50285BI)");
  EXPECT_EQ(c.entries[0].key, kFtdi);
  EXPECT_EQ(c.entries[0].path, m.dev() + "/serial/by-id/" + kFtdi);
  // A port without a by-id name is remembered by its path.
  EXPECT_EQ(c.entries[1].key, m.dev() + "/ttyS0");
  // A remembered path selects the built-in port at index 1.
  EXPECT_EQ(Make(m.dev() + "/ttyS0", false).selected, 1);
  EXPECT_TRUE(c.notice.empty());
}

TEST_F(DeviceChoiceTest, AnAbsentAdapterIsSaidAndThePortsPresentOffered) {
  m.AddUart("ttyS0", "4");
  const DeviceChoice c = Make(kFtdi, false);
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_TRUE(c.deviceOption);
  // The missing adapter is added after the present ports and selected, and its path is still the
  // by-id link.
  EXPECT_EQ(c.selected, 1);
  EXPECT_EQ(c.entries[1].caption, std::string(kFtdi) + " (not plugged in)");
  EXPECT_FALSE(c.entries[1].present);
  EXPECT_EQ(c.entries[1].path, m.dev() + "/serial/by-id/" + kFtdi);
  EXPECT_EQ(c.notice, (std::vector<std::string>{
                          "The serial adapter " + std::string(kFtdi) +
                              " chosen last time is not plugged in: plug it in, or choose "
                              "another port.",
                          "Serial ports present: ttyS0 - built-in serial port (serial)"}));
}

TEST_F(DeviceChoiceTest, AFirstStartChoosesTheOnlyUsbAdapter) {
  m.AddUart("ttyS0", "4");
  EXPECT_FALSE(Make("", true).deviceOption);  // no adapter: the Com options stay
  AddFtdi();
  const struct {
    bool firstStart;
    bool secondAdapter;
    bool deviceOption;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  // The cases run in order on the same ports, so the Arduino added in the third case stays. With
  // two USB adapters, a first start takes neither.
  for (const auto& k : cases) {
    if (k.secondAdapter) m.AddAcm("ttyACM0", "1-3", "2341", "0043", "Arduino", "Uno", "1");
    const DeviceChoice c = Make("", k.firstStart);
    EXPECT_EQ(c.deviceOption, k.deviceOption) << k.firstStart << k.secondAdapter;
    EXPECT_EQ(c.selected, 0);  // the drop-down shows the first port either way
    EXPECT_TRUE(c.notice.empty());
  }
  testing::FakePorts empty;
  // With no ports at all, nothing can be selected, which shows as -1.
  const DeviceChoice none = MakeDeviceChoice(serial::ListPorts(empty.roots()), "", true);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_EQ(none.selected, -1);
}

}  // namespace
}  // namespace tolvarin::receiver
