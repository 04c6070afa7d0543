/*
 * Checks listing serial ports from a fake sysfs and /dev tree: which entries count as ports, their
 * order, captions, by-id links and drivers. It also checks the text table and the CSV built from
 * them, and turning a port name into the path to open. FakePorts builds the trees, and roots()
 * hands their places to ListPorts and ResolvePortName in place of the system's.
 */
#include "serial/port_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_ports.h"

namespace tolvarin::serial {
namespace {

TEST(PortList, ListsAdaptersAndRealUartsWithTheirNames) {
  testing::FakePorts m;
  m.AddUsb("ttyUSB0", "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
           "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  m.AddUsb("ttyUSB10", "1-4", "ch341-uart", "1a86", "7523", "", "", "", "");
  m.AddUsb("ttyUSB2", "1-5", "pl2303", "067b", "2303", "Prolific Technology Inc.",
           "USB-Serial Controller", "", "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
  m.AddAcm("ttyACM0", "1-3", "2341", "0043", "Arduino (www.arduino.cc)", "Uno", "7523733353635");
  m.AddUart("ttyS0", "4");
  m.AddUart("ttyS1", "0");            // a legacy place without a UART
  m.AddUart("ttyS2", "4", false);     // no node in /dev
  m.AddVirtual("ttyS3");              // no device behind it
  m.AddVirtual("tty0");

  const auto ports = ListPorts(m.roots());
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(p.name);
  // ttyUSB2 comes before ttyUSB10, so names are not ordered as plain text. ttyS1 (port type 0),
  // ttyS2 (no node) and the virtual entries are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0"}));

  const PortInfo& ftdi = ports[0];
  EXPECT_EQ(ftdi.device, m.dev() + "/ttyUSB0");
  EXPECT_EQ(ftdi.byId, m.dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  EXPECT_EQ(ftdi.byIdName(), "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  EXPECT_EQ(ftdi.driver, "ftdi_sio");
  // The caption is the name, then vendor and model, then the serial number in parentheses.
  EXPECT_EQ(ftdi.caption(), "ttyUSB0 - FTDI FT232R USB UART (A50285BI)");
  // An adapter that names nothing is known by its USB IDs.
  EXPECT_EQ(ports[2].caption(), "ttyUSB10 - USB serial adapter 1a86:7523");
  EXPECT_EQ(ports[2].byId, "");
  EXPECT_EQ(ports[3].caption(), "ttyACM0 - Arduino (www.arduino.cc) Uno (7523733353635)");
  // AddAcm is given no driver, yet the entry reports cdc_acm.
  EXPECT_EQ(ports[3].driver, "cdc_acm");
  EXPECT_EQ(ports[4].caption(), "ttyS0 - built-in serial port (serial)");
  EXPECT_FALSE(ports[4].usb);

  const std::string d = m.dev();
  // The description column starts two spaces after the longest device path: /ttyUSB0 is 8
  // characters, so the column is d.size() + 10. A by-id link goes on its own line, indented to
  // that column, and the driver follows the description after a comma.
  EXPECT_EQ(PortTable({ports[0], ports[4]}),
            d + "/ttyUSB0  FTDI FT232R USB UART (A50285BI), ftdi_sio\n" +
                std::string(d.size() + 10, ' ') + d +
                "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n" + d +
                "/ttyS0    built-in serial port (serial)\n");
  // A UART fills only the device and driver fields; the other six are left empty.
  EXPECT_EQ(PortCsv({ports[1], ports[4]}),
            "device,by_id,vendor,model,serial,vendor_id,product_id,driver\n" + d + "/ttyUSB2," +
                d + "/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0,"
                "Prolific Technology Inc.,USB-Serial Controller,,067b,2303,pl2303\n" + d +
                "/ttyS0,,,,,,,serial\n");
}

TEST(PortList, NoPortsAndNoSysfs) {
  testing::FakePorts m;
  EXPECT_TRUE(ListPorts(m.roots()).empty());
  // Roots that do not exist give an empty list, not a failure.
  EXPECT_TRUE(ListPorts({m.dev() + "/missing", m.dev() + "/missing"}).empty());
  EXPECT_EQ(PortTable({}), "No serial ports present.\n");
  EXPECT_EQ(PortCsv({}), "device,by_id,vendor,model,serial,vendor_id,product_id,driver\n");
}

TEST(PortList, NamesResolveToThePathToOpen) {
  testing::FakePorts m;
  m.AddUsb("ttyUSB0", "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
           "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  const std::string byId = m.dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const struct {
    std::string name, path;
  } cases[] = {
      {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", byId},
      {byId, byId},
      {"ttyUSB0", m.dev() + "/ttyUSB0"},
      {"/dev/ttyUSB7", "/dev/ttyUSB7"},
      {"usb-Other-if00-port0", m.dev() + "/serial/by-id/usb-Other-if00-port0"},  // unplugged
      {"ttyUSB3", m.dev() + "/ttyUSB3"},  // absent: named with its folder for the open
      {"COM2", "COM2"},
      {"", ""},
  };
  // A by-id name alone is looked up under the by-id folder, a bare tty name under dev, and full
  // paths are kept. Names not present still get their folder, while COM2 and the empty name are
  // returned as given.
  for (const auto& c : cases) EXPECT_EQ(ResolvePortName(c.name, m.roots()), c.path) << c.name;
}

}  // namespace
}  // namespace tolvarin::serial
