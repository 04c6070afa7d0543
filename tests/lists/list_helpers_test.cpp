/*
 * Table-driven checks of the helpers that channel and transponder import and export share: hex and
 * decimal parsing, big-endian byte packing, padding, separator detection, quote stripping, line
 * and field splitting, name cleaning and the limit question. Each case pairs an input with the
 * exact result, and a failing case prints its input. The fixtures put the helpers over a TestApp
 * whose scripted UI records what was shown. Any answer is queued before the call that asks; a
 * question without a queued answer gets its default.
 */
#include <gtest/gtest.h>

#include "core/text_format.h"
#include "list_fixtures.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

using testing::Hex;

// Leading hex digits are read in either case until the first other character, and a value above
// the clamp becomes the clamp: "1G" reads 1, "100" reads 0x100 and gives 0xFF, and "20" with clamp
// 16 is 32, so 16. No leading digit gives 0.
TEST(ListHelpers, ParseHexByte) {
  struct Case {
    const char* field;
    int clamp;
    int expected;
  } cases[] = {
      {"1F", 255, 0x1F},  {"", 255, 0},        {"ZZ", 255, 0},
      {"100", 255, 0xFF}, {"FFFF", 255, 0xFF}, {"1G", 255, 0x01},
      {"1FF", 255, 0xFF}, {"ff", 255, 0xFF},   {"0a", 255, 0x0A},
      {"7", 255, 7},      {"20", 16, 16},      {"123456789ABCDEF0123", 255, 0xFF},
      {" 1", 255, 0},  // fields are trimmed by the caller; a blank is not a digit
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseHexByte(c.field, c.clamp), c.expected) << '"' << c.field << '"';
}

// Bytes come out big-endian. Negative values give zeros and INT64_MAX gives all FF, but other
// large values keep their low bytes: 70000 is 0x11170, so two bytes give 11 70, and 4294967296+258
// gives 01 02.
TEST(ListHelpers, LongToBytesAndBytesToLong) {
  struct Case {
    int64_t value;
    int width;
    const char* hex;
  } cases[] = {
      {65535, 2, "FF FF"},     {70000, 2, "11 70"},           {-5, 2, "00 00"},
      {0, 2, "00 00"},         {964000000, 4, "39 75 79 00"}, {5, 4, "00 00 00 05"},
      {INT64_MAX, 2, "FF FF"}, {INT64_MIN, 4, "00 00 00 00"}, {4294967296 + 258, 2, "01 02"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(LongToBytes(c.value, c.width)), c.hex) << c.value;

  // Big-endian reading returns 0 once the value needs more than 31 bits, so 0x80000000, four FF
  // bytes and forty 0x7F bytes all read 0, while leading zero bytes are harmless.
  EXPECT_EQ(BytesToLong(std::string("\x7F\xFF\xFF\xFF", 4)), 2147483647);
  EXPECT_EQ(BytesToLong(std::string("\x80\x00\x00\x00", 4)), 0);  // beyond 31 bits
  EXPECT_EQ(BytesToLong(std::string("\xFF\xFF\xFF\xFF", 4)), 0);
  EXPECT_EQ(BytesToLong("\xFF\xFF"), 65535);
  EXPECT_EQ(BytesToLong(""), 0);
  EXPECT_EQ(BytesToLong(std::string("\0\0\0\0\0\0\0\x05", 8)), 5);
  EXPECT_EQ(BytesToLong(std::string(40, '\x7F')), 0);
}

// Zeros pad to the width, a longer number is not cut ("1000" at width 3), and false puts one blank
// in front.
TEST(ListHelpers, DecPadAndDecimalValue) {
  EXPECT_EQ(DecPad(1, 3, true), "001");
  EXPECT_EQ(DecPad(1, 3, false), " 001");
  EXPECT_EQ(DecPad(1000, 3, true), "1000");
  EXPECT_EQ(DecPad(65535, 5, false), " 65535");
  EXPECT_EQ(DecPad(10714000, 8, false), " 10714000");
  EXPECT_EQ(DecPad(0, 5, true), "00000");

  // Leading blanks and a sign are allowed, reading stops at the first other character, and a
  // fraction rounds half away from zero: "1.5" gives 2, "-2.5" gives -3, ".6" gives 1.
  struct Case {
    const char* field;
    int64_t expected;
  } cases[] = {
      {"28106", 28106}, {"  12", 12},   {"-5", -5},   {"+7", 7}, {"1.5", 2},
      {"1.49", 1},      {"-2.5", -3},   {"abc", 0},   {"", 0},   {"12abc", 12},
      {".6", 1},        {"00101", 101}, {"\"5\"", 0},  // a quote is not part of a number
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalValue(c.field), c.expected) << c.field;
  // Overlong numbers saturate in both directions instead of wrapping.
  EXPECT_GT(DecimalValue("99999999999999999999999999999"), 1000000000000);  // saturates
  EXPECT_LT(DecimalValue("-99999999999999999999999999999.9"), -1000000000000);
}

// Blanks, commas and semicolons are counted on the first line only; the most frequent wins, a
// blank wins a tie with a comma, and a line with none gives a blank.
TEST(ListHelpers, DetectSeparator) {
  struct Case {
    const char* text;
    char expected;
  } cases[] = {
      {"001,NEWS ONE,00,01,28106,00101,00102,65535,65535,00101\r\n", ','},
      {" 001 NEWS ONE         00 01 28106 00101 00102 65535 65535 00101\r\n", ' '},
      {"a b c d e f g h i j k l,,,,,,,,,\r\n", ' '},  // 11 blanks beat 9 commas
      {"a,b c\r\n", ' '},                             // a tie goes to the earlier one
      {"a;b;c,d\r\n", ';'},
      {"abc\r\n", ' '},
      {"", ' '},
      {"a b\r\n,,,,,,\r\n", ' '},  // only the first line counts
      {"\r\n,,,,\r\n", ' '},       // a blank first line counts too
      {"x,y\ra b c d", ','},       // a lone CR ends the line
      {"x,y\na b c d", ','},       // and so does a lone LF
  };
  for (const auto& c : cases) EXPECT_EQ(DetectSeparator(c.text), c.expected) << c.text;
}

// Outer blanks are trimmed, then a leading quote is dropped together with a closing one if
// present; a trailing quote alone stays, and blanks inside quotes are kept.
TEST(ListHelpers, StripQuotesAndSplitting) {
  struct Case {
    const char* field;
    const char* expected;
  } cases[] = {
      {"  \"SPORT 1\"  ", "SPORT 1"},
      {"\"abc", "abc"},
      {"abc\"", "abc\""},
      {" a b ", "a b"},
      {"\"\"", ""},
      {"\"", ""},
      {"", ""},
      {"\" x \"", " x "},
  };
  for (const auto& c : cases) EXPECT_EQ(StripQuotes(c.field), c.expected) << c.field;

  // CR LF, a lone CR and a lone LF each end one line; LF CR is two line ends.
  const auto lines = SplitTextLines("a\r\nb\rc\nd\r\n\r\n  \ne\n\rf\n");
  // "d\r\n\r\n" yields "d" and one empty line, "\n\r" yields "e" then an empty line, and the final
  // LF adds no empty line after "f".
  const std::vector<std::string_view> expected = {"a", "b", "c", "d", "", "  ", "e", "", "f"};
  EXPECT_EQ(lines, expected);
  // The non-blank lines are a, b, c, d, e and f; the empty line and the one of two blanks do not
  // count.
  EXPECT_EQ(CountNonBlankLines("a\r\nb\rc\nd\r\n\r\n  \ne\n\rf\n"), 6);

  // Empty fields are kept, a trailing one included, so "1,,x," has four.
  const auto f = SplitFields("1,,x,", ',');
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(FieldAt(f, 2), "x");
  // An index past the end gives an empty field, and Column clips at the text's end, giving empty
  // when it starts beyond it.
  EXPECT_EQ(FieldAt(f, 9), "");
  EXPECT_EQ(Column("abcdef", 5, 8), "ef");
  EXPECT_EQ(Column("abc", 6, 2), "");
}

// Control bytes and the dropped high bytes shown here are removed, the rest close up, and the name
// is padded with NUL back to its length; bytes after the first NUL stay untouched.
TEST(ListHelpers, CleanNameRemovesUnprintableBytesAndKeepsTheLength) {
  auto name = [](std::string s) {
    s.resize(16, '\0');
    return s;
  };
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {name("AB\x09"
            "CD"),
       name("ABCD")},
      {name("\x80X\x81"), name("X")},
      {name("\x7D\x7E\xBF\xC0\xFC\xFD\xFE\xFF "), name("\x7D\xC0\xFC ")},
      {name(std::string("A\0\x01", 3)), name(std::string("A\0\x01", 3))},  // stops at 0x00
      {"0123456789ABCDE\x1F", name("0123456789ABCDE")},
      {"SPORT", "SPORT"},  // a shorter name keeps its length too
  };
  for (const auto& c : cases) EXPECT_EQ(CleanName(c.in), c.out) << Hex(c.in);
}

TEST(ListHelpers, IsCsvName) {
  EXPECT_TRUE(IsCsvName("tcs.csv"));
  EXPECT_TRUE(IsCsvName("/x/TPT.CsV"));
  EXPECT_FALSE(IsCsvName("tcs.txt"));
  // Only a final ".csv" in any case counts; a bare "csv" has no extension.
  EXPECT_FALSE(IsCsvName("csv"));
  EXPECT_FALSE(IsCsvName("a.csv.txt"));
}

struct MaxEntries : ::testing::Test, testing::TestApp {};

// "No Change" in any case means no limit (-1). A count within the maximum returns the maximum. A
// larger count asks: Yes keeps the maximum, No keeps the count.
TEST_F(MaxEntries, NoChangeMeansNoLimitAndASmallerMaximumAsks) {
  EXPECT_EQ(CheckMaxEntries(lc, "No Change", 5000, ""), -1);
  EXPECT_EQ(CheckMaxEntries(lc, "no change", 5000, ""), -1);
  EXPECT_EQ(CheckMaxEntries(lc, "500", 450, ""), 500);
  EXPECT_EQ(CheckMaxEntries(lc, "500", 500, ""), 500);
  EXPECT_TRUE(ui.texts().empty());

  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(CheckMaxEntries(lc, "500", 520, ""), 500);
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(CheckMaxEntries(lc, "500", 520, ""), 520);
  const auto shown = ui.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text,
            "Current block has  520 entries, but the maximum is set to  500\r\n"
            "Ignore extra entries ?");
  EXPECT_EQ(shown[0].icon, Icon::Question);
  EXPECT_EQ(shown[0].buttons, Buttons::YesNo);

  // A text that is not a number reads as 0; counts beyond 16 bits are plain numbers.
  ui.queueAnswer(Answer::No);
  // "abc" reads as 0, so 40000 exceeds it and asks, and the message pads the count with a blank.
  EXPECT_EQ(CheckMaxEntries(lc, "abc", 40000, ""), 40000);
  EXPECT_NE(ui.texts().back().find(" 40000 entries"), std::string::npos);
}

TEST_F(MaxEntries, CountsTheNonBlankLinesOfATextFileAndKnowsTheBoxsOwnNoChange) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("t.txt"), "a\r\n  \r\nb\r\n\r\nc");
  ui.queueAnswer(Answer::No);
  // With a count of -1, the count is the file's non-blank lines, here a, b and c.
  EXPECT_EQ(CheckMaxEntries(lc, "2", -1, dir.file("t.txt")), 3);

  // A box filled while another language was active keeps its "No Change" meaning.
  MaxEntriesBox box;
  // The box remembers the "No Change" text it was filled with, and CheckMaxEntries compares
  // against that text.
  box.Fill("Keine Aenderung", ChannelMaxChoices());
  EXPECT_EQ(CheckMaxEntries(lc, box, 3000, ""), -1);
  box.text = "2000";
  EXPECT_EQ(CheckMaxEntries(lc, box, 10, ""), 2000);
  box.text = "99999999999";  // bounded instead of asking for gigabytes of filling
  EXPECT_EQ(CheckMaxEntries(lc, box, 10, ""), kMaxEntriesCeiling);

  // A typed "0" goes in front of "No Change" in the list, and still means 0.
  box.text = "0";
  // After Validate the typed "0" is first in the list and still means 0; 10 entries exceed it, so
  // Yes is needed.
  box.Validate("Keine Aenderung");
  ASSERT_EQ(box.items.front(), "0");
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(CheckMaxEntries(lc, box, 10, ""), 0);
  box.text = "Keine Aenderung";
  EXPECT_EQ(CheckMaxEntries(lc, box, 10, ""), -1);
}

struct Files : ::testing::Test, testing::TestApp {
  testing::TempDir dir;
};

TEST_F(Files, CheckFilesReportsAMissingSourceAndAsksBeforeOverwriting) {
  const std::string src = dir.file("src.txt"), dst = dir.file("dst.txt");
  // A missing source returns false with a critical message; memory names skip the file checks.
  EXPECT_FALSE(CheckFiles(lc, src, dst));
  EXPECT_EQ(ui.shown().back().text, "File : " + src + " not found!");
  EXPECT_EQ(ui.shown().back().icon, Icon::Critical);

  testing::WriteFile(src, "x");
  EXPECT_TRUE(CheckFiles(lc, src, dst));
  EXPECT_TRUE(CheckFiles(lc, kMemoryName, kMemoryName));

  testing::WriteFile(dst, "old");
  ui.queueAnswer(Answer::No);
  EXPECT_FALSE(CheckFiles(lc, src, dst));
  EXPECT_EQ(ui.shown().back().text, "File : " + dst + " already exists !\r\nOverwrite ?");
  ui.queueAnswer(Answer::Yes);
  EXPECT_TRUE(CheckFiles(lc, src, dst));
  // Agreeing does not delete the old file: it is replaced once the new content is complete.
  EXPECT_EQ(testing::ReadFile(dst), "old");
}

// Each empty or blank-only text is tried on two fresh images: without an answer the default No
// refuses and leaves the bytes as they were, and Yes changes the image.
TEST(ListImport, AFileWithoutEntriesEmptiesTheListOnlyWhenTheUserAgrees) {
  testing::TempDir dir;
  samples::SampleOptions o;
  o.channels = 30;
  o.transponders = 20;
  const std::string image = samples::MakeSampleImage(o);
  struct Case {
    ListKindId kind;
    const char* text;
  } cases[] = {
      {ListKindId::Channels, ""},
      {ListKindId::Channels, "\n  \r\n\r"},
      {ListKindId::Transponders, ""},
      {ListKindId::Transponders, "   \n\n"},
  };
  for (const auto& c : cases) {
    testing::WriteFile(dir.file("in.txt"), c.text);
    testing::ImageApp no(image);  // the question's default is No
    EXPECT_EQ(no.app.ImportList(c.kind, dir.file("in.txt")), Outcome::Refused);
    ASSERT_EQ(no.ui.shown().size(), 1u);
    const auto q = no.ui.shown()[0];
    EXPECT_EQ(q.text, "The file holds no entries. Empty the list?");
    EXPECT_EQ(q.kind, ScriptedUi::Shown::Kind::Question);
    EXPECT_EQ(q.icon, Icon::Question);
    EXPECT_EQ(q.buttons, Buttons::YesNo);
    EXPECT_EQ(q.byDefault, Answer::No);
    EXPECT_EQ(no.doc.data.bytes(), image);
    EXPECT_FALSE(no.doc.dataChanged);

    testing::ImageApp yes(image);
    yes.ui.queueAnswer(Answer::Yes);
    EXPECT_EQ(yes.app.ImportList(c.kind, dir.file("in.txt")), Outcome::Done);
    EXPECT_TRUE(yes.doc.dataChanged);
  }

  // A binary list file as the destination is kept as it was.
  testing::TestApp t;
  testing::WriteFile(dir.file("in.txt"), "");
  testing::WriteFile(dir.file("TCS"), "old");
  // The queued Yes answers the overwrite question, and the file still reads "old" after the
  // Refused outcome.
  t.ui.queueAnswer(Answer::Yes);  // "already exists ! Overwrite ?"
  EXPECT_EQ(t.app.ConvertText(ListKindId::Channels, dir.file("in.txt"), dir.file("TCS")),
            Outcome::Refused);
  EXPECT_EQ(testing::ReadFile(dir.file("TCS")), "old");
}

}  // namespace
}  // namespace tolvarin
