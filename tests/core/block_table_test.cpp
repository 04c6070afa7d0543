/*
 * Tests the block table that Rescan builds from a flash image: the family detected from bytes 0, 1
 * and 32, the block size, each block's name, extent and length, the list maxima put on the form,
 * the Pioneer swap flag, keeping the selected block, and the byte order UpdateListLength writes.
 * Scan is a TestApp that loads an image into doc.data and rescans it at once, so each test reads
 * doc and form directly. ErasedImage is filled with 0xFF, the erased value, with Philips family
 * bytes at the start.
 */
#include "core/block_table.h"

#include <gtest/gtest.h>

#include "sample_image.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using samples::PutDataBlock;

// An erased Philips image with a family byte that names no other family.
std::string ErasedImage(size_t size = 524288) {
  std::string img(size, '\xFF');
  img[0] = 0x01;
  img[1] = 0x02;
  return img;
}

struct Scan : testing::TestApp {
  explicit Scan(std::string img) {
    doc.data.Assign(std::move(img));
    app.Rescan();
  }
};

// A length word below 24 makes the channel list full length: $FFBB is 65467 bytes, from $00044 to
// $0FFFF. The TPT block's 6000 bytes ($1770) run from $10044 to $117B4. The bracketed count also
// becomes the form's maximum, and "500" is inserted into the TPT choices in numeric order. A block
// without a header reads as CODE, and an erased one reads as "----" with zero length.
TEST(BlockTable, ListsThePartsOwnExampleLines) {
  std::string img = ErasedImage();
  // A full-length channel list whose length word is out of range reads as 65467 bytes.
  PutDataBlock(img, ReceiverFamily::Philips, 0, "TCS", std::string(65466, 'a'));
  img[0x2A] = img[0x2B] = 0;  // length word 0: below 24
  PutDataBlock(img, ReceiverFamily::Philips, 1, "TPT", std::string(6000, '\x01'));
  // Block 2 is filled with data but given no header, so it is listed as code.
  for (int i = 0; i < 65536; ++i) img[2 * 65536 + i] = static_cast<char>(0x10 + i % 7);
  Scan s(img);
  ASSERT_EQ(s.doc.blockList.size(), 8u);
  EXPECT_EQ(s.doc.blockList[0], "Block:0 TCS  ($00044-$0FFFF) $FFBB bytes (2182)");
  EXPECT_EQ(s.doc.blockList[1], "Block:1 TPT  ($10044-$117B4) $1770 bytes (500)");
  EXPECT_EQ(s.doc.blockList[2], "Block:2 CODE ($20000-$2FFFC) $FFFC bytes");
  EXPECT_EQ(s.doc.blockList[7], "Block:7 ---- ($70000-$70000) $0000 bytes");
  EXPECT_EQ(s.form.lists.tcsMax.text, "2182");
  EXPECT_EQ(s.form.lists.tptMax.text, "500");
  EXPECT_EQ(s.form.lists.tptMax.items[1], "85");  // inserted in numeric order
  EXPECT_EQ(s.form.lists.tptMax.items.back(), "500");
}

// 0x01 0x20 splits on byte 32: 'T' (0x54) gives Asscom with 64 KiB blocks, and 0x53 gives Philips
// DSI with 16 KiB blocks.
TEST(BlockTable, DetectsFamilyFromTheFirstBytes) {
  struct Case {
    uint8_t b0, b1, b32;
    ReceiverFamily family;
    int32_t blockSize;
  } cases[] = {
      {0x01, 0x02, 0x54, ReceiverFamily::Philips, 65536},
      {0x01, 0x20, 0x54, ReceiverFamily::Asscom, 65536},
      {0x01, 0x20, 0x53, ReceiverFamily::PhilipsDsi, 16384},
      {0x20, 0x02, 0x54, ReceiverFamily::Pioneer, 65536},
      {0x20, 0x20, 0x54, ReceiverFamily::Pioneer, 65536},  // the later test wins
      {0xBA, 0xFE, 0x54, ReceiverFamily::Strong, 65536},
  };
  for (const auto& c : cases) {
    std::string img = ErasedImage();
    img[0] = static_cast<char>(c.b0);
    img[1] = static_cast<char>(c.b1);
    img[32] = static_cast<char>(c.b32);
    Scan s(img);
    EXPECT_EQ(s.doc.family, c.family) << int(c.b0) << "," << int(c.b1);
    EXPECT_EQ(s.doc.blockSize, c.blockSize);
    EXPECT_EQ(s.doc.fileTypeDisplay, FamilyDisplayName(c.family));
  }
}

// 300000 bytes reach into block 4, so 5 blocks are listed. The lowercase "tcs" name is kept and
// still sets the channel maximum. Blocks 3 and 4 read as "----", and blocks[5] exists but has an
// empty name.
TEST(BlockTable, NamesAndAbsentBlocks) {
  std::string img = ErasedImage(300000);
  PutDataBlock(img, ReceiverFamily::Philips, 0, "tcs", std::string(300, 'x'));
  PutDataBlock(img, ReceiverFamily::Philips, 1, "TSETTI", std::string(40, 'x'));
  PutDataBlock(img, ReceiverFamily::Philips, 2, "SAVE", std::string(40, 'x'));
  img[3 * 65536 + 0x20] = 0x00;  // empty block
  Scan s(img);
  ASSERT_EQ(s.doc.blockList.size(), 5u);  // 300000 bytes reach block 4
  EXPECT_EQ(s.doc.blocks[0].name, "tcs");
  EXPECT_EQ(s.doc.blocks[0].length, 300);
  EXPECT_EQ(s.form.lists.tcsMax.text, "10");
  EXPECT_EQ(s.doc.blocks[1].name, "SET");
  EXPECT_EQ(s.doc.blocks[2].name, "SAVE");
  EXPECT_EQ(s.doc.blocks[3].name, "----");
  EXPECT_EQ(s.doc.blocks[4].name, "----");
  EXPECT_EQ(s.doc.blocks[5].name, "");

  // A marker on the image's last byte is not read.
  std::string edge = ErasedImage(65536 + 33);
  edge[65536 + 32] = 'T';
  Scan e(edge);
  EXPECT_EQ(e.doc.blockList.size(), 1u);
}

// A length word of 10 is handled like one below 24, giving 65536−69 = 65467 bytes. A code block's
// length ends at its last byte that is not erased, here 65536−12.
TEST(BlockTable, LengthRules) {
  std::string img = ErasedImage();
  PutDataBlock(img, ReceiverFamily::Philips, 0, "TPT", std::string(12, 'x'));
  img[0x2A] = 10;  // length word 10: negative data length
  img[0x2B] = 0;
  // Code block whose last 12 bytes are erased and byte 13 from the end is not.
  for (int i = 0; i < 65536 - 12; ++i) img[65536 + i] = 0x33;
  Scan s(img);
  EXPECT_EQ(s.doc.blocks[0].length, 65536 - 69);
  EXPECT_EQ(s.doc.blocks[1].name, "CODE");
  EXPECT_EQ(s.doc.blocks[1].length, 65536 - 12);
}

// Strong blocks are 65544 bytes apart because of an 8-byte prefix, and list data starts 0x4C past
// the base. An erased block starts at its body, base plus 8.
TEST(BlockTable, StrongBlocksSitBehindAPrefix) {
  std::string img(524288, '\xFF');
  img[0] = '\xBA';
  img[1] = '\xFE';
  PutDataBlock(img, ReceiverFamily::Strong, 1, "TCS", std::string(65466, 'n'));
  Scan s(img);
  ASSERT_EQ(s.doc.family, ReceiverFamily::Strong);
  EXPECT_EQ(s.doc.blocks[1].start, 65544 + 0x4C);
  EXPECT_EQ(BlockBase(s.doc, s.doc.blocks[1]), 65544);
  EXPECT_EQ(s.doc.blocks[2].start, 2 * 65544 + 8);  // erased: body start
}

// The length word claims 29996 bytes, and a non-erased byte lies far past the block, yet the
// length is cut to 16315, which is 16384−69, the same offset as the full-length 65536−69.
TEST(BlockTable, DsiLongListRuleIsCutToTheBlock) {
  std::string img(524288, '\xFF');
  img[0] = 0x01;
  img[1] = 0x20;
  PutDataBlock(img, ReceiverFamily::PhilipsDsi, 0, "SAVE", "");
  PutDataBlock(img, ReceiverFamily::PhilipsDsi, 1, "TCS", std::string(100, 'x'));
  const int64_t m = 16384 + 32;
  img[m + 10] = static_cast<char>(29996 >> 8);
  img[m + 11] = static_cast<char>(29996 & 0xFF);
  img[m + 60055] = 0x12;
  Scan s(img);
  EXPECT_EQ(s.doc.family, ReceiverFamily::PhilipsDsi);
  EXPECT_EQ(s.doc.blocks[1].length, 16315);
}

// The signature is found in either case, and a Pioneer image (byte 0 = 0x20) sets the swap flag
// without any signature.
TEST(BlockTable, SignatureSwitchesThePioneerSwap) {
  for (const char* sig : {"_PGETE_BEEF", "_pgete_beef"}) {
    std::string img = ErasedImage();
    PutDataBlock(img, ReceiverFamily::Philips, 2, "TSR", std::string(400, 'x'));
    std::copy_n(sig, 11, img.begin() + 2 * 65536 + 0x120);
    Scan s(img);
    EXPECT_TRUE(s.doc.pgeteMarkerSeen);
    EXPECT_TRUE(s.form.lists.pioneerSwap);
  }
  Scan plain(ErasedImage());
  EXPECT_FALSE(plain.form.lists.pioneerSwap);
  std::string pioneer = ErasedImage();
  pioneer[0] = 0x20;
  Scan p(pioneer);
  EXPECT_TRUE(p.form.lists.pioneerSwap);
}

// Block 6 still exists after a rescan, so it stays selected. A 70000-byte image has no block 6, so
// the selection becomes −1.
TEST(BlockTable, RescanKeepsTheSelectionWhereItExists) {
  Scan s(ErasedImage());
  s.form.selectedBlock = 6;
  s.app.Rescan();
  EXPECT_EQ(s.form.selectedBlock, 6);
  s.doc.data.Assign(ErasedImage(70000));
  s.app.Rescan();
  EXPECT_EQ(s.form.selectedBlock, -1);
}

// UpdateListLength writes the length plus 24 (6024) into the length word and the plain length
// (6000) into the length field. Philips uses little-endian order, while Asscom and Strong use
// big-endian, and Strong's offsets are 8 further on. A rescan reads 6000 back.
TEST(BlockTable, UpdateListLengthWritesTheFamilysByteOrder) {
  struct Case {
    ReceiverFamily family;
    uint8_t b0, b1;
    int64_t wordAt, lengthAt;
    bool bigEndian;
  } cases[] = {
      {ReceiverFamily::Philips, 0x01, 0x02, 0x2A, 0x40, false},
      {ReceiverFamily::Asscom, 0x01, 0x20, 0x2A, 0x42, true},
      {ReceiverFamily::Strong, 0xBA, 0xFE, 0x32, 0x4A, true},
  };
  for (const auto& c : cases) {
    std::string img(524288, '\xFF');
    img[0] = static_cast<char>(c.b0);
    img[1] = static_cast<char>(c.b1);
    img[32] = 'T';  // tells Asscom from Philips DSI
    PutDataBlock(img, c.family, 1, "TPT", std::string(24, 'x'));
    Scan s(img);
    UpdateListLength(s.doc, 1, 6000);
    const int64_t base = BlockBase(s.doc, s.doc.blocks[1]);
    // Reads a 16-bit value in the case's byte order from an offset relative to the block base.
    auto word = [&](int64_t at) {
      const int hi = s.doc.data.ByteAt(base + at + (c.bigEndian ? 0 : 1));
      const int lo = s.doc.data.ByteAt(base + at + (c.bigEndian ? 1 : 0));
      return hi * 256 + lo;
    };
    EXPECT_EQ(word(c.wordAt), 6024);
    EXPECT_EQ(word(c.lengthAt), 6000);
    s.app.Rescan();
    EXPECT_EQ(s.doc.blocks[1].length, 6000);
  }
}

}  // namespace
}  // namespace tolvarin
