// The settings text of a port: "baud=9600 parity=E data=7 stop=1" or the short form
// "9600,e,7,1", applied onto termios line settings. Decided without a device.
#include "serial/line_settings.h"

#include <cctype>
#include <vector>

namespace tolvarin::serial {
namespace {

struct SpeedEntry {
  long baud;
  speed_t code;
};
// Maps baud rates to termios speed constants; SpeedCode and SpeedBaud search it in either
// direction. A rate that is not listed is rejected.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Keys and values are compared in lower case, so "Parity=E" is taken like "parity=e".
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ApplyBaud(termios& t, const std::string& v) {
  long baud = 0;
  if (!ParseLong(v, baud)) return false;
  const auto code = SpeedCode(baud);
  if (!code) return false;
  cfsetispeed(&t, *code);
  cfsetospeed(&t, *code);
  return true;
}

bool ApplyParity(termios& t, const std::string& v) {
  // The parity bits are cleared first so that a new value replaces the old one. "n" leaves parity
  // off. Mark and space use CMSPAR, and PARODD selects mark.
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
  if (v == "n") return true;
  if (v == "e") {
    t.c_cflag |= PARENB;
  } else if (v == "o") {
    t.c_cflag |= PARENB | PARODD;
  } else if (v == "m") {
    t.c_cflag |= PARENB | PARODD | CMSPAR;
  } else if (v == "s") {
    t.c_cflag |= PARENB | CMSPAR;
  } else {
    return false;
  }
  return true;
}

bool ApplyData(termios& t, const std::string& v) {
  tcflag_t size = 0;
  if (v == "5") {
    size = CS5;
  } else if (v == "6") {
    size = CS6;
  } else if (v == "7") {
    size = CS7;
  } else if (v == "8") {
    size = CS8;
  } else {
    return false;
  }
  // CSIZE is cleared before the new size is set, because the size values share those bits.
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;
  return true;
}

bool ApplyStop(termios& t, const std::string& v) {
  if (v == "1") {
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  } else if (v == "2") {
    t.c_cflag |= CSTOPB;
  } else {
    return false;  // 1.5 stop bits have no termios form
  }
  return true;
}

// Only "on" and "off" are accepted, after lowering.
bool OnOff(const std::string& v, bool& on) {
  if (v == "on") {
    on = true;
  } else if (v == "off") {
    on = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<speed_t> SpeedCode(long baud) {
  for (const auto& s : kSpeeds)
    if (s.baud == baud) return s.code;
  return std::nullopt;
}

long SpeedBaud(speed_t code) {
  for (const auto& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

bool ParseLong(const std::string& s, long& out) {
  // At most 9 digits, so v * 10 cannot overflow even a 32-bit long. A sign, spaces or an empty
  // string fail.
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Applies the settings text onto t; fields it does not name keep their values. On failure
// names the item that could not be applied.
bool BuildLineSettings(const std::string& settings, termios& t, ModemRequest& modem,
                       std::string& bad) {
  // Items are split on spaces and tabs, and runs of blanks give no empty items.
  std::vector<std::string> items;
  std::string cur;
  for (char c : settings) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) items.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) items.push_back(cur);

  // The short form "9600,e,7,1" (speed, parity, data bits, stop bits; later fields optional).
  if (items.size() == 1 && items[0].find('=') == std::string::npos &&
      items[0].find(',') != std::string::npos) {
    std::vector<std::string> f;
    std::string part;
    // The trailing comma makes the last field get pushed. "9600,e,7,1" gives 9600, e, 7, 1, and
    // "9600,,8" gives 9600, an empty field and 8, with the empty parity skipped below.
    for (char c : Lower(items[0]) + ",") {
      if (c == ',') {
        f.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    bool ok = ApplyBaud(t, f[0]);
    if (ok && f.size() > 1 && !f[1].empty()) ok = ApplyParity(t, f[1]);
    if (ok && f.size() > 2 && !f[2].empty()) ok = ApplyData(t, f[2]);
    if (ok && f.size() > 3 && !f[3].empty()) ok = ApplyStop(t, f[3]);
    // A fifth field is accepted and ignored. Six or more fields, or any field that fails, mark the
    // whole short form as bad.
    if (!ok || f.size() > 5) bad = items[0];
    return ok && f.size() <= 5;
  }

  // Each item must be key=value. An unknown key leaves ok false and fails the text. Items applied
  // before a bad one stay applied in t.
  for (const auto& item : items) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) {
      bad = item;
      return false;
    }
    const std::string key = Lower(item.substr(0, eq));
    const std::string value = Lower(item.substr(eq + 1));
    bool ok = false;
    bool on = false;
    if (key == "baud") {
      ok = ApplyBaud(t, value);
    } else if (key == "parity") {
      ok = ApplyParity(t, value);
    } else if (key == "data") {
      ok = ApplyData(t, value);
    } else if (key == "stop") {
      ok = ApplyStop(t, value);
    } else if (key == "xon") {
      ok = OnOff(value, on);
      if (ok && on) t.c_iflag |= IXON | IXOFF;
      if (ok && !on) t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    } else if (key == "octs") {
      ok = OnOff(value, on);
      if (ok && on) t.c_cflag |= CRTSCTS;
      if (ok && !on) t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    } else if (key == "dtr") {
      // "hs" also counts for dtr, and any value other than "off" asserts DTR.
      ok = OnOff(value, on) || value == "hs";
      if (ok) modem.dtr = value != "off";
    } else if (key == "rts") {
      // rts=hs turns on hardware flow control and asserts RTS.
      if (value == "hs") {
        ok = true;
        t.c_cflag |= CRTSCTS;
        modem.rts = true;
      } else {
        ok = OnOff(value, on);
        if (ok) modem.rts = on;
      }
    } else if (key == "to" || key == "odsr" || key == "idsr") {
      ok = OnOff(value, on);  // no termios counterpart; accepted and left alone
    }
    if (!ok) {
      bad = item;
      return false;
    }
  }
  return true;
}

}  // namespace tolvarin::serial
