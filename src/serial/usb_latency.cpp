/*
 * Resolves the device path to its real tty name and reads the adapter's latency timer from the
 * first of two sysfs files that yields an integer. LatencyAdvice turns that result into a log
 * line.
 */
#include "serial/usb_latency.h"

#include <filesystem>
#include <fstream>

namespace tolvarin::serial {

std::optional<UsbLatency> FindUsbLatency(const std::string& device, const std::string& sysfsRoot) {
  std::error_code ec;
  // canonical follows symbolic links to the real device node, so a link still finds the tty's
  // entry; a path that cannot be resolved gives nothing.
  const std::filesystem::path real = std::filesystem::canonical(device, ec);
  if (ec) return std::nullopt;
  const std::string tty = real.filename().string();
  for (const std::string& file : {sysfsRoot + "/bus/usb-serial/devices/" + tty + "/latency_timer",
                                  sysfsRoot + "/class/tty/" + tty + "/device/latency_timer"}) {
    std::ifstream in(file);
    int ms = 0;
    if (in >> ms) return UsbLatency{tty, file, ms};
  }
  return std::nullopt;
}

std::string LatencyAdvice(const UsbLatency& l) {
  return "USB serial adapter " + l.tty + ": latency timer " + std::to_string(l.milliseconds) +
         " ms slows every exchange; set it to 1 ms with: echo 1 | sudo tee " + l.sysfsFile;
}

}  // namespace tolvarin::serial
