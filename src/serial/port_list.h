// The serial ports of this machine as a user meets them: USB adapters (ttyUSB, ttyACM) and
// built-in UARTs (ttyS), each with its stable /dev/serial/by-id name and what the adapter says
// about itself. Read straight from sysfs and /dev, under roots a test can move.
#pragma once

#include <string>
#include <vector>

namespace tolvarin::serial {

struct PortRoots {
  std::string sysfs = "/sys";
  std::string dev = "/dev";
};

struct PortInfo {
  std::string name;       // "ttyUSB0"
  std::string device;     // "/dev/ttyUSB0"
  std::string byId;       // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", or empty
  std::string vendor;     // "FTDI" (the adapter's manufacturer text)
  std::string model;      // "FT232R USB UART"
  std::string serial;     // "A50285BI"
  std::string vendorId;   // "0403"
  std::string productId;  // "6001"
  std::string driver;     // "ftdi_sio", "cdc_acm", "serial8250"
  bool usb = false;

  // The by-id name without its folder, which stays the same in any USB socket.
  std::string byIdName() const;
  // "ttyUSB0 - FTDI FT232R USB UART (A50285BI)", "ttyS0 - built-in serial port (serial8250)".
  std::string caption() const;
};

// Every /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS* with hardware behind it, in name order
// (ttyUSB0 before ttyUSB10). A ttyS whose UART type is unknown is a place the kernel keeps for
// a legacy port that is not there, and is left out.
std::vector<PortInfo> ListPorts(const PortRoots& roots = {});

// What --port and the window's remembered choice name, as a path to open: a bare "ttyUSB0"
// (also "ttyACM0", "ttyS0") becomes its /dev path, any other bare name its /dev/serial/by-id
// path, also when the adapter is not plugged in; a path, a file in the working folder and a
// "COM" name are returned as they are.
std::string ResolvePortName(const std::string& name, const PortRoots& roots = {});

// The ports as a table for people (one line each, the by-id name on the line below), or as
// CSV with a header line. Empty ports: a line that says so / the header alone.
std::string PortTable(const std::vector<PortInfo>& ports);
std::string PortCsv(const std::vector<PortInfo>& ports);

}  // namespace tolvarin::serial
