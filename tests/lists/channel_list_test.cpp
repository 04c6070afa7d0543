/*
 * Tests the conversion between channel-list records of 30 bytes and text lines, in a fixed-column
 * layout and a separated layout. The Channels fixture adds the test application's `lc`, `ui` and
 * `form` to a temporary folder. Its Export and Import helpers write a source file, convert it and
 * return what was written. Each question the conversion asks takes the next answer queued with
 * `ui.queueAnswer`, so the answers are queued in the order the questions come. The tests cover
 * formatting and parsing single lines, the maximum entry count, oversized input, write errors,
 * round trips and the TCS blocks of an image held in memory.
 */
#include "lists/channel_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/file_io.h"
#include "list_fixtures.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

using samples::ChannelRecordBytes;
using samples::PutDataBlock;
using testing::Hex;
using testing::Lines;
using testing::ReadFile;
using testing::WriteFile;

// Its field values are those in the two example lines below, so the same record is expected from
// formatting and from parsing.
const std::string kNewsOne =
    ChannelRecordBytes("NEWS ONE", 0x00, 0x01, 28106, 101, 102, 65535, 65535, 101);

// Builds n records whose fields change with the index, so that a misplaced or reordered record
// shows up in comparisons. For example, i = 0 gives "CH 0", 0, 1, 0, 100, 0, 0xFFFF, 1234, 0. The
// `% 3` and `% 200` keep the byte fields in range, and `i * 7` wraps at 16 bits for large i.
std::string ManyChannels(int n) {
  std::string list;
  for (int i = 0; i < n; ++i)
    list += ChannelRecordBytes("CH " + std::to_string(i), static_cast<uint8_t>(i % 3),
                               static_cast<uint8_t>(1 + i % 200), static_cast<uint16_t>(i),
                               static_cast<uint16_t>(100 + i), 0, 0xFFFF, 1234,
                               static_cast<uint16_t>(i * 7));
  return list;
}

struct Channels : ::testing::Test, testing::TestApp {
  testing::TempDir dir;
  // The destination's extension picks the layout, as the ".CSV" and ".csv" calls show. A failed
  // export is marked by EXPECT_TRUE, but whatever text the file holds is still returned.
  std::string Export(const std::string& list, const std::string& name = "tcs.txt") {
    WriteFile(dir.file("TCS"), list);
    EXPECT_TRUE(ExportChannelList(lc, dir.file("TCS"), dir.file(name)));
    return ReadFile(dir.file(name));
  }
  // "out" is removed first, so each import writes a file that did not exist before and never shows
  // an earlier call's output.
  std::string Import(const std::string& text, const std::string& name = "in.txt") {
    WriteFile(dir.file(name), text);
    std::remove(dir.file("out").c_str());
    EXPECT_TRUE(ImportChannelList(lc, dir.file("out"), dir.file(name)));
    return ReadFile(dir.file("out"));
  }
};

TEST_F(Channels, FormatsTheExampleRecordInBothLayouts) {
  EXPECT_EQ(FormatChannelLine(1, kNewsOne, false, false),
            " 001 NEWS ONE         00 01 28106 00101 00102 65535 65535 00101");
  EXPECT_EQ(FormatChannelLine(1, kNewsOne, true, false),
            "001,NEWS ONE,00,01,28106,00101,00102,65535,65535,00101");
  // The number field is three digits behind a blank up to 999. From 1000 on it drops the blank,
  // and from 10000 on it pushes the rest of the line one column right.
  EXPECT_EQ(FormatChannelLine(999, kNewsOne, false, false).substr(0, 5), " 999 ");
  EXPECT_EQ(FormatChannelLine(1000, kNewsOne, false, false).substr(0, 13), "1000 NEWS ONE");
  EXPECT_EQ(FormatChannelLine(10000, kNewsOne, false, false).substr(0, 14), "10000 NEWS ONE");
  EXPECT_EQ(ChannelFillingLine(5),
            " 005                  00 FF 00000 65535 65535 65535 65535 65535");
  EXPECT_EQ(ChannelFillingLine(1000).substr(0, 5), "1000 ");
  EXPECT_EQ(ChannelFillingLine(5).size(), FormatChannelLine(5, kNewsOne, false, false).size());
  // On both sides of the four-digit numbers a filling line keeps the columns and reads back as
  // an unused record.
  for (int64_t i : {1, 999, 1000, 2182}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ChannelFillingLine(i).size(), FormatChannelLine(i, kNewsOne, false, false).size());
    EXPECT_EQ(ParseChannelLine(ChannelFillingLine(i), ' ', false), UnusedChannelRecord());
  }

  // A 16-character name fills the whole name field, and one blank still follows it.
  const std::string full = ChannelRecordBytes("ABCDEFGHIJKLMNOP", 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(FormatChannelLine(1, full, false, false).substr(5, 17), "ABCDEFGHIJKLMNOP ");
  // A comma in a name becomes '.' only in the separated layout, where it would otherwise split the
  // field.
  const std::string comma = ChannelRecordBytes("A,B", 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(FormatChannelLine(1, comma, true, false).substr(0, 8), "001,A.B,");
  EXPECT_EQ(FormatChannelLine(1, comma, false, false).substr(5, 4), "A,B ");

  // The literal is split because "\x09B" would read as a single hex escape.
  const std::string dirty = ChannelRecordBytes(
      "A\x09"
      "B\x80"
      "C",
      0, 0, 0, 0, 0, 0, 0, 0);
  // With cleaning on, the tab and the 0x80 byte are dropped, and the name is padded to its 16
  // columns from "ABC".
  EXPECT_EQ(FormatChannelLine(1, dirty, false, true).substr(5, 17), "ABC              ");
  EXPECT_EQ(FormatChannelLine(1, dirty, true, true).substr(0, 8), "001,ABC,");
}

TEST_F(Channels, ParsesTheExampleLinesAndShortOrOddFields) {
  EXPECT_EQ(ParseChannelLine(" 001 NEWS ONE         00 01 28106 00101 00102 65535 65535 00101", ' ',
                             false),
            kNewsOne);
  EXPECT_EQ(ParseChannelLine("001,NEWS ONE,00,01,28106,00101,00102,65535,65535,00101", ',', false),
            kNewsOne);
  // Use "1G" is 0x01, TP "1FF" clamps to 0xFF, SID "abc" is 0; quotes go, the name is cut to 16.
  EXPECT_EQ(ParseChannelLine("1, \"SPORT 1\" ,1G,1FF,abc,1,2,3,4,5", ',', false),
            ChannelRecordBytes("SPORT 1", 0x01, 0xFF, 0, 1, 2, 3, 4, 5));
  // The 17-character name is cut to 16, and 70000 wraps to 70000 - 65536 = 4464. The test also
  // expects -5 to give 0 and "2.5" to give 3.
  EXPECT_EQ(ParseChannelLine("1;ABCDEFGHIJKLMNOPQ;00;01;70000;-5;2.5;0;0;0", ';', false),
            ChannelRecordBytes("ABCDEFGHIJKLMNOP", 0, 1, 70000 % 65536, 0, 3, 0, 0, 0));
  // A fixed-column line of 30 characters has no VPID to PCR.
  EXPECT_EQ(ParseChannelLine(std::string(" 001 ") + " Lead  blank    " + " 02 03 12", ' ', false),
            ChannelRecordBytes(" Lead  blank", 2, 3, 12, 0, 0, 0, 0, 0));
  // Too few separated fields read as empty: the fixed-column filling line of a CSV file.
  EXPECT_EQ(ParseChannelLine(ChannelFillingLine(7), ',', false), std::string(30, '\0'));
  // Numbers far outside 32 bits do not overflow.
  EXPECT_EQ(
      ParseChannelLine("1,X,FFFFFFFFFFFFFFFFFFFF,0,99999999999999999999999,-99999999999999999,"
                       "4294967297,0,0,0",
                       ',', false),
      ChannelRecordBytes("X", 0xFF, 0, 0xFFFF, 0, 1, 0, 0, 0));
  // Cleaning applies to the fixed-column layout only.
  EXPECT_EQ(ParseChannelLine(" 001 A\x01"
                             "B",
                             ' ', true)
                .substr(0, 3),
            std::string("AB\0", 3));
  // With the comma separator the cleaning flag has no effect, and the control byte stays.
  EXPECT_EQ(ParseChannelLine("1,A\x01"
                             "B",
                             ',', true)
                .substr(0, 3),
            "A\x01"
            "B");
}

TEST_F(Channels, ExportFromAFileReportsItsStepsAndHonoursTheMaximum) {
  // 1500 whole records plus 5 stray bytes, which must not produce a 1501st line.
  const std::string list = ManyChannels(1500) + "extra";  // a partial record is ignored
  std::string text = Export(list);
  EXPECT_EQ(Lines(text).size(), 1500u);
  // Every line, the last included, ends in CR LF.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The status messages come in a fixed order: loading the source, converting, then writing the
  // destination.
  const auto statuses = ui.statuses();
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], std::make_pair(std::string("Loading"), dir.file("TCS")));
  EXPECT_EQ(statuses[1], std::make_pair(std::string("Converting TCS..."), std::string()));
  EXPECT_EQ(statuses[2], std::make_pair(std::string("Writing"), dir.file("tcs.txt")));
  // Zero means every busy indication started during the export was ended.
  EXPECT_EQ(ui.busyDepth(), 0);

  // A maximum above the record count pads the export with filling lines. Line index 1500 is entry
  // 1501, whose four-digit number has no leading blank.
  form.lists.tcsMax.text = "2000";
  // tcs.txt exists from the first export, so the overwrite question comes first.
  ui.queueAnswer(Answer::Yes);  // overwrite
  auto lines = Lines(Export(list));
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines[1500], "1501                  00 FF 00000 65535 65535 65535 65535 65535");

  // A CSV export gets fixed-column filling lines after the separated ones.
  lines = Lines(Export(ManyChannels(3), "tcs.CSV"));
  // The uppercase ".CSV" still selects the separated layout, and the padding to the maximum of
  // 2000 still applies.
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines[0].substr(0, 9), "001,CH 0,");
  // Index 3 is entry 4, the first padding line, and it uses the fixed columns even in the
  // separated file.
  EXPECT_EQ(lines[3], ChannelFillingLine(4));

  // A maximum below the 1500 records asks a second question after the overwrite. Yes cuts the
  // output to 1000 lines; No keeps all 1500.
  form.lists.tcsMax.text = "1000";
  ui.queueAnswer(Answer::Yes);  // overwrite
  ui.queueAnswer(Answer::Yes);  // ignore extra entries
  EXPECT_EQ(Lines(Export(list)).size(), 1000u);
  ui.queueAnswer(Answer::Yes);
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(Lines(Export(list)).size(), 1500u);

  // "No Change" sets no maximum. An empty source then gives empty text, with only the overwrite
  // question asked.
  form.lists.tcsMax.text = "No Change";
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(Export(""), "");
}

TEST_F(Channels, ExportFromMemoryTakesTheFirstTcsBlockOrSaysItIsMissing) {
  // An erased image has no TCS block, so nothing is converted and no output file appears.
  testing::ImageApp img(testing::ErasedImage());
  ASSERT_FALSE(ExportChannelList(img.lc, kMemoryName, dir.file("m.txt")));
  EXPECT_EQ(img.ui.shown().back().text, "Current File is missing a TCS block.");
  EXPECT_EQ(img.ui.shown().back().icon, Icon::Critical);
  EXPECT_FALSE(FileExists(dir.file("m.txt")));

  std::string image = testing::ErasedImage();
  // Two TCS blocks of 40 and 2 records. The message below counts 40, so the export reads the block
  // at index 2.
  PutDataBlock(image, ReceiverFamily::Philips, 2, "TCS", ManyChannels(40));
  PutDataBlock(image, ReceiverFamily::Philips, 5, "TCS", ManyChannels(2));
  testing::ImageApp mem(image);
  // m.txt does not exist yet, so the single queued Yes answers the maximum question.
  mem.form.lists.tcsMax.text = "30";  // asks, as a file export does
  mem.ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(ExportChannelList(mem.lc, kMemoryName, dir.file("m.txt")));
  EXPECT_EQ(
      mem.ui.texts().back(),
      "Current block has  40 entries, but the maximum is set to  30\r\nIgnore extra entries ?");
  const auto lines = Lines(ReadFile(dir.file("m.txt")));
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], FormatChannelLine(1, ManyChannels(1), false, false));
  // Exporting reads the image without marking it changed.
  EXPECT_FALSE(mem.doc.dataChanged);
}

TEST_F(Channels, OversizedSourceAsksAndKeepsTheOldDestinationWhenRefused) {
  // 40000 records of 30 bytes each make 1,200,000 bytes.
  const std::string big = ManyChannels(40000);  // 1.2 MB: more records than 16 bits can count
  WriteFile(dir.file("TCS"), big);
  WriteFile(dir.file("tcs.txt"), "old text");
  ui.queueAnswer(Answer::Yes);  // overwrite
  // The overwrite question comes before the size question. Refusing the size question ends the
  // export with false and keeps the destination's old text.
  ui.queueAnswer(Answer::No);   // load anyway?
  EXPECT_FALSE(ExportChannelList(lc, dir.file("TCS"), dir.file("tcs.txt")));
  EXPECT_EQ(ui.texts().back(), "File is bigger then 64Kb, load anyway ?");
  EXPECT_EQ(ui.shown().back().icon, Icon::None);
  EXPECT_EQ(ui.shown().back().buttons, Buttons::YesNo);
  EXPECT_EQ(ReadFile(dir.file("tcs.txt")), "old text");

  // Both questions answered Yes convert all 40000 records.
  ui.queueAnswer(Answer::Yes);
  ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(ExportChannelList(lc, dir.file("TCS"), dir.file("tcs.txt")));
  const auto lines = Lines(ReadFile(dir.file("tcs.txt")));
  ASSERT_EQ(lines.size(), 40000u);
  // Index 9999 is entry 10000, the first with a five-digit number.
  EXPECT_EQ(lines[9999].substr(0, 11), "10000 CH 99");

  // And back: 40,000 lines give 40,000 records. From entry 10000 on the wider number shifts the
  // columns, so only the first 9,999 come back unchanged.
  ASSERT_TRUE(ImportChannelList(lc, dir.file("TCS2"), dir.file("tcs.txt")));
  const std::string back = ReadFile(dir.file("TCS2"));
  EXPECT_EQ(back.size(), big.size());
  // The first 9999 records are 9999 * 30 bytes.
  EXPECT_EQ(back.substr(0, 9999 * 30), big.substr(0, 9999 * 30));

  // With no data file scanned a 30,000-byte file is not oversized.
  ui.clear();
  // 1000 records make 30,000 bytes, which stays below the size question's limit.
  WriteFile(dir.file("TCS"), ManyChannels(1000));
  ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(ExportChannelList(lc, dir.file("TCS"), dir.file("tcs.txt")));
  EXPECT_EQ(ui.texts().size(), 1u);  // only the overwrite question
}

TEST_F(Channels, AWriteErrorIsReportedAndLeavesTheDestinationAsItWas) {
  WriteFile(dir.file("TCS"), ManyChannels(3));
  // The destination is an existing directory, so opening it for writing fails with EISDIR.
  const std::string target = dir.file("folder");
  std::filesystem::create_directory(target);
  ui.queueAnswer(Answer::Yes);
  EXPECT_FALSE(ExportChannelList(lc, dir.file("TCS"), target));
  // The system's reason follows on a line of its own, as for every file the program writes.
  const std::string said = "Error Writing the file " + target + " !\r\n" + std::strerror(EISDIR);
  EXPECT_EQ(ui.shown().back().text, said);
  EXPECT_EQ(ui.shown().back().icon, Icon::Critical);
  // The failed write leaves the directory in place, and the busy indication is still balanced.
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(ui.busyDepth(), 0);

  // Importing into the same directory path fails the same way and gives the same message.
  WriteFile(dir.file("in.txt"), ChannelFillingLine(1));
  ui.queueAnswer(Answer::Yes);
  EXPECT_FALSE(ImportChannelList(lc, target, dir.file("in.txt")));
  EXPECT_EQ(ui.shown().back().text, said);
}

TEST_F(Channels, RoundTripsInBothLayouts) {
  // Names without trailing blanks and nothing but 0x00 after their end survive; commas only in
  // the fixed-column layout.
  std::string list = ManyChannels(300);
  // This name has a comma, so it survives only the fixed-column round trip and is left out of the
  // separated list.
  list += ChannelRecordBytes("Cine, Club", 1, 2, 3, 4, 5, 6, 7, 8);
  // Bytes above 0x7F in names are kept unchanged by both conversions.
  list += ChannelRecordBytes("\xC4rger \xE9t\xE9", 0xFF, 0, 65535, 0, 1, 2, 3, 4);
  // An empty name with all-0xFF fields must not read back as a filling line.
  list += ChannelRecordBytes("", 0, 0xFF, 0, 65535, 65535, 65535, 65535, 65535);
  list += ChannelRecordBytes("0123456789ABCDEF", 0x7F, 0x80, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(Import(Export(list)), list);

  std::string csvList = ManyChannels(300);
  csvList += ChannelRecordBytes("\xC4rger \xE9t\xE9", 0xFF, 0, 65535, 0, 1, 2, 3, 4);
  EXPECT_EQ(Import(Export(csvList, "tcs.csv"), "in.csv"), csvList);

  // With a maximum, filling lines come back as unused records.
  form.lists.tcsMax.text = "310";
  // Overwrites the tcs.txt left by the first round trip.
  ui.queueAnswer(Answer::Yes);
  const std::string text = Export(list);
  std::string expected = list;
  // The list has 300 + 4 = 304 records, so a maximum of 310 adds 6 unused records, at indexes 304
  // to 309.
  for (int i = 304; i < 310; ++i) expected += UnusedChannelRecord();
  EXPECT_EQ(Import(text), expected);
  // An unused record has a name of 16 zero bytes, a 00 byte and an FF byte, a zero field, then 10
  // bytes of FF. This matches the filling line's "00 FF 00000 65535 ...".
  EXPECT_EQ(Hex(UnusedChannelRecord()),
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 00 00 FF FF FF FF FF FF FF FF "
            "FF FF");
}

TEST_F(Channels, TextWithAnyLineEndImportsAlike) {
  const std::string crlf = Export(ManyChannels(30));
  const std::string csv = Export(ManyChannels(30), "tcs.csv");
  // Rewrites each line with the given ending, so one text can be tried with every ending.
  auto withEnds = [](std::string text, const char* end) {
    std::string out;
    for (const auto& line : Lines(text)) out += line + end;
    return out;
  };
  // Comparing in Hex makes a failure readable, and the ending tried is added to the failure
  // message.
  for (const std::string& text : {crlf, csv})
    for (const char* end : {"\r\n", "\n", "\r"})
      EXPECT_EQ(Hex(Import(withEnds(text, end))), Hex(ManyChannels(30))) << Hex(end);
}

TEST_F(Channels, ImportAppliesTheMaximumToTheNonBlankLines) {
  std::string text;
  // Each entry line is followed by a blank line: 1040 lines, but only 520 entries count toward the
  // maximum.
  for (int i = 1; i <= 520; ++i) text += FormatChannelLine(i, kNewsOne, false, false) + "\r\n\r\n";
  form.lists.tcsMax.text = "500";
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(Import(text).size(), 500u * 30);
  EXPECT_EQ(
      ui.texts().back(),
      "Current block has  520 entries, but the maximum is set to  500\r\nIgnore extra entries ?");
  // No keeps all 520 records.
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(Import(text).size(), 520u * 30);

  // A maximum above the entry count asks nothing and pads the output with unused records.
  form.lists.tcsMax.text = "600";
  const std::string out = Import(text);
  ASSERT_EQ(out.size(), 600u * 30);
  EXPECT_EQ(out.substr(520 * 30, 30), UnusedChannelRecord());
  EXPECT_EQ(out.substr(599 * 30), UnusedChannelRecord());
  // The output for a maximum of 521 is the first 521 records of the output for 600.
  form.lists.tcsMax.text = "521";  // room for exactly one unused record
  EXPECT_EQ(Import(text), out.substr(0, 521 * 30));

  // Zero as the maximum, with the cut accepted, writes an empty file.
  form.lists.tcsMax.text = "0";
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(Import(text), "");

  form.lists.tcsMax.text = "No Change";
  ui.clear();
  // Each entry takes 63 characters plus "\r\n\r\n", 67 in all, so 10 * 67 characters hold exactly
  // the first 10 entries.
  EXPECT_EQ(Import(text.substr(0, 10 * 67)).size(), 10u * 30);
  const auto statuses = ui.statuses();
  // An import reports loading and converting as one step, then writing.
  EXPECT_EQ(statuses.front(),
            std::make_pair(std::string("Loading and converting"), dir.file("in.txt")));
  EXPECT_EQ(statuses.back(), std::make_pair(std::string("Writing"), dir.file("out")));
}

TEST_F(Channels, ImportIntoMemoryWritesEveryTcsBlockAndItsHeader) {
  for (ReceiverFamily family : {ReceiverFamily::Philips, ReceiverFamily::Strong}) {
    samples::SampleOptions o;
    o.family = family;
    o.channels = 50;
    std::string image = samples::MakeSampleImage(o);
    // A second TCS block at index 5, holding 80 records, beside the sample's first block of 50.
    PutDataBlock(image, family, 5, "TCS", ManyChannels(80));
    testing::ImageApp mem(image);
    mem.form.lists.tcsMax.text = "No Change";
    const BlockEntry first = mem.doc.blocks[0];
    // The name differs for each family, so each export writes a new file and asks no overwrite
    // question.
    const std::string name = "f" + std::to_string(static_cast<int>(family)) + ".txt";
    WriteFile(dir.file("in.txt"), Export(ManyChannels(20), name));
    ASSERT_TRUE(ImportChannelList(mem.lc, kMemoryName, dir.file("in.txt")));
    EXPECT_TRUE(mem.doc.dataChanged);
    const std::string bytes(mem.doc.data.bytes());
    // The list, 32 zero bytes, then the rest of the old range filled with 0xFF.
    EXPECT_EQ(bytes.substr(first.start, 600), ManyChannels(20));
    EXPECT_EQ(bytes.substr(first.start + 600, 32), std::string(32, '\0'));
    EXPECT_EQ(bytes.substr(first.start + 632, 1500 - 632), std::string(1500 - 632, '\xFF'));
    // After rescanning, both TCS blocks are 600 bytes long and hold the imported list. The maximum
    // field shows the new count of 20.
    mem.app.Rescan();
    EXPECT_EQ(mem.doc.blocks[0].length, 600);
    EXPECT_EQ(mem.doc.blocks[5].length, 600);
    EXPECT_EQ(mem.doc.data.Read(mem.doc.blocks[5].start, 600), ManyChannels(20));
    EXPECT_EQ(mem.form.lists.tcsMax.text, "20");
  }
}

TEST_F(Channels, ImportIntoMemoryOffersToCutAnOversizedListAndStaysInsideTheBlock) {
  samples::SampleOptions o;
  o.channels = 10;
  const std::string image = samples::MakeSampleImage(o);
  // 2183 records make 65490 bytes, more than block 0 can hold.
  WriteFile(dir.file("in.txt"), Export(ManyChannels(2183)));

  testing::ImageApp refused(image);
  // With no maximum set, the only question is whether to cut the list.
  refused.form.lists.tcsMax.text = "No Change";
  refused.ui.queueAnswer(Answer::No);
  EXPECT_FALSE(ImportChannelList(refused.lc, kMemoryName, dir.file("in.txt")));
  EXPECT_EQ(refused.ui.texts().back(), "Block is bigger then 64Kb, load only first 64Kb ?");
  // Refusing leaves every byte of the image as it was, and the data is not marked changed.
  EXPECT_EQ(refused.doc.data.bytes(), image);
  EXPECT_FALSE(refused.doc.dataChanged);

  testing::ImageApp cut(image);
  cut.form.lists.tcsMax.text = "No Change";
  cut.ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(ImportChannelList(cut.lc, kMemoryName, dir.file("in.txt")));
  // The list is cut to 65466 bytes, 2182 whole records and 6 bytes of the next. 0x44 + 65466 =
  // 0xFFFE.
  EXPECT_EQ(cut.doc.data.Read(0x44, 65466), ManyChannels(2183).substr(0, 65466));
  // The zero bytes after a full list stop at the block's end; block 1 is untouched.
  EXPECT_EQ(cut.doc.data.Read(0x44 + 65466, 2), std::string(2, '\0'));
  // The second 64 KB of the image is the same as before the import.
  EXPECT_EQ(cut.doc.data.Read(65536, 65536), std::string(image).substr(65536, 65536));
  cut.app.Rescan();
  EXPECT_EQ(cut.doc.blockList[0], "Block:0 TCS  ($00044-$0FFFE) $FFBA bytes (2182)");
  EXPECT_EQ(cut.doc.blockList[1].substr(0, 12), "Block:1 TPT ");
}

TEST_F(Channels, ImportStopsOnAMissingBlockOrTextFile) {
  testing::ImageApp img(testing::ErasedImage());
  WriteFile(dir.file("in.txt"), "x");
  EXPECT_FALSE(ImportChannelList(img.lc, kMemoryName, dir.file("in.txt")));
  EXPECT_EQ(img.ui.texts().back(), "Current File is missing a TCS block.");
  // A missing text file stops the import before any output file is made.
  EXPECT_FALSE(ImportChannelList(lc, dir.file("out"), dir.file("none.txt")));
  EXPECT_EQ(ui.texts().back(), "File : " + dir.file("none.txt") + " not found!");
  EXPECT_FALSE(FileExists(dir.file("out")));
}

}  // namespace
}  // namespace tolvarin
