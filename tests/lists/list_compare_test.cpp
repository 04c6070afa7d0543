// Comparing images and list files, and the list checks, on hand-made records and images.
#include <gtest/gtest.h>

#include "list_fixtures.h"
#include "lists/comparison.h"
#include "lists/list_check.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

using samples::ChannelRecordBytes;
using samples::MakeSampleImage;
using samples::TransponderRecordBytes;

// Exercises list and image comparison and the list checks on records and images built in the test.
// Small helpers build channel and transponder records, wrap raw bytes as list or image inputs for
// CompareFiles, and patch records into an image. Diff runs a comparison and returns its text;
// Check runs CheckImage and returns the formatted findings. Image inputs are scanned with
// ScanBlocks before comparing so their block table is filled. The sample images put the channel
// list at 0x44 and the transponder list at 0x10044 in 65536-byte blocks, and the tests patch bytes
// at those offsets.
std::string Ch(const std::string& name, uint8_t tp, uint16_t sid) {
  return ChannelRecordBytes(name, 0, tp, sid, 100, 101, 0xFFFF, 0xFFFF, 100);
}

// A transponder at a downlink frequency, the high band from 11,700,000 kHz as the receivers
// store it.
std::string Tp(uint32_t khz, uint8_t flags = 0, uint8_t fec = 2) {
  // Worked example: 11778000 is high band, so the stored value is (11778000 - 10600000) * 1000 =
  // 1178000000; 10778000 is low band, giving (10778000 - 9750000) * 1000 = 1028000000, in Hz. The
  // high-band bit is ORed into the flags so the record reads back at the same downlink frequency.
  const bool high = khz >= 11700000;
  const uint32_t ifFreq = (khz - (high ? 10600000 : 9750000)) * 1000;
  return TransponderRecordBytes(ifFreq, 1, 2, 0x0A, 0x1B, fec,
                                static_cast<uint8_t>(flags | (high ? kHighBand : 0)));
}

// A list input carries only its raw bytes; its kind is guessed by CompareFiles unless a type is
// passed.
CompareInput ListFile(const std::string& bytes, const std::string& path = "list.bin") {
  CompareInput in;
  in.path = path;
  in.list = bytes;
  return in;
}

// Image bytes go into the document, and ScanBlocks must run before comparing so the blocks are
// found; the scan's id output is dropped.
CompareInput ImageFile(const std::string& bytes, const std::string& path = "image.bin") {
  CompareInput in;
  in.path = path;
  in.image = true;
  in.doc.data.Assign(bytes);
  std::string ids;
  ScanBlocks(in.doc, MessageTable::English(), ids);
  return in;
}

// Both checks use EXPECT, so a failed comparison still returns its formatted text and the test
// goes on. The second check ties same() to the plain text: a comparison is the same exactly when
// it prints No differences.
std::string Diff(const CompareInput& a, const CompareInput& b, bool csv = false,
                 std::optional<ListType> type = std::nullopt) {
  Comparison c;
  std::string error;
  EXPECT_TRUE(CompareFiles(a, b, type, c, error)) << error;
  EXPECT_EQ(c.same(), FormatComparison(c, false) == "No differences.\n");
  return FormatComparison(c, csv);
}

void PutRecord(std::string& image, int64_t listStart, int size, int64_t number,
               const std::string& record) {
  // Records are numbered from 1: record 3 of a 30-byte list at 0x44 starts at 0x44 + 2 * 30 =
  // 0x80. Only record.size() bytes are overwritten, so the image keeps its length.
  image.replace(static_cast<size_t>(listStart + (number - 1) * size), record.size(), record);
}

TEST(ListDiff, ChannelsAddedRemovedAndChangedByPosition) {
  // List files are compared position by position: a has six records (180 bytes), b five (150).
  // Position 2 changes name and SID, position 3 is unused in b (removed), position 4 unused in a
  // (added), position 5 matches, and a's sixth record, unused filling, has no partner and is not
  // reported.
  const std::string unused = UnusedChannelRecord();
  const std::string a = Ch("One", 1, 100) + Ch("Two", 1, 200) + Ch("Three", 2, 300) + unused +
                        Ch("Same", 3, 4) + unused;  // filling the other list does not have
  const std::string b =
      Ch("One", 1, 100) + Ch("Two HD", 1, 201) + unused + Ch("Four", 2, 401) + Ch("Same", 3, 4);
  EXPECT_EQ(Diff(ListFile(a), ListFile(b)),
            "size: 180 -> 150\n"
            "channel 2 \"Two HD\" changed: name \"Two\" -> \"Two HD\"; sid 200 -> 201\n"
            "channel 3 \"Three\" removed\n"
            "channel 4 \"Four\" added\n");
  // The CSV form gives one row per changed field; removed and added rows carry the name in the old
  // or new column.
  EXPECT_EQ(Diff(ListFile(a), ListFile(b), true),
            "kind,record,field,old,new\n"
            "file,,size,180,150\n"
            "channel-changed,2,name,Two,Two HD\n"
            "channel-changed,2,sid,200,201\n"
            "channel-removed,3,name,Three,\n"
            "channel-added,4,name,,Four\n");
  EXPECT_EQ(Diff(ListFile(a), ListFile(a)), "No differences.\n");
  // The CSV header is printed even when nothing differs.
  EXPECT_EQ(Diff(ListFile(a), ListFile(a), true), "kind,record,field,old,new\n");
}

TEST(ListDiff, EachFieldShowsAsItReads) {
  std::string nameTail = Ch("Abc", 1, 5);
  // Byte 5 lies inside the 16-byte name field but after its zero terminator, so both names read
  // "Abc" and the difference shows only as the full 30-byte dump.
  nameTail[5] = 'x';  // after the name's end
  const struct {
    ListType type;
    std::string a, b, expected;
  } cases[] = {
      {ListType::Transponders, Tp(11778000, kHorizontal), Tp(11778000),
       "transponder 1 11778000 kHz V/U changed: lnb H/U -> V/U"},
      // The band bit moves the frequency by the step between the oscillators.
      {ListType::Transponders, TransponderRecordBytes(1028000000, 1, 2, 0x0A, 0x1B, 2, 0),
       TransponderRecordBytes(1028000000, 1, 2, 0x0A, 0x1B, 2, kHighBand),
       "transponder 1 11628000 kHz V/U changed: frequency 10778000 -> 11628000; lnb V/D -> V/U"},
      {ListType::Transponders, Tp(10778000, 0, 6), Tp(10778000, 0, 7),
       "transponder 1 10778000 kHz V/D changed: fec 0/0 (06) -> 0/0 (07)"},
      {ListType::Transponders, Tp(10778000), Tp(10778000, kDiseqcB | 0x04),
       "transponder 1 10778000 kHz V/D changed: diseqc A -> B; flags 00 -> 04"},
      {ListType::Channels, Ch("Caf\xE9", 1, 5), Ch("Caf\xE9\x07", 2, 5),
       "channel 1 \"Café\\x07\" changed: name \"Café\" -> \"Café\\x07\"; tp 1 -> 2"},
      {ListType::Channels, Ch("Abc", 1, 5), nameTail,
       "channel 1 \"Abc\" changed: bytes 41 62 63 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 "
       "00 05 00 64 00 65 FF FF FF FF 00 64 -> 41 62 63 00 00 78 00 00 00 00 00 00 00 00 00 00 00 "
       "01 00 05 00 64 00 65 FF FF FF FF 00 64"},
  };
  // Each case names its list type, so the kind is not guessed. The second case shows the band bit:
  // 1028000000 Hz reads as 1028000 + 9750000 = 10778000 kHz without it and 1028000 + 10600000 =
  // 11628000 kHz with it.
  for (const auto& c : cases)
    EXPECT_EQ(Diff(ListFile(c.a), ListFile(c.b), false, c.type), c.expected + "\n");
}

TEST(ListDiff, KindOfAListFile) {
  // Ten records of each kind: 300 channel bytes and 120 transponder bytes.
  std::string channels, transponders;
  for (int i = 1; i <= 10; ++i) {
    channels += Ch("Channel " + std::to_string(i), 1, static_cast<uint16_t>(i));
    transponders += Tp(10700000 + 10000 * i);
  }
  const struct {
    std::string bytes;
    std::optional<ListType> expected;
  } cases[] = {
      {Ch("A", 1, 1), ListType::Channels},                    // 30 bytes
      {Tp(10778000) + Tp(10800000), ListType::Transponders},  // 24 bytes
      {channels, ListType::Channels},                         // 300 bytes fit both sizes
      {transponders.substr(0, 120), ListType::Transponders},
      {UnusedChannelRecord() + UnusedChannelRecord(), std::nullopt},
      {"", std::nullopt},
      {"1234567", std::nullopt},
  };
  // Channel records are 30 bytes and transponder records 12, so a length divisible by both, such
  // as 300 or 120, could be either; the cases pin how those are read. An all-unused list, an empty
  // one and a 7-byte one give no kind.
  for (const auto& c : cases) EXPECT_EQ(GuessListType(c.bytes), c.expected) << c.bytes.size();

  // Two list files that disagree name no kind; one that tells decides for both.
  Comparison out;
  std::string error;
  // 30 bytes can only be channels and 24 only transponders, so the guesses conflict and
  // CompareFiles fails with an error naming the options that settle the kind.
  EXPECT_FALSE(CompareFiles(ListFile(Ch("A", 1, 1)), ListFile(Tp(10778000) + Tp(10800000)),
                            std::nullopt, out, error));
  EXPECT_NE(error.find("--tcs or --tpt"), std::string::npos);
  // 60 bytes alone fit both sizes, but 90 is not a multiple of 12, so the pair is read as channels
  // and the third record is new.
  EXPECT_EQ(Diff(ListFile(channels.substr(0, 60)), ListFile(channels.substr(0, 90))),
            "size: 60 -> 90\nchannel 3 \"Channel 3\" added\n");
}

TEST(ImageDiff, BlocksThatDifferAndTheRecordsOfTheirLists) {
  const std::string a = MakeSampleImage({});
  std::string b = a;
  // Channel 3 starts at 0x44 + 2 * 30; its SID is stored high byte first at offsets 18 and 19, so
  // the changed byte sits at 0x44 + 60 + 19 = 0x93, the offset in the expected report.
  const ChannelRecord third = ChannelRecord::FromBytes(a.substr(0x44 + 60, 30));
  b[0x44 + 60 + 19] = static_cast<char>((third.sid & 0xFF) ^ 0x01);  // low byte of the SID
  b[0x20100] ^= 0x55;                                                // the settings block
  // Overwriting the marker at offset 0x20 of block 4 leaves that block without its name, shown as
  // ----.
  b[4 * 65536 + 0x20] = '\xFF';  // the TSR block's marker: the block is gone
  const std::string sid = std::to_string(third.sid);
  const std::string sid2 = std::to_string(third.sid ^ 0x01);
  // With 65536-byte blocks, 0x20100 falls in block 2 and 0x40020 in block 4; each differing block
  // reports its byte range, and a differing TCS block also lists its changed channel records under
  // it.
  EXPECT_EQ(Diff(ImageFile(a), ImageFile(b)),
            "block 0 TCS: 1 byte differs in $00093-$00093\n"
            "  channel 3 \"KINDER TV\" changed: sid " +
                sid + " -> " + sid2 +
                "\n"
                "block 2 SET: 1 byte differs in $20100-$20100\n"
                "block 4 TSR -> ----: 1 byte differs in $40020-$40020\n");
  // In CSV, image records are keyed block:record, and a block whose name changed gets a name row
  // besides its byte row.
  EXPECT_EQ(Diff(ImageFile(a), ImageFile(b), true),
            "kind,record,field,old,new\n"
            "block,0,bytes,$00093-$00093,1\n"
            "channel-changed,0:3,sid," +
                sid + "," + sid2 +
                "\n"
                "block,2,bytes,$20100-$20100,1\n"
                "block,4,name,TSR,----\n"
                "block,4,bytes,$40020-$40020,1\n");

  // What follows the last block counts too, a byte missing on one side as a difference.
  EXPECT_EQ(Diff(ImageFile(a), ImageFile(a + std::string(16, '\0'))),
            "size: 524288 -> 524304\nafter block 7: 16 bytes differ in $80000-$8000F\n");
  // The sample image is 8 blocks of 65536 bytes (524288), so 16 appended bytes occupy
  // $80000-$8000F and count after block 7; two copies of one image give the plain no-difference
  // text.
  EXPECT_EQ(Diff(ImageFile(a), ImageFile(a)), "No differences.\n");
}

TEST(ImageDiff, ListBlockAgainstAListFile) {
  const std::string image = MakeSampleImage({});
  const CompareInput in = ImageFile(image);
  // Block 1 is the TPT block; its list's second 12-byte record starts at offset 12.
  const std::string original = ListBytesOfBlock(in.doc, 1);
  std::string list = original;
  // Bytes 4 and 5 of a transponder record hold its TID high byte first, so 0x01 0x02 make 258; the
  // ASSERT below makes sure this really changes the value.
  list[12 + 4] = '\x01';  // transponder 2's TID: 258
  list[12 + 5] = '\x02';
  const TransponderRecord t = TransponderRecord::FromBytes(original.substr(12, 12));
  ASSERT_NE(t.tid, 258);
  // The list file is the old side, the image's TPT block the new one.
  EXPECT_EQ(Diff(ListFile(list), in, false, ListType::Transponders),
            "block 1 TPT:\n  " + RecordLabel(ListType::Transponders, 2, original.substr(12, 12)) +
                " changed: tid 258 -> " + std::to_string(t.tid) + "\n");

  // The viewer's form: the block shown against the file; a list file needs a list block.
  Comparison c;
  std::string error;
  // Compares one block of the document with a file; the single changed record is tagged with block
  // 1.
  ASSERT_TRUE(CompareBlockWithFile(in.doc, 1, false, ListFile(list), c, error));
  ASSERT_EQ(c.records.size(), 1u);
  EXPECT_EQ(c.records[0].block, 1);
  // Block 2 is the settings block, not a list block, so a list file cannot be compared with it.
  EXPECT_FALSE(CompareBlockWithFile(in.doc, 2, false, ListFile(list, "tpt.bin"), c, error));
  EXPECT_EQ(error, "tpt.bin is a list file; it compares with a TCS or TPT block only.");

  std::string noTpt = image;
  // Clearing block 1's marker leaves the image without a TPT block, so a transponder comparison
  // fails with the image's path in the error.
  noTpt[65536 + 0x20] = '\xFF';
  EXPECT_FALSE(
      CompareFiles(ImageFile(noTpt, "a.bin"), ListFile(list), ListType::Transponders, c, error));
  EXPECT_EQ(error, "a.bin has no TPT block");
}

// Scans the image, runs every check and returns the formatted findings, No findings when there are
// none.
std::string Check(const std::string& image) {
  return FormatFindings(CheckImage(ImageFile(image).doc));
}

TEST(ListCheck, SampleImagesOfEveryFamilyAreClean) {
  // A sample image of each of the five families must pass every check.
  for (auto f : {ReceiverFamily::Philips, ReceiverFamily::Asscom, ReceiverFamily::Pioneer,
                 ReceiverFamily::Strong, ReceiverFamily::PhilipsDsi}) {
    samples::SampleOptions o;
    o.family = f;
    EXPECT_EQ(Check(MakeSampleImage(o)), "No findings.\n") << FamilyDisplayName(f);
  }
}

TEST(ListCheck, ReferencesServicesNamesAndFrequencies) {
  samples::SampleOptions o;
  o.channels = 6;
  o.transponders = 3;
  std::string image = MakeSampleImage(o);
  // List starts of the channel and transponder blocks in the sample image.
  const int64_t tcs = 0x44, tpt = 0x10044;
  // Channel 1 points past the three transponders, channel 2 at none, and channel 3 at transponder
  // 3, which is zeroed below and so unused.
  PutRecord(image, tcs, 30, 1, Ch("Lost", 9, 11));
  PutRecord(image, tcs, 30, 2, Ch("Nowhere", 0, 12));
  PutRecord(image, tcs, 30, 3, Ch("Gone", 3, 13));
  PutRecord(image, tpt, 12, 3, std::string(12, '\0'));
  // Channels 4 and 5 share SID 77 on transponder 1, so the later one is reported against the
  // first; channel 5's name also holds BEL.
  PutRecord(image, tcs, 30, 4, Ch("First", 1, 77));
  PutRecord(image, tcs, 30, 5, Ch("Bell\x07", 1, 77));
  PutRecord(image, tcs, 30, 6, UnusedChannelRecord());  // filling is not checked
  // Transponder 2 at 10600000 kHz lies below the band's lower edge given in the finding.
  PutRecord(image, tpt, 12, 2, Tp(10600000));
  // image2 starts from these faults and overwrites every faulty record, so only its name findings
  // remain.
  std::string image2 = image;
  // "Télé Café" and "Česká" imported as UTF-8 bytes; "Télé" in ISO-8859-1 is sound.
  PutRecord(image2, tcs, 30, 1, Ch("T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9", 1, 21));
  // The literal is split because a hex escape takes every following hex digit: "\x8Cesk" would
  // read \x8Ce as one escape.
  PutRecord(image2, tcs, 30, 2,
            Ch("\xC4\x8C"
               "esk\xC3\xA1",
               1, 22));
  // A Latin-1 name that does not form UTF-8 byte pairs gives no finding.
  PutRecord(image2, tcs, 30, 3, Ch("T\xE9l\xE9", 1, 23));
  PutRecord(image2, tcs, 30, 4, Ch("Fine", 1, 24));
  PutRecord(image2, tcs, 30, 5, Ch("Also fine", 1, 25));
  PutRecord(image2, tpt, 12, 2, Tp(11000000));
  // Valid frequencies for transponders 2 and 3 clear the band and unused findings. In the output
  // each stored byte is converted from Latin-1 to UTF-8, so stored 0xC3 prints as C3 83 and 0xA9
  // as C2 A9; 0x8C, a C1 control, is escaped and reported.
  PutRecord(image2, tpt, 12, 3, Tp(11100000));
  // Names are printed in UTF-8.
  EXPECT_EQ(
      Check(image2),
      "block 0 TCS channel 1 \"T\xC3\x83\xC2\xA9l\xC3\x83\xC2\xA9 Caf\xC3\x83\xC2\xA9\": name "
      "looks like UTF-8 stored byte for byte; probably meant \"T\xC3\xA9l\xC3\xA9 "
      "Caf\xC3\xA9\"\n"
      "block 0 TCS channel 2 \"\xC3\x84\\x8Cesk\xC3\x83\xC2\xA1\": name holds control "
      "characters \\x8C\n"
      "block 0 TCS channel 2 \"\xC3\x84\\x8Cesk\xC3\x83\xC2\xA1\": name looks like UTF-8 "
      "stored byte for byte; probably meant \"Cesk\xC3\xA1\"\n"
      "3 findings\n");
  // Findings follow the channel order, then the transponder block, and end with their count.
  EXPECT_EQ(Check(image),
            "block 0 TCS channel 1 \"Lost\": refers to transponder 9, past the end of the "
            "transponder list (3)\n"
            "block 0 TCS channel 2 \"Nowhere\": refers to no transponder (TP 0)\n"
            "block 0 TCS channel 3 \"Gone\": refers to transponder 3, which is unused\n"
            "block 0 TCS channel 5 \"Bell\\x07\": service ID 77 on transponder 1 is also "
            "channel 4\n"
            "block 0 TCS channel 5 \"Bell\\x07\": name holds control characters \\x07\n"
            "block 1 TPT transponder 2 10600000 kHz V/D: frequency 10600000 kHz is outside the "
            "Ku band (10700000 to 12750000 kHz)\n"
            "6 findings\n");
}

TEST(ListCheck, LengthWordsAndListLengths) {
  // 65490 bytes from the list's start reach past the block, in either byte order.
  const struct {
    ReceiverFamily family;
    int64_t word;
    const char* expected;
  } cases[] = {
      {ReceiverFamily::Philips, 0x2A,
       "block 0 TCS list: length word gives 65490 bytes from $00044, past the end of the "
       "block ($10000)\n1 finding\n"},
      {ReceiverFamily::Strong, 0x32,
       "block 0 TCS list: length word gives 65490 bytes from $0004C, past the end of the "
       "block ($10008)\n1 finding\n"},
  };
  for (const auto& c : cases) {
    samples::SampleOptions o;
    o.family = c.family;
    o.channels = 10;
    std::string image = MakeSampleImage(o);
    const bool bigEndian = c.family == ReceiverFamily::Strong;
    // Both cases store the same two bytes, low byte first at 0x2A in the little-endian case and
    // high byte first at 0x32 in the big-endian one; there the list start and block end sit 8
    // bytes later, as the expected texts show.
    image[static_cast<size_t>(c.word)] = bigEndian ? '\xFF' : '\xEA';
    image[static_cast<size_t>(c.word + 1)] = bigEndian ? '\xEA' : '\xFF';
    EXPECT_EQ(Check(image), c.expected);
  }

  samples::SampleOptions o;
  o.transponders = 300;
  // 300 transponders exceed the limit of 254 shown in the finding.
  EXPECT_EQ(Check(MakeSampleImage(o)),
            "block 1 TPT list: 300 transponders, more than the largest choice of the maximum "
            "box (254)\n1 finding\n");
}

TEST(ListCheck, ListFiles) {
  std::string channels;
  // 2183 records of 30 bytes are 65490 bytes, one record over the 2182 the finding allows; every
  // channel refers to transponder 200.
  for (int i = 1; i <= 2183; ++i) channels += Ch("Ch", 200, static_cast<uint16_t>(i));
  // A channel list alone has no transponders: a reference past 3 is not questioned.
  EXPECT_EQ(FormatFindings(CheckListFile(ListType::Channels, channels)),
            "TCS list: 2183 channels, more than the largest choice of the maximum box (2182)\n"
            "1 finding\n");
  // Two 12-byte records and 5 stray bytes make 29 bytes, and the remainder is reported.
  EXPECT_EQ(FormatFindings(CheckListFile(ListType::Transponders,
                                         Tp(10778000) + Tp(12000000) + "\x01\x02\x03\x04\x05")),
            "TPT list: ends with 5 bytes that make no whole record\n1 finding\n");
}

TEST(ListCheck, EveryLaterCopyOfAServiceNamesTheFirst) {
  // The same SID on another transponder is another service; SID 0 is no service at all.
  const std::string channels = Ch("A", 2, 77) + Ch("B", 1, 77) + Ch("C", 2, 77) + Ch("D", 1, 0) +
                               Ch("E", 2, 77) + Ch("F", 1, 0) + Ch("G", 1, 77);
  // Duplicates are keyed by transponder and SID together, and each later copy names the first
  // channel with that key: E names 1, not 3. D and F share SID 0 and are skipped.
  EXPECT_EQ(FormatFindings(CheckListFile(ListType::Channels, channels)),
            "TCS channel 3 \"C\": service ID 77 on transponder 2 is also channel 1\n"
            "TCS channel 5 \"E\": service ID 77 on transponder 2 is also channel 1\n"
            "TCS channel 7 \"G\": service ID 77 on transponder 1 is also channel 2\n"
            "3 findings\n");
}

}  // namespace
}  // namespace tolvarin
