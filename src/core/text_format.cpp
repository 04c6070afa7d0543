/*
 * Small helpers on single-byte text: zero-padded hexadecimal and decimal numbers, a leading-number
 * reader that cannot overflow, ASCII-only case changes, trimming of blanks, and a case-blind
 * comparison built on the upper-casing. The functions share no state, and each works on its own
 * copy of the input.
 */
#include "core/text_format.h"

#include <cctype>
#include <limits>

namespace tolvarin {

std::string HexPad(uint64_t value, int width) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  // A do-while loop, so a value of 0 still gives one digit, "0"; for example 0x1F with width 4
  // gives "1F" and then "001F".
  do {
    s.insert(s.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  // A width at or below the digit count, or a negative width, leaves the digits as they are.
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string DecPad(int64_t value, int width, bool noBlank) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // The sign is taken off before padding and put back afterwards; for example -5 with width 3
  // gives "005", then "-005", then " -005" when noBlank is false.
  if (negative) digits.erase(0, 1);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  return noBlank ? digits : " " + digits;
}

std::string SignedNumber(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  // While v is below this bound, v * 10 + 9 still fits in int64_t; once v reaches it, any further
  // digits are read past but not added.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 10 - 9;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    // Digits after the bound is reached are skipped, so a very long number stops growing instead
    // of wrapping around.
    if (v < kMax) v = v * 10 + (text[i] - '0');
    ++i;
  }
  // v is never negative here, so negating it cannot overflow.
  return negative ? -v : v;
}

std::string ToUpper(std::string_view text) {
  std::string s(text);
  // Only 'a' to 'z' change; bytes above 0x7F, such as ISO-8859-1 accented letters, stay as they
  // are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string ToLower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

// Compares after ASCII-only upper-casing, so accented letters that differ only in case do not
// count as equal.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return ToUpper(a) == ToUpper(b);
}

}  // namespace tolvarin
