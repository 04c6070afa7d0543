// The Receiver I/O window's "Device" choice: a drop-down of the serial ports present, beside
// the "Com" options. The choice is remembered by the adapter's by-id name, so the same adapter
// is found in any USB socket.
#pragma once

#include <string>
#include <vector>

#include "serial/port_list.h"

namespace tolvarin::receiver {

struct DeviceEntry {
  std::string key;      // what is remembered: the by-id name, else the device path
  std::string path;     // what is opened
  std::string caption;  // the drop-down's line
  bool present = true;  // false: the remembered adapter, not plugged in
};

struct DeviceChoice {
  std::vector<DeviceEntry> entries;
  int selected = -1;                // the entry shown, -1 for none
  bool deviceOption = false;        // "Device" is the port choice
  std::vector<std::string> notice;  // log lines, when the remembered adapter is absent
};

// The key a port is remembered by.
std::string DeviceKey(const serial::PortInfo& port);

// The drop-down for the ports present. remembered: the stored choice (empty while a "Com"
// option is chosen). firstStart: no port choice was ever stored; then exactly one USB adapter
// present is chosen for the user.
DeviceChoice MakeDeviceChoice(const std::vector<serial::PortInfo>& present,
                              const std::string& remembered, bool firstStart,
                              const serial::PortRoots& roots = {});

}  // namespace tolvarin::receiver
