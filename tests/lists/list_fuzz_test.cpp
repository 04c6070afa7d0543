// Malformed text fed to both imports: nothing may crash, and the list length follows the rules
// (one record per non-blank line, a transponder list at least 2,040 bytes long).
#include <gtest/gtest.h>

#include <random>

#include "list_fixtures.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

// Builds one line from 0 to 40 pieces, each drawn at random from a fixed set: separators, quotes,
// CR, LF and CR LF, single digits and letters, numbers too long for any field, a negative number,
// a NUL byte, high bytes, a tab and runs of blanks or commas. Mixing them this way gives the
// parsers fields of every shape, broken lines inside a line and empty columns all at once.
std::string RandomLine(std::mt19937& rng) {
  static const std::string kPieces[] = {" ",
                                        ",",
                                        ";",
                                        "\"",
                                        "\r",
                                        "\n",
                                        "\r\n",
                                        "0",
                                        "9",
                                        "F",
                                        "g",
                                        "-",
                                        "+",
                                        ".",
                                        "/",
                                        "99999999999999999999999",
                                        "-4294967296",
                                        "12747484",
                                        "11550000",
                                        "H/U",
                                        "B",
                                        "3/4",
                                        std::string(1, '\0'),
                                        "\xFF",
                                        "\x80",
                                        "\t",
                                        "          ",
                                        ",,,,,,,,,,"};
  // Both bounds of uniform_int_distribution are inclusive, so the top index is the table's size
  // minus one.
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::string line;
  for (int i = length(rng); i > 0; --i) line += kPieces[piece(rng)];
  return line;
}

TEST(ListImportFuzz, MalformedLinesNeverCrashAndGiveOneRecordPerLine) {
  testing::TestApp t;
  testing::TempDir dir;
  // The fixed seed makes every round repeat exactly, so a round number printed by a failing
  // assertion can be replayed.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int lines = static_cast<int>(rng() % 30);
    // Three lines in four end in CR LF and the rest in a lone CR, which also ends a line; since
    // pieces can hold CR or LF too, the expected count is taken from the text.
    for (int i = 0; i < lines; ++i) text += RandomLine(rng) + (rng() % 4 ? "\r\n" : "\r");
    testing::WriteFile(dir.file("in.txt"), text);
    const int64_t records = CountNonBlankLines(text);
    // A text without entries asks before it empties a list; here it may.
    if (records == 0) t.ui.queueAnswer(Answer::Yes), t.ui.queueAnswer(Answer::Yes);

    // The destination is removed first so no overwrite question is asked and the only possible
    // question is the empty-list one.
    std::remove(dir.file("tcs").c_str());
    ASSERT_TRUE(ImportChannelList(t.lc, dir.file("tcs"), dir.file("in.txt"))) << round;
    // Each channel record is 30 bytes, one per non-blank line.
    EXPECT_EQ(static_cast<int64_t>(testing::ReadFile(dir.file("tcs")).size()), records * 30);

    std::remove(dir.file("tpt").c_str());
    // Odd rounds parse transponders with pioneerSwap set and even rounds without it, so both
    // layouts meet the same noise.
    t.form.lists.pioneerSwap = round % 2 == 1;
    ASSERT_TRUE(ImportTransponderList(t.lc, dir.file("tpt"), dir.file("in.txt"))) << round;
    // Transponder records are 12 bytes, but the file never drops below 2,040 bytes; with 3
    // records, max(36, 2040) gives 2040.
    EXPECT_EQ(static_cast<int64_t>(testing::ReadFile(dir.file("tpt")).size()),
              std::max<int64_t>(records * 12, 2040));

    // What came in goes out again without trouble in both layouts.
    t.buffers.buffer = testing::ReadFile(dir.file("tcs"));
    // The formatters read t.buffers.buffer; they get a random start from 0 to 49 (or 0 to 2) and a
    // varying layout flag, and only finishing counts.
    FormatChannelLines(t.lc, static_cast<int64_t>(rng() % 50), round % 3 == 0);
    t.buffers.buffer = testing::ReadFile(dir.file("tpt"));
    FormatTransponderLines(t.lc, static_cast<int64_t>(rng() % 3), round % 3 == 1);
  }
  // Any question shown across all rounds must be the empty-list one, which the rounds without
  // entries answer with Yes in advance.
  for (const std::string& text : t.ui.texts())
    EXPECT_EQ(text, "The file holds no entries. Empty the list?");
}

}  // namespace
}  // namespace tolvarin
