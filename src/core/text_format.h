// Number formatting shared by block lines, list text and receiver commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvarin {

// Upper-case hexadecimal, left-padded with "0" to at least width digits, never cut.
std::string HexPad(uint64_t value, int width);

// Decimal digits left-padded with "0" to at least width characters, never cut; a blank in
// front unless noBlank. A negative value keeps its sign before the digits.
std::string DecPad(int64_t value, int width, bool noBlank);

// A number written into a message: decimal with a leading blank in the sign position.
std::string SignedNumber(int64_t value);

// The leading number of a text (leading blanks skipped, optional sign, digits), 0 when there
// is none; saturates instead of overflowing.
int64_t LeadingNumber(std::string_view text);

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
std::string Trim(std::string_view text);  // blanks at both ends
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

inline constexpr const char* kCrLf = "\r\n";

}  // namespace tolvarin
