// A port as the user names it ("COM1" to "COM256" or a device path), as the Receiver I/O
// window's port options hold it.
#pragma once

#include <string>

namespace tolvarin {

struct PortChoice {
  int portOption = 1;         // 1 to 3: "Com&1" to "Com&3"; 4: "Com" + the port-number box
  std::string com4Box = "4";  // the port-number box, for option 4
  std::string devicePath;     // any other name: the path to open
};

// "COM1" to "COM3" choose their option, "COM4" to "COM256" the fourth with its number (any
// letter case); a bare /dev/serial/by-id name or tty name is looked up in /dev, and every
// other name is a device path.
PortChoice PortChoiceFromName(const std::string& name);

}  // namespace tolvarin
