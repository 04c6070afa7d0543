/*
 * Builds the hex command lines sent to the receiver and decodes its hex replies, as pure string
 * work. Addresses are zero-padded to a fixed width through HexPad, and data bytes become
 * upper-case hex pairs through BytesHex. Flash words cross the line with their byte order reversed
 * in both directions: WordHex reverses before encoding, and DecodeFlashRead takes each 8-digit
 * group's pairs from last to first. EEPROM bytes go in order. Both decoders refuse a reply of the
 * wrong length or without a final CR.
 */
#include "receiver/protocol.h"

#include <cmath>

#include "core/text_format.h"

namespace tolvarin::receiver {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of two hex digits, or -1.
int HexByte(char hi, char lo) {
  const int h = HexDigit(hi), l = HexDigit(lo);
  // Example: 'A' and 'f' give 10 * 16 + 15 = 175.
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

std::string BytesHex(std::string_view data) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (char c : data) {
    // The unsigned cast keeps chars with the high bit set from indexing negatively: '\xFF' becomes
    // 255, which is written as "FF".
    const auto b = static_cast<uint8_t>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace

std::string Hex8(int64_t value) {
  return HexPad(static_cast<uint64_t>(value), 8);
}

std::string LineSettings(const std::string& speed) {
  return "baud=" + speed + " parity=E data=7 stop=1";
}

std::string SpeedCommand(const std::string& speed) {
  if (speed == "38400") return "0210200040000051";
  if (speed == "115200") return "021020004000001B";
  return {};
}

std::string FlashReadCommand(uint32_t address) {
  return "0221FF" + HexPad(address, 8);
}

std::string FlashWordReadCommand(uint32_t address) {
  return "022104" + HexPad(address, 8);
}

std::string WordHex(std::string_view word) {
  // Example: bytes 01 02 03 04 are sent as "04030201".
  std::string reversed(word.rbegin(), word.rend());
  return BytesHex(reversed);
}

std::string FlashWriteCommand(uint32_t address, std::string_view word) {
  return "0220" + HexPad(address, 8) + WordHex(word);
}

bool IsFlashWriteCommand(std::string_view command) {
  return command.size() == 20 && command.substr(0, 4) == "0220";
}

std::string EepromReadCommand(uint32_t address) {
  return "061" + HexPad(address, 4) + "80";
}

std::string EepromWriteCommand(uint32_t address, std::string_view data) {
  return "060" + HexPad(address, 4) + BytesHex(data);
}

bool DecodeFlashRead(std::string_view reply, std::string& bytes) {
  bytes.clear();
  // Checking the exact length first keeps every substr and index below in range, and it lets
  // back() run on a non-empty view.
  if (reply.size() != static_cast<size_t>(kFlashReadReply) || reply.back() != '\r') return false;
  const std::string_view hex = reply.substr(3, 512);
  std::string out;
  out.reserve(256);
  for (size_t i = 0; i < hex.size(); i += 8) {
    // Each pass reads digits 6–7 first, so the group "11223344" stores bytes 44 33 22 11. The
    // outer loop makes 64 steps of 8 digits, which gives 256 bytes.
    for (int pair = 3; pair >= 0; --pair) {
      const int b = HexByte(hex[i + pair * 2], hex[i + pair * 2 + 1]);
      if (b < 0) return false;
      out.push_back(static_cast<char>(b));
    }
  }
  // The output is assigned only after the whole reply decodes; on any failure it stays cleared.
  bytes = std::move(out);
  return true;
}

bool DecodeEepromRead(std::string_view reply, std::string& bytes) {
  bytes.clear();
  if (reply.size() != static_cast<size_t>(kEepromReadReply) || reply.back() != '\r') return false;
  const std::string_view hex = reply.substr(7, 256);
  std::string out;
  out.reserve(128);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int b = HexByte(hex[i], hex[i + 1]);
    if (b < 0) return false;
    out.push_back(static_cast<char>(b));
  }
  bytes = std::move(out);
  return true;
}

bool ModelAccepted(const std::string& line) {
  const std::string prefix = ToUpper(line.substr(0, 3));
  if (std::string_view(kModelPrefixList).find(prefix) != std::string_view::npos) return true;
  return line.find("6072") != std::string::npos || line.find("6071") != std::string::npos;
}

std::string CleanLine(std::string_view reply) {
  std::string s;
  for (char c : reply)
    if (c != '\r' && c != '\n') s.push_back(c);
  return Trim(s);
}

std::string TimeSuffix(double seconds) {
  // Written as a negation so that NaN also returns empty.
  if (!(seconds > 0)) return {};
  const auto whole = static_cast<long long>(std::nearbyint(seconds));  // halves to even
  // Example: 75 gives " (1 min,15 sec)". Exactly 60 is not above 60, so it gives " (60 sec)". 60.4
  // passes the test and rounds to 60, which gives " (1 min,0 sec)".
  if (seconds > 60)
    return " (" + std::to_string(whole / 60) + " min," + std::to_string(whole % 60) + " sec)";
  return " (" + std::to_string(whole) + " sec)";
}

}  // namespace tolvarin::receiver
