// The hex dump of the block viewer: 79-character lines of 16 bytes each.
//
// Columns (0-based): 0-9 the offset of the line's first byte within the dump, as eight
// upper-case hex digits, ":" and a blank; 10 + 3i and 11 + 3i the hex pair of byte i (i < 8),
// a blank after each; 34 the separator "-" between the two groups of eight; 36 + 3(i - 8) and
// 37 + 3(i - 8) the pair of byte i (i >= 8); 62 + i byte i as a character: a printable
// ISO-8859-1 byte (0x20 to 0x7E, 0xA0 to 0xFF) as itself, any other byte as "."; 78 the line
// end "\n", so the dump prints as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvarin {

inline constexpr int kHexLineLength = 79;
inline constexpr int kHexBytesPerLine = 16;

// Writes lines * 79 characters of hex text for data (at least lines * 16 bytes) into out. n is
// the byte count before any padding; every line is written in full.
void HexDump(std::string_view data, char* out, int64_t n, int64_t lines);

// The viewer's hex text of bytes: padded to whole lines, dumped, and the padding of the last
// line blanked again (its separator too when the second group is empty).
std::string FillHexView(std::string_view bytes);

// Line index of the same text alone, for a view that formats only the lines it shows.
std::string HexLine(std::string_view bytes, int64_t index);

inline int64_t HexLineCount(int64_t n) {
  return (n + kHexBytesPerLine - 1) / kHexBytesPerLine;
}

}  // namespace tolvarin
