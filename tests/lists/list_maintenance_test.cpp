/*
 * Tests the transponder-list maintenance tools and the maximum-entry boxes against images held in
 * memory. The helpers build transponder records whose DiSEqC flag alternates, and channels that
 * point at chosen transponder numbers. ListImage places them in a sample image as block 0 (TCS)
 * and one or more TPT blocks. Each test wraps the image in testing::ImageApp and runs SwapDiseqc,
 * CleanupTransponders or an import through its ListContext. Results are read back from the
 * document bytes, the block table, and the dialogs, statuses and busy depth recorded by the UI.
 */
#include "lists/list_maintenance.h"

#include <gtest/gtest.h>

#include "list_fixtures.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

using samples::ChannelRecordBytes;
using samples::PutDataBlock;
using samples::TransponderRecordBytes;

// Record i gets its own frequency and carries i in its second 16-bit field. Odd numbers set flag
// 0x08, which reads as DiSEqC B, and even numbers leave it clear, so record 1 is B and record 2 is
// A.
std::string Transponder(int i) {
  return TransponderRecordBytes(static_cast<uint32_t>(1000000000 + i * 1000000), 1,
                                static_cast<uint16_t>(i), 0, 0x1B, 2, i % 2 ? 0x08 : 0x00);
}

// Numbering starts at 1 to match the channels' transponder numbers, and n records fill 12*n bytes
// back to back.
std::string TransponderList(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += Transponder(i);
  return s;
}

// Makes one channel record per entry of tps. All are named CH and differ only in the transponder
// number, which TpOf reads back.
std::string ChannelsOn(std::initializer_list<int> tps) {
  std::string s;
  for (int tp : tps) s += ChannelRecordBytes("CH", 0, static_cast<uint8_t>(tp), 1, 2, 3, 4, 5, 6);
  return s;
}

// An image with a TCS block 0 and TPT blocks at the given positions.
std::string ListImage(const std::string& tcs, const std::string& tpt, std::vector<int> tptBlocks,
                      ReceiverFamily family = ReceiverFamily::Philips) {
  samples::SampleOptions o;
  o.family = family;
  std::string img = samples::MakeSampleImage(o);
  PutDataBlock(img, family, 0, "TCS", tcs);
  // Each listed block gets an identical copy of tpt, so a block a tool left alone can be compared
  // with one it rewrote.
  for (int k : tptBlocks) PutDataBlock(img, family, k, "TPT", tpt);
  return img;
}

// Channel records are 30 bytes long from the start of block 0's data, with the transponder number
// at byte 17; channel 2, for example, is read at start + 77.
int TpOf(const Document& doc, int channel) {
  return doc.data.ByteAt(doc.blocks[0].start + channel * 30 + 17);
}

// The list holds 23 real records, a zero record and an all-0xFF record. The zero record is skipped
// while the erased one is flipped, giving 24 per block, and both TPT blocks are reported in one
// message.
TEST(SwapDiseqc, FlipsUsedTranspondersInEveryTptBlockAndReportsEach) {
  std::string tpt = TransponderList(23) + std::string(12, '\0') + std::string(12, '\xFF');
  testing::ImageApp img(ListImage(ChannelsOn({1}), tpt, {1, 6}));
  // Kept to show that a second swap, which flips flag bit 0x08 again, restores every byte.
  const std::string before(img.doc.data.bytes());
  ASSERT_EQ(SwapDiseqc(img.lc), Outcome::Done);
  const auto shown = img.ui.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "Block  1 :  24 Transponders have been swapped from DiSEqC A <=> B\r\n"
            "Block  6 :  24 Transponders have been swapped from DiSEqC A <=> B\r\n");
  EXPECT_EQ(shown[0].icon, Icon::Information);
  EXPECT_EQ(img.ui.statuses().front().first, "Converting TPT");
  EXPECT_EQ(img.ui.busyDepth(), 0);
  EXPECT_TRUE(img.doc.dataChanged);

  const int64_t start = img.doc.blocks[1].start;
  EXPECT_EQ(img.doc.data.ByteAt(start + 11), 0x00);                          // record 1 was B
  EXPECT_EQ(img.doc.data.ByteAt(start + 12 + 11), 0x08);                     // record 2 was A
  EXPECT_EQ(img.doc.data.Read(start + 23 * 12, 12), std::string(12, '\0'));  // zero record kept
  // Clearing bit 0x08 of 0xFF gives 0xF7.
  EXPECT_EQ(img.doc.data.ByteAt(start + 24 * 12 + 11), 0xF7);  // erased record counts as used

  ASSERT_EQ(SwapDiseqc(img.lc), Outcome::Done);
  EXPECT_EQ(img.doc.data.bytes(), before);
}

// An erased image has no TPT block, so both tools refuse with the same critical message and the
// document stays unchanged.
TEST(SwapDiseqc, WithoutATptBlockChangesNothing) {
  testing::ImageApp img(testing::ErasedImage());
  EXPECT_EQ(SwapDiseqc(img.lc), Outcome::Refused);
  EXPECT_EQ(img.ui.texts().back(), "No TPT block found in memory, aborting!");
  EXPECT_EQ(img.ui.shown().back().icon, Icon::Critical);
  EXPECT_FALSE(img.doc.dataChanged);
  EXPECT_EQ(CleanupTransponders(img.lc), Outcome::Refused);
  EXPECT_EQ(img.ui.texts().back(), "No TPT block found in memory, aborting!");
}

// The channels refer to 1, 2 and 5, while 0 and 255 are left as they are. Records 1, 2 and 5 move
// to the front as 1, 2 and 3, so both channels on 5 now point at 3, and the rest of the 96 bytes
// is zero-filled. The report's original count is 5, the highest referenced number, not the list's
// 8 records.
TEST(CleanupTransponders, KeepsTheReferencedTranspondersAndRenumbersTheChannels) {
  testing::ImageApp img(ListImage(ChannelsOn({1, 2, 5, 255, 5, 0}), TransponderList(8), {1}));
  ASSERT_EQ(CleanupTransponders(img.lc), Outcome::Done);
  EXPECT_EQ(img.ui.texts().back(),
            "Transponder list cleaned up.\r\nOriginal :  5 entries.\r\nCleaned  :  3 entries.");
  EXPECT_TRUE(img.doc.dataChanged);
  const BlockEntry& t = img.doc.blocks[1];
  EXPECT_EQ(t.length, 96);  // the list keeps its length
  EXPECT_EQ(img.doc.data.Read(t.start, 96),
            Transponder(1) + Transponder(2) + Transponder(5) + std::string(60, '\0'));
  const int expected[] = {1, 2, 3, 255, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TpOf(img.doc, i), expected[i]) << i;
}

// {1,2,3,4,4} uses 1 to 4 without a gap, and {0,255} refers to no transponder. In both cases
// nothing moves, even though records 5 to 20 are unreferenced, and neither the bytes nor the
// changed flag change.
TEST(CleanupTransponders, SaysSoWhenNothingIsUnused) {
  for (auto channels : {ChannelsOn({1, 2, 3, 4, 4}), ChannelsOn({0, 255})}) {
    testing::ImageApp img(ListImage(channels, TransponderList(20), {1}));
    const std::string before(img.doc.data.bytes());
    EXPECT_EQ(CleanupTransponders(img.lc), Outcome::Done);
    EXPECT_EQ(img.ui.texts().back(), "No unused transponders found.");
    EXPECT_EQ(img.ui.shown().back().icon, Icon::Information);
    EXPECT_EQ(img.doc.data.bytes(), before);
    EXPECT_FALSE(img.doc.dataChanged);
  }
}

TEST(CleanupTransponders, LeavesDanglingReferencesAloneAndStaysInsideTheList) {
  // Transponder 9 and 200 do not exist in a list of 4; bytes after the list must stay.
  testing::ImageApp img(ListImage(ChannelsOn({9, 3, 200, 1}), TransponderList(4), {1}));
  // Taken by value; the 200 bytes just after the list's end are captured here and must match after
  // the run.
  const BlockEntry t = img.doc.blocks[1];
  const std::string after = img.doc.data.Read(t.start + t.length, 200);
  ASSERT_EQ(CleanupTransponders(img.lc), Outcome::Done);
  // Only numbers inside the 4-record list count, so the original count is 3. Records 1 and 3
  // remain, 3 becomes 2, and 9 and 200 keep their values.
  EXPECT_EQ(img.ui.texts().back(),
            "Transponder list cleaned up.\r\nOriginal :  3 entries.\r\nCleaned  :  2 entries.");
  EXPECT_EQ(img.doc.data.Read(t.start, 48),
            Transponder(1) + Transponder(3) + std::string(24, '\0'));
  EXPECT_EQ(img.doc.data.Read(t.start + t.length, 200), after);
  const int expected[] = {9, 2, 200, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TpOf(img.doc, i), expected[i]) << i;

  // Only dangling references: nothing to remove.
  testing::ImageApp only(ListImage(ChannelsOn({30, 40}), TransponderList(4), {1}));
  EXPECT_EQ(CleanupTransponders(only.lc), Outcome::Done);
  EXPECT_EQ(only.ui.texts().back(), "No unused transponders found.");
}

// For both families, with TPT in blocks 1, 5 and 6, cleaning block 1 asks once for each further
// TPT block. The queued Yes copies the whole cleaned 72-byte list into block 5, and the No leaves
// block 6 as built.
TEST(CleanupTransponders, OffersToCopyTheCleanedListToFurtherTptBlocks) {
  for (ReceiverFamily family : {ReceiverFamily::Philips, ReceiverFamily::Strong}) {
    const std::string image = ListImage(ChannelsOn({2, 4}), TransponderList(6), {1, 5, 6}, family);
    testing::ImageApp img(image);
    img.ui.queueAnswer(Answer::Yes);
    img.ui.queueAnswer(Answer::No);
    ASSERT_EQ(CleanupTransponders(img.lc), Outcome::Done);
    const auto texts = img.ui.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1],
              "Block  5 also contains a Transponder list!\r\n"
              "Do you want to copy the cleaned TPT (Block  1) to this block ?");
    EXPECT_EQ(texts[2],
              "Block  6 also contains a Transponder list!\r\n"
              "Do you want to copy the cleaned TPT (Block  1) to this block ?");
    const std::string cleaned = Transponder(2) + Transponder(4) + std::string(48, '\0');
    EXPECT_EQ(img.doc.data.Read(img.doc.blocks[1].start, 72), cleaned);
    EXPECT_EQ(img.doc.data.Read(img.doc.blocks[5].start, 72), cleaned);  // copied whole
    EXPECT_EQ(img.doc.data.Read(img.doc.blocks[6].start, 72), TransponderList(6));
    EXPECT_EQ(img.doc.blocks[5].length, 72);
  }
}

// Blocks sit 65536 bytes apart with their data from offset 0x44, and the damaged word makes block
// 1 report 65511 bytes. Each tool must still succeed and change data, yet keep the first 0x44
// bytes (the header) of the listed neighbouring blocks.
TEST(ListBlocks, ADamagedLengthWordNeverLetsAToolWriteIntoTheNextBlock) {
  // A length word of 0xFFFF (an erased header word) gives a data range that reaches 43 bytes
  // into the next block, over its marker.
  std::string image = testing::ErasedImage();
  PutDataBlock(image, ReceiverFamily::Philips, 0, "TCS", ChannelsOn({2, 4}));
  PutDataBlock(image, ReceiverFamily::Philips, 1, "TPT", TransponderList(6));
  PutDataBlock(image, ReceiverFamily::Philips, 2, "TSR", std::string(100, '\x11'));
  // Bytes 0x2A and 0x2B of blocks 0 and 1 hold their length word.
  for (int64_t k : {0, 1}) image[k * 65536 + 0x2A] = image[k * 65536 + 0x2B] = '\xFF';
  testing::TempDir dir;
  // The channel line refers to transponder 1, and the transponder line is the format's example
  // line.
  testing::WriteFile(dir.file("tcs.txt"), FormatChannelLine(1, ChannelsOn({1}), false, false));
  testing::WriteFile(dir.file("tpt.txt"), "01  10714000  00001  00002  0A  1B  3/4  H/D A");

  struct Case {
    const char* name;
    bool (*run)(ListContext& lc, const testing::TempDir& dir);
    std::vector<int> untouched;  // blocks whose header must stay as it was
  } cases[] = {
      {"swap",
       [](ListContext& lc, const testing::TempDir&) { return SwapDiseqc(lc) == Outcome::Done; },
       {2}},
      {"cleanup",
       [](ListContext& lc, const testing::TempDir&) {
         return CleanupTransponders(lc) == Outcome::Done;
       },
       {1, 2}},
      {"import TCS",
       [](ListContext& lc, const testing::TempDir& d) {
         return ImportChannelList(lc, kMemoryName, d.file("tcs.txt"));
       },
       {1}},
      {"import TPT",
       [](ListContext& lc, const testing::TempDir& d) {
         return ImportTransponderList(lc, kMemoryName, d.file("tpt.txt"));
       },
       {2}},
  };
  for (const auto& c : cases) {
    testing::ImageApp img(image);
    // Confirms on each fresh copy that the damage is in effect before the tool runs.
    ASSERT_EQ(img.doc.blocks[1].length, 65511) << c.name;
    // Loading an image puts the list counts into both boxes, as the MaxBoxes test shows, so they
    // are reset before each tool.
    img.form.lists.tcsMax.text = img.form.lists.tptMax.text = "No Change";
    ASSERT_TRUE(c.run(img.lc, dir)) << c.name;
    EXPECT_TRUE(img.doc.dataChanged) << c.name;
    for (int k : c.untouched)
      EXPECT_EQ(img.doc.data.Read(k * 65536, 0x44), image.substr(k * 65536, 0x44))
          << c.name << " block " << k;
  }
}

// A validated value is inserted among the items by numeric value. 1500 lands between 999 and 1999,
// 2000 is already present and is not added twice, and 9000 goes last. An empty entry falls back to
// "No Change" and adds nothing.
TEST(MaxBoxes, ValidateInsertsInNumericOrderAndTheKeyFilterTakesDigits) {
  testing::TestApp t;
  MainFormState& form = t.form;
  EXPECT_EQ(form.lists.tcsMax.text, "No Change");
  EXPECT_EQ(form.lists.tcsMax.items,
            (std::vector<std::string>{"No Change", "500", "999", "1999", "2000", "2002", "2182"}));
  EXPECT_EQ(form.lists.tptMax.items,
            (std::vector<std::string>{"No Change", "85", "127", "170", "254"}));
  form.lists.tcsMax.text = "1500";
  CmbTCS_Validate(form.lists, t.texts);
  form.lists.tcsMax.text = "2000";
  CmbTCS_Validate(form.lists, t.texts);
  form.lists.tcsMax.text = "9000";
  CmbTCS_Validate(form.lists, t.texts);
  EXPECT_EQ(form.lists.tcsMax.items,
            (std::vector<std::string>{"No Change", "500", "999", "1500", "1999", "2000", "2002",
                                      "2182", "9000"}));
  form.lists.tptMax.text = "";
  CmbTPT_Validate(form.lists, t.texts);
  EXPECT_EQ(form.lists.tptMax.text, "No Change");
  EXPECT_EQ(form.lists.tptMax.items.size(), 5u);

  // Only digits and backspace pass the filter. The loop ends below 127 so c never has to step past
  // the largest value a signed char holds.
  for (char c = 0; c < 127; ++c)
    EXPECT_EQ(MaxEntriesBox::AcceptsKey(c), (c >= '0' && c <= '9') || c == '\b') << int(c);

  // Loading an image puts the list's count into the box and its list.
  samples::SampleOptions o;
  // A 1234-channel image puts 1234 in the box and inserts it at index 3, between 999 and 1999.
  o.channels = 1234;
  testing::ImageApp img(o);
  EXPECT_EQ(img.form.lists.tcsMax.text, "1234");
  EXPECT_EQ(img.form.lists.tcsMax.items[3], "1234");
}

}  // namespace
}  // namespace tolvarin
