/*
 * Tests conversion between UTF-8 and the single-byte character set used for receiver names.
 * LooksLikeUtf8 decides per text whether UTF-8 was meant. Utf8ToReceiver maps each character to
 * one byte and records every character that has no exact byte, with its offset, code point and
 * replacement. ReceiverToUtf8 reverses the mapping. ToReceiverName measures length after
 * conversion, MeantNameOfStoredUtf8 recovers names stored as raw UTF-8 bytes, and
 * ParseTextEncoding reads encoding names.
 */
#include "core/text_encoding.h"

#include <gtest/gtest.h>

namespace tolvarin {
namespace {

TEST(TextEncoding, DetectsUtf8OnlyWhenEveryHighByteFormsASequence) {
  // True because every byte above 0x7F belongs to a complete sequence.
  EXPECT_TRUE(LooksLikeUtf8("T\xC3\xA9l\xC3\xA9"));
  EXPECT_TRUE(LooksLikeUtf8("\xEF\xBB\xBFplain"));  // the byte-order mark alone decides
  // Text with no high bytes gives no evidence, so it is not called UTF-8.
  EXPECT_FALSE(LooksLikeUtf8("plain ASCII"));
  EXPECT_FALSE(LooksLikeUtf8("T\xE9l\xE9"));         // ISO-8859-1 "Télé"
  // One byte that fits no sequence sends the whole text down the byte-for-byte path.
  EXPECT_FALSE(LooksLikeUtf8("\xC3\xA9 and \xE9"));  // one stray byte: byte for byte
  // Each is rejected; the last is a lead byte with nothing after it.
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x93\xBA"));
}

TEST(TextEncoding, ConvertsNamesToSingleByteCharactersWithPlainForms) {
  struct Case {
    const char* utf8;
    const char* bytes;
    size_t unmapped;
  } cases[] = {
      {"T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9", "T\xE9l\xE9 Caf\xE9", 0},  // Télé Café
      {"M\xC3\xBC"
       "nchen \xC3\x84\xC3\x96\xC3\x9C",
       "M\xFCnchen \xC4\xD6\xDC", 0},
      {"Stra\xC3\x9F"
       "e",
       "Stra\xDF"
       "e",
       0},                                                          // ß
      {"\xC3\x85land \xC3\x98 \xC3\x86", "\xC5land \xD8 \xC6", 0},  // Nordic
      {"\xC4\x8C"
       "esk\xC3\xA1 televize",
       "Cesk\xE1 televize", 1},                                           // Česká
      {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "??????", 6},  // Ελλάδα
      {"Euro \xE2\x82\xAC", "Euro ?", 1},                                 // €
      {"e\xCC\x81t\xC3\xA9", "\xE9t\xE9", 0},                             // e + combining acute
      {"\xEF\xAC\x81le", "?le", 1},  // a ligature stays one byte
      {"\xEF\xBC\xA1", "A", 1},      // full-width A
  };
  // "unmapped" counts characters without an exact byte even when a plain form stands in. For
  // example, Č becomes C and counts 1, while e plus a combining accent merges to é and counts 0.
  // Full-width A becomes A and counts 1, but the ligature becomes a single '?', not two letters.
  for (const auto& c : cases) {
    const ReceiverText t = Utf8ToReceiver(c.utf8);
    EXPECT_EQ(t.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(t.unmapped.size(), c.unmapped) << c.utf8;
  }
  const ReceiverText czech = Utf8ToReceiver("x\xC4\x8C");
  ASSERT_EQ(czech.unmapped.size(), 1u);
  // The offset is 1, where the character starts after the 'x'.
  EXPECT_EQ(czech.unmapped[0].offset, 1u);
  EXPECT_EQ(czech.unmapped[0].codePoint, U'\u010C');
  EXPECT_EQ(czech.unmapped[0].replacement, 'C');
  EXPECT_EQ(CharacterName(U'\u010C'), "U+010C LATIN CAPITAL LETTER C WITH CARON");
  // With no plain form, the replacement falls back to '?'.
  EXPECT_EQ(PlainForm(U'\u20AC'), '?');
}

TEST(TextEncoding, EveryByteValueComesBackFromUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Bytes 1 to 255 survive the trip to UTF-8 and back, and none is reported as unmapped.
  EXPECT_EQ(Utf8ToReceiver(ReceiverToUtf8(all)).bytes, all);
  EXPECT_TRUE(Utf8ToReceiver(ReceiverToUtf8(all)).unmapped.empty());
  // Bytes that are no UTF-8 stay as they are.
  EXPECT_EQ(Utf8ToReceiver("A\xE9"
                           "B")
                .bytes,
            "A\xE9"
            "B");
}

TEST(TextEncoding, NamesCountBytesAfterConversion) {
  // 16 characters, 20 bytes of UTF-8: fits.
  const ReceiverName fits = ToReceiverName(
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "ABCDEFGHIJKL");
  // Four é of two bytes each plus twelve letters make 20 UTF-8 bytes but 16 after conversion, so
  // the name fits. The next case has 17 bytes and does not fit.
  EXPECT_TRUE(fits.fits);
  EXPECT_EQ(fits.bytes.size(), 16u);
  const ReceiverName tooLong = ToReceiverName(
      "\xC3\xA9"
      "ABCDEFGHIJKLMNOP");
  EXPECT_FALSE(tooLong.fits);
  EXPECT_EQ(tooLong.bytes.size(), 17u);
  // A euro sign becomes '?' and is reported as unmapped.
  EXPECT_EQ(ToReceiverName("\xE2\x82\xAC").unmapped.size(), 1u);
}

TEST(TextEncoding, FindsUtf8StoredByteForByte) {
  EXPECT_EQ(MeantNameOfStoredUtf8("T\xC3\xA9l\xC3\xA9"), "T\xE9l\xE9");
  // Cut at 16 bytes in the middle of a character.
  EXPECT_EQ(MeantNameOfStoredUtf8(std::string("T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9 Plu\xC3", 16)),
            "T\xE9l\xE9 Caf\xE9 Plu");
  // Trailing NULs are ignored, and Č takes its plain form C.
  EXPECT_EQ(MeantNameOfStoredUtf8(std::string("\xC4\x8C"
                                              "T\0\0",
                                              5)),
            "CT");
  // An empty result means no UTF-8 reading applies. This covers invalid UTF-8, pure ASCII and a
  // lone lead byte.
  EXPECT_EQ(MeantNameOfStoredUtf8("T\xE9l\xE9"), "");  // a real ISO-8859-1 name
  EXPECT_EQ(MeantNameOfStoredUtf8("NEWS ONE"), "");
  EXPECT_EQ(MeantNameOfStoredUtf8("\xC3"), "");
}

TEST(TextEncoding, ParsesEncodingNames) {
  TextEncoding e;
  ASSERT_TRUE(ParseTextEncoding("UTF-8", e));
  EXPECT_EQ(e, TextEncoding::Utf8);
  ASSERT_TRUE(ParseTextEncoding("latin1", e));
  EXPECT_EQ(e, TextEncoding::Latin1);
  ASSERT_TRUE(ParseTextEncoding("auto", e));
  EXPECT_EQ(e, TextEncoding::Auto);
  // An unknown name returns false.
  EXPECT_FALSE(ParseTextEncoding("cp1252", e));
}

}  // namespace
}  // namespace tolvarin
