// The serial port layer: a table of four port entries and one process-wide last-error record.
// Operations return status codes or counts and never throw; details go to the error record.
#pragma once

#include <cstdint>
#include <string>

namespace tolvarin {
class UserInterface;
}

namespace tolvarin::serial {

struct CommErrorRecord {
  int32_t code = 0;
  std::string source;   // "CommOpen (CreateFile)" and so on
  std::string message;  // the system's text, "Port in use.", ...
};

// Port index 1 to 4. deviceName is "COM" + n (mapped to a device, see DevicePathFor) or a
// device path; settings is the text "baud=9600 parity=E data=7 stop=1".
int32_t CommOpen(int16_t port, const std::string& deviceName, const std::string& settings);
int32_t CommSet(int16_t port, const std::string& settings);
int32_t CommClose(int16_t port);
int32_t CommFlush(int16_t port);
// Bytes waiting (> 0), or -1 after 2 s of silence or on failure.
int32_t WaitforData(int16_t port);
// Bytes read into data; 0 when nothing is waiting; -1 on failure.
int32_t CommRead(int16_t port, std::string& data, int32_t length);
// Bytes written; -1 on failure.
int32_t CommWrite(int16_t port, const std::string& data);
// The last error code; text = "Error (" + code + "): " + source + " - " + message.
int32_t CommErrorText(std::string& text);
const CommErrorRecord& CommError();

// Where the layer lets pending user-interface events through (may be null).
void SetEventPump(UserInterface* ui);
// "COM" + n opens comDevice + n when comDevice is set (e.g. "/dev/ttyUSB"), else
// "/dev/ttyS" + (n - 1); any other name is used as a device path.
void SetComDevice(const std::string& comDevice);
std::string DevicePathFor(const std::string& deviceName);

}  // namespace tolvarin::serial
