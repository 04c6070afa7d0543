// USB-serial adapters hold back what they receive for their latency timer (16 ms by default)
// before passing it on, which makes every write exchange wait. This finds an adapter's timer
// and says how to lower it.
#pragma once

#include <optional>
#include <string>

namespace tolvarin::serial {

struct UsbLatency {
  std::string tty;        // "ttyUSB0"
  std::string sysfsFile;  // where the timer is read and set
  int milliseconds = 0;   // the timer now
};

// The latency timer of the USB-serial adapter behind device (a path or a link to it, such as
// /dev/ttyUSB0); nothing when the device is no such adapter or has no timer. sysfsRoot is
// "/sys" but for tests.
std::optional<UsbLatency> FindUsbLatency(const std::string& device,
                                         const std::string& sysfsRoot = "/sys");

// The log line for a timer above 1 ms: what it is, and the command that sets it to 1 ms.
std::string LatencyAdvice(const UsbLatency& latency);

}  // namespace tolvarin::serial
