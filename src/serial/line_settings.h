// The settings text of a port ("baud=9600 parity=E data=7 stop=1", or the short form
// "9600,e,7,1") and the speeds the line can run at.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace tolvarin::serial {

// Modem-line requests of the settings text; applied with the line settings.
struct ModemRequest {
  std::optional<bool> dtr, rts;
};

// Applies the settings text onto t; fields it does not name keep their values. On failure
// names the item that could not be applied.
bool BuildLineSettings(const std::string& settings, termios& t, ModemRequest& modem,
                       std::string& bad);

// The termios code of a speed in bits per second, and back (0 for a code not in the list).
std::optional<speed_t> SpeedCode(long baud);
long SpeedBaud(speed_t code);

// A count of up to nine decimal digits and nothing else.
bool ParseLong(const std::string& s, long& out);

}  // namespace tolvarin::serial
