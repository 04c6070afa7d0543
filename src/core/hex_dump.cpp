/*
 * Formats bytes as the fixed dump lines laid out in the header. DumpLine writes a full line of 16
 * bytes, and BlankFrom erases the places past the last real byte. FillHexView pads the data to
 * whole lines, dumps all of them and then blanks the padding. HexLine does the same for one line,
 * starting from a zero-filled chunk.
 */
#include "core/hex_dump.h"

#include <algorithm>
#include <cstring>

namespace tolvarin {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

inline int PairColumn(int i) {
  // For example, i = 9 gives column 36 + 3 = 39; the two columns before the second group hold the
  // separator at 34.
  return i < 8 ? 10 + 3 * i : 36 + 3 * (i - 8);
}

inline char Shown(unsigned char c) {
  return (c >= 0x20 && c <= 0x7E) || c >= 0xA0 ? static_cast<char>(c) : '.';
}

// One full line of 16 bytes at p, for the line starting at offset.
void DumpLine(const unsigned char* p, int64_t offset, char* line) {
  std::memset(line, ' ', kHexLineLength);
  // Digits are filled in from the right, so offset 0x1A0 gives "000001A0".
  for (int d = 7; d >= 0; --d) {
    line[d] = kDigits[offset & 0xF];
    offset >>= 4;
  }
  line[8] = ':';
  for (int i = 0; i < kHexBytesPerLine; ++i) {
    const int col = PairColumn(i);
    line[col] = kDigits[p[i] >> 4];
    line[col + 1] = kDigits[p[i] & 0xF];
    line[62 + i] = Shown(p[i]);
  }
  line[34] = '-';
  line[78] = '\n';
}

// Blanks the bytes from r on in a line (the padding of the last line).
void BlankFrom(char* line, int r) {
  for (int i = r; i < kHexBytesPerLine; ++i) {
    const int col = PairColumn(i);
    line[col] = line[col + 1] = ' ';
    line[62 + i] = ' ';
  }
  // With 8 or fewer real bytes the second group is empty, so its separator is blanked too.
  if (r <= 8) line[34] = ' ';
}

}  // namespace

void HexDump(std::string_view data, char* out, int64_t, int64_t lines) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (int64_t l = 0; l < lines; ++l)
    DumpLine(p + l * kHexBytesPerLine, l * kHexBytesPerLine, out + l * kHexLineLength);
}

std::string FillHexView(std::string_view bytes) {
  const int64_t n = static_cast<int64_t>(bytes.size());
  const int64_t lines = HexLineCount(n);
  const int r = static_cast<int>(n % kHexBytesPerLine);
  std::string padded;
  std::string_view data = bytes;
  if (r != 0) {
    padded.assign(bytes);
    // Zero bytes make the last line whole so DumpLine never reads past the data; 20 bytes get 12
    // of them.
    padded.append(static_cast<size_t>(kHexBytesPerLine - r), '\0');
    data = padded;
  }
  std::string out(static_cast<size_t>(lines * kHexLineLength), ' ');
  HexDump(data, out.data(), n, lines);
  if (r != 0) BlankFrom(out.data() + (lines - 1) * kHexLineLength, r);
  return out;
}

std::string HexLine(std::string_view bytes, int64_t index) {
  const int64_t n = static_cast<int64_t>(bytes.size());
  const int64_t from = index * kHexBytesPerLine;
  // A negative index, or one at or past the line count, gives empty text.
  if (index < 0 || from >= n) return {};
  unsigned char chunk[kHexBytesPerLine] = {};
  const int64_t count = std::min<int64_t>(kHexBytesPerLine, n - from);
  std::memcpy(chunk, bytes.data() + from, static_cast<size_t>(count));
  std::string line(kHexLineLength, ' ');
  DumpLine(chunk, from, line.data());
  if (count < kHexBytesPerLine) BlankFrom(line.data(), static_cast<int>(count));
  return line;
}

}  // namespace tolvarin
