/*
 * Tests how transponder lists convert between 12-byte binary records and text lines, in a
 * fixed-column layout and a separated one. Formatting and parsing of single lines are checked
 * directly: FEC codes, polarisation, band and DiSEqC flags, and intermediate-frequency limits. The
 * Transponders fixture then drives ExportTransponderList and ImportTransponderList through files
 * in a temporary directory, with the maximum box and the Pioneer swap set on its form. The last
 * test imports into an image in memory, which rewrites each of its TPT blocks.
 */
#include "lists/transponder_list.h"

#include <gtest/gtest.h>

#include "list_fixtures.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

using samples::PutDataBlock;
using samples::TransponderRecordBytes;
using testing::Hex;
using testing::Lines;
using testing::ReadFile;
using testing::WriteFile;

// The record stores the intermediate frequency in Hz as a big-endian word: 10714000 kHz minus the
// low oscillator at 9750000 kHz leaves 964000 kHz, which is 964000000 Hz. Flags 0x02 read as H/D.
// Bit 0 selects the high band, whose oscillator is at 10600000 kHz, and 0x08 selects DiSEqC B.
const char* kExampleLine = "01  10714000  00001  00002  0A  1B  3/4  H/D A";
const std::string kExampleRecord = TransponderRecordBytes(964000000, 1, 2, 0x0A, 0x1B, 2, 0x02);

// Varies every field with i while staying within what round-trips: the intermediate frequency is a
// whole MHz from 950 MHz, the FEC code runs 0 to 5, and only flag bits 1, 3 and 0 are used. With
// bit 0 set the shown frequency is at least 10600000 + 950000 = 11550000 kHz, so import picks the
// high band again; i = 1, for example, gives 11551000 with flags 0x0B.
std::string ManyTransponders(int n) {
  std::string list;
  for (int i = 0; i < n; ++i)
    list += TransponderRecordBytes(
        static_cast<uint32_t>(950000000 + 1000000 * (i % 1000)), static_cast<uint16_t>(i),
        static_cast<uint16_t>(i * 3), static_cast<uint8_t>(i), static_cast<uint8_t>(0x10 + i % 32),
        static_cast<uint8_t>(i % 6),
        static_cast<uint8_t>((i % 2 ? 0x02 : 0) | (i % 3 ? 0x08 : 0) | (i % 5 ? 0x01 : 0)));
  return list;
}

// Export writes the binary list to a file named TPT and returns the exported text. Import writes
// the text and returns the binary list produced, and a given report receives the out-of-range
// figures. Both delete their output first so that no existing-file question is asked.
struct Transponders : ::testing::Test, testing::TestApp {
  testing::TempDir dir;
  std::string Export(const std::string& list, const std::string& name = "tpt.txt") {
    WriteFile(dir.file("TPT"), list);
    std::remove(dir.file(name).c_str());
    EXPECT_TRUE(ExportTransponderList(lc, dir.file("TPT"), dir.file(name)));
    return ReadFile(dir.file(name));
  }
  std::string Import(const std::string& text, TransponderImportReport* report = nullptr) {
    WriteFile(dir.file("in.txt"), text);
    std::remove(dir.file("out").c_str());
    EXPECT_TRUE(ImportTransponderList(lc, dir.file("out"), dir.file("in.txt"), report));
    return ReadFile(dir.file("out"));
  }
};

TEST_F(Transponders, FormatsTheExampleRecordAndTheSpecialRecords) {
  // The fixed-column layout separates fields with two spaces; the comma layout has no padding.
  EXPECT_EQ(FormatTransponderLine(1, kExampleRecord, false, false), kExampleLine);
  EXPECT_EQ(FormatTransponderLine(1, kExampleRecord, true, false),
            "01,10714000,00001,00002,0A,1B,3/4,H/D,A");
  struct Case {
    std::string record;
    bool swap;
    const char* line;
  } cases[] = {
      {TransponderRecordBytes(964000000, 1, 2, 0x0A, 0x1B, 2, 0x00), false,
       "01  10714000  00001  00002  0A  1B  3/4  V/D A"},
      {TransponderRecordBytes(1178000000, 1, 2, 0x0A, 0x1B, 2, 0x03), false,
       "01  11778000  00001  00002  0A  1B  3/4  H/U A"},
      {std::string(12, '\xFF'), false, "01  09750000  65535  65535  FF  FF  0/0  H/U B"},
      {std::string(12, '\0'), false, "01  09750000  00000  00000  00  00  1/2  V/D A"},
      {TransponderRecordBytes(0, 0, 0, 0, 0x1B, 7, 0x08), false,
       "01  09750000  00000  00000  00  1B  0/0  V/D B"},
      {TransponderRecordBytes(0, 0, 0, 0, 0x1B, 0, 0), true,
       "01  09750000  00000  00000  00  19  1/2  V/D A"},
      {TransponderRecordBytes(0, 0, 0, 0, 0x19, 0, 0), true,
       "01  09750000  00000  00000  00  1B  1/2  V/D A"},
      // An intermediate frequency of 2^31 or more reads as 0.
      {TransponderRecordBytes(2149000000u, 0, 0, 0, 0, 1, 0x01), false,
       "01  10600000  00000  00000  00  00  2/3  V/U A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTransponderLine(1, c.record, false, c.swap), c.line) << Hex(c.record);
  // The number column holds two hex digits taken modulo 256, so entry 256 shows 00 and entry 257
  // shows 01. Filling lines carry their own number (171 is AB) and a zero record.
  EXPECT_EQ(FormatTransponderLine(256, kExampleRecord, false, false).substr(0, 4), "00  ");
  EXPECT_EQ(FormatTransponderLine(257, kExampleRecord, true, false).substr(0, 3), "01,");
  EXPECT_EQ(TransponderFillingLine(171), "AB  09750000  00000  00000  00  00  1/2  V/D A");
}

TEST_F(Transponders, FecAndFlagEncodings) {
  struct Fec {
    const char* text;
    int code;
  } fecs[] = {{"1/2", 0}, {"2/3", 1}, {"3/4", 2}, {"4/5", 3},  {"5/6", 3}, {"7/8", 4},
              {"8/9", 5}, {"0/0", 2}, {"1/3", 2}, {" 1/2", 2}, {"", 2},    {"7/8 ", 2}};
  // Unrecognised texts, including padded or empty ones, fall back to code 2 (3/4); 4/5 and 5/6
  // share code 3.
  for (const auto& f : fecs) EXPECT_EQ(FecCode(f.text), f.code) << '"' << f.text << '"';
  for (int code = 0; code < 256; ++code) {
    const char* text = FecText(static_cast<uint8_t>(code));
    // Codes 0 to 5 round-trip through their text, and every higher code shows 0/0.
    if (code < 6)
      EXPECT_EQ(FecCode(text), code);
    else
      EXPECT_STREQ(text, "0/0");
  }

  struct Flags {
    char pol, band, diseqc;
    int64_t freq;
    int flags;
    int64_t freqAfter;
  } flags[] = {
      {'H', 'D', 'A', 10714000, 0x02, 10714000}, {'h', 'u', 'b', 11778000, 0x0B, 10928000},
      {'V', 'U', 'A', 11000000, 0x00, 11000000},  // below the high band: "U" is ignored
      {'V', 'U', 'A', 11550000, 0x01, 10700000}, {'X', '\0', 'C', 1, 0x00, 1},
  };
  // Letters are read regardless of case, and U takes effect only from 11550000 kHz. It then lowers
  // the frequency by the 850000 kHz between the two oscillators: 11778000 becomes 10928000, and
  // 10928000 - 9750000 gives the same 1178000 kHz as 11778000 - 10600000. Unknown letters set no
  // bits.
  for (const auto& f : flags) {
    int64_t freq = f.freq;
    EXPECT_EQ(EncodeLnbFlags(f.pol, f.band, f.diseqc, freq), f.flags) << f.pol << f.band;
    EXPECT_EQ(freq, f.freqAfter);
  }
  EXPECT_EQ(LnbText(0x03), "H/U");
  EXPECT_EQ(LnbText(0x00), "V/D");
  EXPECT_EQ(DiseqcLetter(0x08), 'B');
}

TEST_F(Transponders, ParsesTheExampleLinesAndTheFrequencyCases) {
  // The hex shows the record's layout: intermediate frequency, two 16-bit fields, two single
  // bytes, FEC 2 and flags 0x02. Semicolons with quoted fields parse alike.
  EXPECT_EQ(Hex(ParseTransponderLine(kExampleLine, ' ', false)),
            "39 75 79 00 00 01 00 02 0A 1B 02 02");
  EXPECT_EQ(ParseTransponderLine("01,10714000,00001,00002,0A,1B,3/4,H/D,A", ',', false),
            kExampleRecord);
  EXPECT_EQ(ParseTransponderLine("1;10714000;\"1\";2;0A;1B;\"3/4\";\"H/D\";A", ';', false),
            kExampleRecord);
  // With the Pioneer swap "1B" is stored as 0x19.
  EXPECT_EQ(static_cast<uint8_t>(ParseTransponderLine(kExampleLine, ' ', true)[9]), 0x19);

  // 11000000 with U stays in the low band, at 1250000 kHz above 9750000. At 11778000, U gives the
  // high band with 1178000 kHz and D the low band with 2028000 kHz. Missing fields read as empty,
  // so the FEC falls back to code 2.
  struct Case {
    const char* line;
    std::string record;
  } cases[] = {
      {"01  11000000  00000  00000  00  00  1/2  V/U A",
       TransponderRecordBytes(1250000000, 0, 0, 0, 0, 0, 0x00)},
      {"01  11778000  00000  00000  00  00  1/2  V/U A",
       TransponderRecordBytes(1178000000, 0, 0, 0, 0, 0, 0x01)},
      {"01  11778000  00000  00000  00  00  1/2  V/D A",
       TransponderRecordBytes(2028000000, 0, 0, 0, 0, 0, 0x00)},
      {"01  11778000  00000  00000  00  00  4/5  h/u b",
       TransponderRecordBytes(1178000000, 0, 0, 0, 0, 3, 0x0B)},
      // Below the low oscillator the intermediate frequency is negative and written as 0.
      {"01  09000000  00007  00000  00  00  1/2  V/D A",
       TransponderRecordBytes(0, 7, 0, 0, 0, 0, 0x00)},
      // Short lines read the missing fields as empty.
      {"01  10714000", TransponderRecordBytes(964000000, 0, 0, 0, 0, 2, 0x00)},
      {"01,10714000,1", TransponderRecordBytes(964000000, 1, 0, 0, 0, 2, 0x00)},
  };
  for (const auto& c : cases) {
    const char sep = std::string(c.line).find(',') != std::string::npos ? ',' : ' ';
    bool outOfRange = true;
    EXPECT_EQ(Hex(ParseTransponderLine(c.line, sep, false, &outOfRange)), Hex(c.record)) << c.line;
    EXPECT_FALSE(outOfRange);
  }

  // An intermediate frequency outside the signed 32-bit range gives an unused record.
  for (const char* line : {"01  11897484  00001  00002  0A  1B  3/4  H/D A",
                           "01  12747484  00001  00002  0A  1B  3/4  H/U A",
                           "01  07602516  00001  00002  0A  1B  3/4  H/D A",
                           "1,-99999999999999999999,1,2,0A,1B,3/4,H/D,A",
                           "1,99999999999999999999,1,2,0A,1B,3/4,H/U,A"}) {
    const char sep = std::string(line).find(',') != std::string::npos ? ',' : ' ';
    bool outOfRange = false;
    EXPECT_EQ(ParseTransponderLine(line, sep, false, &outOfRange), std::string(12, '\0')) << line;
    EXPECT_TRUE(outOfRange) << line;
  }
  // The edges that still fit.
  EXPECT_EQ(Hex(ParseTransponderLine("01  11897483", ' ', false).substr(0, 4)), "7F FF FD 78");
  EXPECT_EQ(Hex(ParseTransponderLine("01  12747483  00001  00002  0A  1B  3/4  H/U A", ' ', false)),
            "7F FF FD 78 00 01 00 02 0A 1B 02 03");
}

TEST_F(Transponders, ExportNumbersFillsAndLeavesOutTrailingUnusedEntries) {
  // 300 records give 300 lines, numbered modulo 256 so that record 256 shows 00.
  auto lines = Lines(Export(ManyTransponders(300)));
  ASSERT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines[255].substr(0, 2), "00");
  EXPECT_EQ(lines[256].substr(0, 2), "01");
  const auto statuses = ui.statuses();
  EXPECT_EQ(statuses[1].first, "Converting TPT...");

  form.lists.tptMax.text = "254";
  lines = Lines(Export(ManyTransponders(170)));
  ASSERT_EQ(lines.size(), 254u);
  EXPECT_EQ(lines[170].substr(0, 2), "AB");
  EXPECT_EQ(lines[253].substr(0, 2), "FE");
  EXPECT_EQ(lines[253], TransponderFillingLine(254));
  lines = Lines(Export(ManyTransponders(2), "tpt.csv"));
  EXPECT_EQ(lines[1].substr(0, 12), "02,11551000,");
  EXPECT_EQ(lines[2], TransponderFillingLine(3));

  // The viewers' maximum 0 leaves out trailing unused entries (fixed-column layout only).
  buffers.buffer = ManyTransponders(30) + std::string(50 * 12, '\0');
  FormatTransponderLines(lc, 0, false);
  EXPECT_EQ(buffers.lines.size(), 30u);
  FormatTransponderLines(lc, 0, true);
  EXPECT_EQ(buffers.lines.size(), 80u);
  // A list of only zero records still gives all 5 lines, and an empty buffer gives none.
  buffers.buffer = std::string(5 * 12, '\0');
  FormatTransponderLines(lc, 0, false);
  EXPECT_EQ(buffers.lines.size(), 5u);
  buffers.buffer.clear();
  FormatTransponderLines(lc, 0, false);
  EXPECT_TRUE(buffers.lines.empty());
}

TEST_F(Transponders, ExportFromMemoryNeedsATptBlock) {
  // The erased image has no TPT block, so export and import from memory both fail with the same
  // message.
  testing::ImageApp img(testing::ErasedImage());
  EXPECT_FALSE(ExportTransponderList(img.lc, kMemoryName, dir.file("t.txt")));
  EXPECT_EQ(img.ui.texts().back(), "Current File is missing a TPT block.");
  EXPECT_FALSE(ImportTransponderList(img.lc, kMemoryName, dir.file("t.txt")));
  EXPECT_EQ(img.ui.texts().back(), "Current File is missing a TPT block.");
}

TEST_F(Transponders, ImportKeepsTheMinimumLengthAndTheMaximum) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += std::string(kExampleLine) + "\r\n";
  // An import never yields fewer than 170 records (2040 bytes), so 20 lines give 20 records
  // followed by 150 zero ones.
  std::string out = Import(text);
  ASSERT_EQ(out.size(), 2040u);
  EXPECT_EQ(out.substr(19 * 12, 12), kExampleRecord);
  EXPECT_EQ(out.substr(240), std::string(2040 - 240, '\0'));

  // Maximum 254 pads to 254 records. Maximum 10 asks whether to drop the extra entries, and the
  // result still has the 170-record minimum.
  form.lists.tptMax.text = "254";
  out = Import(text);
  ASSERT_EQ(out.size(), 254u * 12);
  EXPECT_EQ(out.substr(20 * 12), std::string(234 * 12, '\0'));

  form.lists.tptMax.text = "10";
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(Import(text).size(), 2040u);
  EXPECT_EQ(
      ui.texts().back(),
      "Current block has  20 entries, but the maximum is set to  10\r\nIgnore extra entries ?");

  form.lists.tptMax.text = "No Change";
  TransponderImportReport report;
  // The second and fourth lines are out of range: 13000000 on the high band gives 2400000000 Hz,
  // and 99999999 on the low band gives 90249999000 Hz. Each becomes a zero record, and the report
  // counts 2 with the first at entry 2.
  out = Import(std::string(kExampleLine) + "\r\n01  13000000  1  1  00  00  1/2  V/U A\r\n" +
                   kExampleLine + "\r\n01  99999999\r\n",
               &report);
  EXPECT_EQ(out.substr(0, 48),
            kExampleRecord + std::string(12, '\0') + kExampleRecord + std::string(12, '\0'));
  EXPECT_EQ(report.outOfRangeEntries, 2);
  EXPECT_EQ(report.firstOutOfRangeEntry, 2);
}

TEST_F(Transponders, RoundTripsInBothLayoutsWithAndWithoutTheSwap) {
  // Records survive when their intermediate frequency is a whole number of kHz below 2^31, the
  // high-band bit is set only from 11,550,000 kHz, the FEC code is 0 to 5 and only bits 0, 1
  // and 3 of the flags are used.
  const std::string list = ManyTransponders(254);
  // Export and import apply the Pioneer swap alike, so each layout round-trips with the swap off
  // and on.
  for (bool swap : {false, true}) {
    form.lists.pioneerSwap = swap;
    EXPECT_EQ(Import(Export(list)), list) << swap;
    EXPECT_EQ(Import(Export(list, "tpt.csv")), list) << swap;
  }
  // A list shorter than 170 records comes back padded with zero records.
  EXPECT_EQ(Import(Export(ManyTransponders(3))), ManyTransponders(3) + std::string(2004, '\0'));
}

TEST_F(Transponders, TextWithAnyLineEndImportsAlike) {
  for (const char* name : {"tpt.txt", "tpt.csv"}) {
    const std::string crlf = Export(ManyTransponders(200), name);
    const std::string list = Import(crlf);
    ASSERT_EQ(list, ManyTransponders(200));
    // The exported text is split into lines and joined again with LF alone or CR alone; each must
    // import to the same list.
    for (const char* end : {"\n", "\r"}) {
      std::string text;
      for (const auto& line : Lines(crlf)) text += line + end;
      EXPECT_EQ(Import(text), list) << name << Hex(end);
    }
  }
}

// The sample image already holds a TPT in block 1, and a second one with 200 records is added as
// block 6. Importing 5 records into memory rewrites both blocks to the 170-record minimum, after
// which the maximum box shows 170.
TEST_F(Transponders, ImportIntoMemoryWritesEveryTptBlock) {
  std::string image = samples::MakeSampleImage({});
  PutDataBlock(image, ReceiverFamily::Philips, 6, "TPT", ManyTransponders(200));
  testing::ImageApp mem(image);
  mem.form.lists.tptMax.text = "No Change";
  WriteFile(dir.file("in.txt"), Export(ManyTransponders(5)));
  ASSERT_TRUE(ImportTransponderList(mem.lc, kMemoryName, dir.file("in.txt")));
  // The block table is rebuilt so that the lengths checked below are read from the image as
  // written.
  mem.app.Rescan();
  for (int k : {1, 6}) {
    EXPECT_EQ(mem.doc.blocks[k].length, 2040);
    EXPECT_EQ(mem.doc.data.Read(mem.doc.blocks[k].start, 60), ManyTransponders(5));
  }
  EXPECT_EQ(mem.form.lists.tptMax.text, "170");
}

}  // namespace
}  // namespace tolvarin
