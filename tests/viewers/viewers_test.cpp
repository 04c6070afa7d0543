// What the viewers show, without a window.
#include <gtest/gtest.h>

#include "list_fixtures.h"
#include "lists/channel_list.h"
#include "sample_image.h"
#include "test_support.h"
#include "viewers/block_view.h"
#include "viewers/list_view.h"

namespace tolvarin {
namespace {

using testing::ImageApp;

// In the default sample, block 0 is a 65536-byte TCS block of 100 channels and block 1 a TPT block
// of 20 transponders.
TEST(BlockView, ListBlocksOpenOnTheirDecodedListAndTheWholeAreaOnHexAlone) {
  ImageApp img;
  const BlockView tcs = ShowBlock(img.svc, img.doc, img.form.lists, 0, false);
  EXPECT_EQ(tcs.title, "Block Viewer");
  EXPECT_EQ(tcs.frameCaption, img.doc.blockList[0]);
  EXPECT_EQ(tcs.bytes.size(), 65536u);
  ASSERT_TRUE(tcs.listTab);
  EXPECT_EQ(tcs.listTabCaption, "View as &TCS");
  EXPECT_EQ(tcs.listHeader, " Nr  Name            Use TP  SID  VPID  APID  Vecm  Aecm  PCR");
  EXPECT_EQ(tcs.listLines.size(), 100u);
  // The first line is formatted from the block's first 30 bytes, the length of one channel record.
  EXPECT_EQ(tcs.listLines[0],
            FormatChannelLine(1, img.doc.data.Read(img.doc.blocks[0].start, 30), false, false));

  const BlockView tpt = ShowBlock(img.svc, img.doc, img.form.lists, 1, false);
  EXPECT_EQ(tpt.listTabCaption, "View as &TPT");
  EXPECT_EQ(tpt.listHeader, "Nr  Freq      TID    NID    Chn SR  Fec  LNB DiSEqC");
  EXPECT_EQ(tpt.listLines.size(), 20u);

  // With whole set, all 524288 bytes (512 KiB) are shown in hex, even for block 0, and no list tab
  // is offered.
  const BlockView whole = ShowBlock(img.svc, img.doc, img.form.lists, 0, true);
  EXPECT_FALSE(whole.listTab);
  EXPECT_EQ(whole.frameCaption, "Whole Data Area (512Kb)");
  EXPECT_EQ(whole.bytes.size(), 524288u);
  // Block 2 holds no list, so it gets no list tab.
  EXPECT_EQ(ShowBlock(img.svc, img.doc, img.form.lists, 2, false).listTab, false);
  // The status line told what was going on and was cleared after.
  EXPECT_EQ(img.ui.statuses().back(), std::make_pair(std::string(), std::string()));

  samples::SampleOptions dsi;
  dsi.family = ReceiverFamily::PhilipsDsi;
  ImageApp small(dsi);
  // In the PhilipsDsi sample, block 1 is 16384 bytes.
  EXPECT_EQ(ShowBlock(small.svc, small.doc, small.form.lists, 1, false).bytes.size(), 16384u);
}

TEST(ListViewer, MissingFilesSizeWarningAndControlCharacters) {
  testing::TestApp t;
  testing::TempDir dir;
  // A missing file gives one line naming its path. An empty path gives a line without one,
  // captioned with the list's name.
  const ListViewerContent none = LoadViewerLists(t.svc, t.form.lists, 65536, dir.file("TCS"), "");
  EXPECT_EQ(none.tcs.lines,
            std::vector<std::string>{"File " + dir.file("TCS") + " can not be found!"});
  EXPECT_EQ(none.tcs.caption, dir.file("TCS"));
  EXPECT_EQ(none.tpt.lines, std::vector<std::string>{"File can not be found!"});
  EXPECT_EQ(none.tpt.caption, "TPT");
  const ListViewerContent folder = LoadViewerLists(t.svc, t.form.lists, 65536, dir.path(), "");
  // A folder in place of the file also gives a single line.
  EXPECT_EQ(folder.tcs.lines.size(), 1u);

  // A channel name holding a byte below 16 shows "."; the same byte in a TPT line stays.
  std::string record = samples::ChannelRecordBytes("A\x05Z", 1, 1, 2, 3, 4, 5, 6, 7);
  std::string tcs;
  while (tcs.size() + 30 <= 65536) tcs += record;                    // 2184 records: 65520 bytes
  testing::WriteFile(dir.file("TCS"), tcs + std::string(16, '\0'));  // exactly 65536 bytes
  std::string tpt = samples::TransponderRecordBytes(1000000, 1, 2, 3, 4, 5, 0x05);
  // Taking 12 as the record's length, the file is 12 + 65525 = 65537 bytes, one more than the
  // 65536 limit passed in.
  testing::WriteFile(dir.file("TPT"), tpt + std::string(65536 - 12 + 1, '\0'));  // one more
  const ListViewerContent c =
      LoadViewerLists(t.svc, t.form.lists, 65536, dir.file("TCS"), dir.file("TPT"));
  ASSERT_FALSE(c.tcs.lines.empty());
  // The name starts at column 5, so the three characters are the name with byte 0x05 shown as a
  // dot.
  EXPECT_EQ(c.tcs.lines[0].substr(5, 3), "A.Z");  // no size warning: exactly the block size
  ASSERT_FALSE(c.tpt.lines.empty());
  // The size warning comes first, before any record lines.
  EXPECT_EQ(c.tpt.lines[0], "TPT FILE IS LARGER THAN 64Kb (65537 bytes)");
  EXPECT_EQ(c.title, "TCS/TPT Viewer");

  // A name imported as UTF-8 bytes gets a note with the name it probably meant.
  testing::WriteFile(dir.file("TCS"),
                     samples::ChannelRecordBytes("T\xC3\xA9l\xC3\xA9", 1, 1, 2, 3, 4, 5, 6, 7) +
                         samples::ChannelRecordBytes("T\xE9l\xE9", 1, 1, 2, 3, 4, 5, 6, 7));
  const ListViewerContent u = LoadViewerLists(t.svc, t.form.lists, 65536, dir.file("TCS"), "");
  ASSERT_EQ(u.tcs.lines.size(), 2u);
  // The note is the last 47 characters of the line. It offers the single-byte form of a name whose
  // bytes look like UTF-8.
  EXPECT_EQ(u.tcs.lines[0].substr(u.tcs.lines[0].size() - 47),
            "  (UTF-8 stored byte for byte? probably \"T\xE9l\xE9\")");
  // The second record is already single-byte, so it gets no note.
  EXPECT_EQ(u.tcs.lines[1].find("UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace tolvarin
