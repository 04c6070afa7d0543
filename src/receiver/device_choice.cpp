/*
 * Builds the Device drop-down from the serial ports present, one entry per port in the same order.
 * A stored choice selects its port, or is kept as an absent entry with two notice lines when
 * unplugged; both cases make Device the port option. Without a stored choice, a first start with
 * exactly one USB adapter picks that adapter; otherwise the first port is only shown.
 */
#include "receiver/device_choice.h"

#include <algorithm>

#include "serial/port_advice.h"

namespace tolvarin::receiver {

std::string DeviceKey(const serial::PortInfo& port) {
  return port.byId.empty() ? port.device : port.byIdName();
}

DeviceChoice MakeDeviceChoice(const std::vector<serial::PortInfo>& present,
                              const std::string& remembered, bool firstStart,
                              const serial::PortRoots& roots) {
  DeviceChoice c;
  for (const auto& p : present) {
    const std::string key = DeviceKey(p);
    c.entries.push_back({key, p.byId.empty() ? p.device : p.byId, p.caption(), true});
    // The device path is matched too, so a choice stored as a plain path still finds a port that
    // now has a by-id name; with several matches the last one wins.
    if (!remembered.empty() && (key == remembered || p.device == remembered))
      c.selected = static_cast<int>(c.entries.size()) - 1;
  }
  if (!remembered.empty()) {
    c.deviceOption = true;
    if (c.selected < 0) {
      // Kept in the list, so that plugging it in and connecting is all it takes.
      c.entries.push_back({remembered, serial::ResolvePortName(remembered, roots),
                           remembered + " (not plugged in)", false});
      c.selected = static_cast<int>(c.entries.size()) - 1;
      c.notice.push_back("The serial adapter " + remembered +
                         " chosen last time is not plugged in: plug it in, or choose another "
                         "port.");
      c.notice.push_back(serial::PortsPresentLine(present));
    }
    return c;
  }
  const auto usb = std::count_if(present.begin(), present.end(),
                                 [](const serial::PortInfo& p) { return p.usb; });
  if (firstStart && usb == 1) {
    c.deviceOption = true;
    // The index in present equals the index in entries, since each port pushed exactly one entry
    // in order.
    c.selected = static_cast<int>(std::find_if(present.begin(), present.end(),
                                               [](const serial::PortInfo& p) { return p.usb; }) -
                                  present.begin());
  } else if (!c.entries.empty()) {
    // deviceOption stays false here, so the entry is only displayed.
    c.selected = 0;  // shown, but a "Com" option stays the choice
  }
  return c;
}

}  // namespace tolvarin::receiver
