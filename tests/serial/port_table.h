// The four-entry port table and its process-wide last-error record, kept for the tests that
// drive several ports at once through port numbers; the program itself holds CommPort objects.
#pragma once

#include <cstdint>
#include <string>

#include "serial/serial_port.h"

namespace tolvarin {
class UserInterface;
}

namespace tolvarin::serial {

// Port index 1 to 4; another index records "Subscript out of range" (9).
int32_t CommOpen(int16_t port, const std::string& deviceName, const std::string& settings);
int32_t CommSet(int16_t port, const std::string& settings);
int32_t CommClose(int16_t port);
int32_t CommFlush(int16_t port);
int32_t WaitforData(int16_t port);
int32_t CommRead(int16_t port, std::string& data, int32_t length);
int32_t CommWrite(int16_t port, const std::string& data);
int32_t CommErrorText(std::string& text);
const CommErrorRecord& CommError();

// Where the table's ports let pending user-interface events through (may be null).
void SetEventPump(UserInterface* ui);
// The "COM" device prefix of the table's ports.
void SetComDevice(const std::string& comDevice);
std::string DevicePathFor(const std::string& deviceName);

}  // namespace tolvarin::serial
