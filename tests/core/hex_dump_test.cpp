/*
 * Checks the hex dump text. Each 79-character line holds an eight-digit hex offset, a colon,
 * sixteen byte columns split by " - " after the eighth, the bytes as characters, and a newline. A
 * final partial line keeps full length, with blanks for the missing bytes. HexLine(data, l) must
 * equal line l of FillHexView.
 */
#include "core/hex_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvarin {
namespace {

// A pattern that differs from byte to byte, wrapped to eight bits, so misplaced columns show up.
std::string Bytes(int n) {
  std::string b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(i * 37 + 5));
  return b;
}

TEST(HexDump, OneFullLineColumnByColumn) {
  // Bytes below 0x20 and from 0x7F to 0x9F print as '.'; 0xA0 and above appear as themselves.
  const std::string b("ABCDEFGH\x00\x1F\x7F\x80\x9F\xA0\xE9\xFF", 16);
  const std::string text = FillHexView(b);
  ASSERT_EQ(text.size(), 79u);
  EXPECT_EQ(
      text,
      "00000000: 41 42 43 44 45 46 47 48 - 00 1F 7F 80 9F A0 E9 FF   ABCDEFGH.....\xA0\xE9\xFF\n");
  // Byte i sits at column 10+3i for the first eight and 36+3(i-8) after the separator at 34.
  // Characters start at 62.
  EXPECT_EQ(text[34], '-');
  EXPECT_EQ(text.substr(10, 2), "41");
  EXPECT_EQ(text.substr(36, 2), "00");
  EXPECT_EQ(text.substr(57, 2), "FF");
  EXPECT_EQ(text[62], 'A');
  EXPECT_EQ(text[78], '\n');
}

TEST(HexDump, LastLinePaddingIsBlanked) {
  struct Case {
    int n;
    size_t length;
    bool separator;  // column 34 of the last line
    int kept;        // bytes shown in the last line
  } cases[] = {{0, 0, false, 0},
               {17, 158, false, 1},
               {24, 158, false, 8},
               {25, 158, true, 9},
               {65536, 4096 * 79, true, 16}};
  // For example, 17 bytes make 2 lines (158 characters) with one byte in the last line. The
  // separator appears only when that line has more than eight bytes, so it shows for 25 bytes but
  // not for 24. 65536 bytes fill 4096 lines exactly.
  for (const auto& c : cases) {
    const std::string text = FillHexView(Bytes(c.n));
    ASSERT_EQ(text.size(), c.length) << c.n;
    if (c.n == 0) continue;
    const std::string last = text.substr(text.size() - 79);
    EXPECT_EQ(last[34] == '-', c.separator) << c.n;
    for (int i = 0; i < 16; ++i) {
      const int col = i < 8 ? 10 + 3 * i : 36 + 3 * (i - 8);
      const bool blank = last[col] == ' ' && last[col + 1] == ' ' && last[62 + i] == ' ';
      EXPECT_EQ(blank, i >= c.kept) << c.n << " byte " << i;
    }
    EXPECT_EQ(last[78], '\n');
  }
  // n = 17: the second line keeps byte 0 only; the offset counts from the dump's start.
  EXPECT_EQ(FillHexView(Bytes(17)).substr(79, 12), "00000010: 55");
}

TEST(HexDump, ALineAloneIsTheSameAsInTheWholeText) {
  for (int n : {1, 15, 16, 17, 31, 40, 4099}) {
    const std::string b = Bytes(n);
    const std::string all = FillHexView(b);
    for (int64_t l = 0; l < HexLineCount(n); ++l)
      ASSERT_EQ(HexLine(b, l), all.substr(static_cast<size_t>(l * 79), 79)) << n << " line " << l;
    // A line index past the end gives an empty string.
    EXPECT_EQ(HexLine(b, HexLineCount(n)), "");
  }
}

}  // namespace
}  // namespace tolvarin
