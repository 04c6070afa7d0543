/*
 * Maps a typed port name onto the Receiver I/O port options. COM1 to COM3 in any letter case
 * select their own option, and COM4 to COM256 select option 4 along with their number. Any other
 * name is resolved as a device path.
 */
#include "app/port_name.h"

#include "core/text_format.h"
#include "serial/port_list.h"

namespace tolvarin {

PortChoice PortChoiceFromName(const std::string& name) {
  PortChoice c;
  const std::string upper = ToUpper(name);
  const int64_t n = upper.rfind("COM", 0) == 0 ? LeadingNumber(upper.substr(3)) : 0;
  // Comparing the name with the rebuilt "COM" + number sends forms such as "COM01" or "COM5X" to
  // the device-path branch.
  if (n >= 1 && n <= 3 && upper == "COM" + std::to_string(n)) {
    c.portOption = static_cast<int>(n);
  } else if (n >= 1 && n <= 256 && upper == "COM" + std::to_string(n)) {
    c.portOption = 4;
    c.com4Box = std::to_string(n);
  } else {
    c.devicePath = serial::ResolvePortName(name);
  }
  return c;
}

}  // namespace tolvarin
