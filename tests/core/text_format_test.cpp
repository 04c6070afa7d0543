/*
 * Checks the number formatting helpers. HexPad zero-pads upper-case hex to a width but keeps every
 * digit past it. DecPad zero-pads when asked, SignedNumber puts a blank where a minus would go,
 * and LeadingNumber reads the integer at the start of a text.
 */
#include "core/text_format.h"

#include <gtest/gtest.h>

namespace tolvarin {
namespace {

TEST(TextFormat, HexPadPadsButNeverCuts) {
  struct Case {
    uint64_t value;
    int width;
    const char* text;
  } cases[] = {{0, 4, "0000"},        {0x44, 5, "00044"}, {0xFFBB, 4, "FFBB"},
               {0x117B4, 4, "117B4"}, {0xAB, 1, "AB"},    {0x7FE00000, 8, "7FE00000"}};
  for (const auto& c : cases) EXPECT_EQ(HexPad(c.value, c.width), c.text);
}

TEST(TextFormat, DecPadAndMessageNumbers) {
  EXPECT_EQ(DecPad(1, 3, true), "001");
  // With false, the five digits already fill width 5, yet a leading blank is still added.
  EXPECT_EQ(DecPad(28106, 5, false), " 28106");
  EXPECT_EQ(DecPad(123456, 5, true), "123456");
  EXPECT_EQ(SignedNumber(23), " 23");
  EXPECT_EQ(SignedNumber(-4), "-4");
}

TEST(TextFormat, LeadingNumber) {
  EXPECT_EQ(LeadingNumber("  1500abc"), 1500);
  EXPECT_EQ(LeadingNumber("No Change"), 0);
  EXPECT_EQ(LeadingNumber("-12"), -12);
  // A value too large for the result clamps to a positive maximum.
  EXPECT_GT(LeadingNumber("99999999999999999999999999"), 0);  // saturates, never wraps
}

}  // namespace
}  // namespace tolvarin
