/*
 * Drives the application's file commands through a scripted user interface: loading and saving the
 * whole image, and loading, saving and clearing one block in three scopes (its data only, the full
 * 64 KiB block, or the whole 512 KiB area). Each test builds a Files fixture, which writes an
 * image into a temporary folder, queues it for the file chooser and loads it, so doc holds the
 * bytes and the blocks scanned from them. Choosers, yes/no questions and fill choices are answered
 * from queues filled before the command runs. The ui records the texts, choosers, statuses and
 * busy depth it saw, and the tests compare those along with the bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/block_table.h"
#include "core/data_files.h"
#include "core/setting_keys.h"
#include "sample_image.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Fixture holding a loaded image. ui.clear() at the end of construction drops what the load
// recorded, so each test sees only the prompts of its own commands.
struct Files : testing::TestApp {
  testing::TempDir dir;
  std::string image = dir.file("Flash512K.bin");

  // By default this is the sample image with no options. Tests pass other bytes to get a 2 MiB
  // firmware image or a short image.
  explicit Files(std::string bytes = samples::MakeSampleImage({})) {
    WriteFile(image, bytes);
    ui.queueFile(image);
    EXPECT_EQ(app.LoadBin(), Outcome::Done);
    ui.clear();
  }
  uint8_t at(int64_t off) const { return doc.data.ByteAt(off); }
  // The block commands as the block-list menu runs them: block k selected, a chooser.
  bool loadBlock(int k, BlockScope scope) {
    // The chosen-block commands read the block from the form's selection, as the block-list menu
    // sets it, so the selection must be set before the call.
    form.selectedBlock = k;
    return app.LoadBlockChosen(scope) == Outcome::Done;
  }
  bool saveBlock(int k, BlockScope scope) {
    form.selectedBlock = k;
    return app.SaveBlockChosen(scope) == Outcome::Done;
  }
};

// The firmware sample is 2 MiB. The load keeps all of it, and the block list still has eight
// entries.
TEST(DataFiles, LoadKeepsTheWholeFileAndShowsItsSize) {
  samples::SampleOptions o;
  o.firmware = true;
  Files f(samples::MakeSampleImage(o));
  EXPECT_EQ(f.doc.data.size(), 2097152);
  EXPECT_EQ(f.form.sizeField, "2097152 bytes");
  EXPECT_EQ(f.doc.blockList.size(), 8u);
  EXPECT_EQ(f.doc.currentFileName, f.image);
  EXPECT_FALSE(f.doc.dataChanged);
  EXPECT_EQ(f.form.selectedBlock, 0);
}

TEST(DataFiles, LoadChooserAndMissingFile) {
  testing::TestApp t;
  // The first chooser is rejected and the second returns a path that does not exist. LoadBin fails
  // without changing doc.
  t.ui.queueFile(FileChoice::Rejected());
  t.ui.queueFile("/nonexistent/x.bin");
  // The stored name holds | and *. The first chooser proposes it with those characters removed
  // ("ab.bin"); after the rejection, the second chooser falls back to "Flash512K.bin".
  t.settings.set(settings::kBinFile, "a|b*.bin");
  EXPECT_EQ(t.app.LoadBin(), Outcome::Failed);
  const auto ch = t.ui.choosers();
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].proposed, "ab.bin");
  EXPECT_EQ(ch[1].proposed, "Flash512K.bin");
  ASSERT_EQ(ch[0].filters.size(), 2u);
  EXPECT_EQ(ch[0].filters[0].name, "Bin Files");
  EXPECT_EQ(ch[0].filters[1].pattern, "*.*");
  ASSERT_EQ(t.ui.shown().size(), 1u);
  // The message names the file and adds the system's error text after CRLF.
  EXPECT_EQ(t.ui.shown()[0].text,
            "File : /nonexistent/x.bin can not be opened !\r\nNo such file or directory");
  EXPECT_EQ(t.ui.shown()[0].icon, Icon::Critical);
  EXPECT_TRUE(t.doc.data.empty());
}

TEST(DataFiles, UnreadableFileChangesNothing) {
  Files f;
  const std::string before(f.doc.data.bytes());
  // Opening a folder fails. The image bytes and the current file name stay as they were.
  f.ui.queueFile(f.dir.path());  // a folder
  EXPECT_EQ(f.app.LoadBin(), Outcome::Failed);
  EXPECT_EQ(f.doc.data.bytes(), before);
  EXPECT_EQ(f.doc.currentFileName, f.image);
  ASSERT_EQ(f.ui.texts().size(), 1u);
  EXPECT_EQ(f.ui.texts()[0].rfind("File : " + f.dir.path() + " can not be opened !\r\n", 0), 0u);
  // The busy state is undone even on the failing path.
  EXPECT_EQ(f.ui.busyDepth(), 0);
}

TEST(DataFiles, DataOnlyLoadIntoATransponderBlock) {
  Files f;
  const std::string tpt = f.dir.file("TPT.bin");
  WriteFile(tpt, std::string(6000, '\x42'));
  f.ui.queueFile(tpt);
  // Block 1's data starts at 0x10044, its block start plus a 0x44-byte header. The 6000 file bytes
  // are followed by 32 zero bytes, so offsets 6000 to 6031 read 0x00 and offset 6032 still holds
  // the old 0xFF.
  ASSERT_TRUE(f.loadBlock(1, BlockScope::DataOnly));
  EXPECT_EQ(f.form.tptBinBox, tpt);
  EXPECT_EQ(f.at(0x10044), 0x42);
  EXPECT_EQ(f.at(0x10044 + 5999), 0x42);
  EXPECT_EQ(f.at(0x10044 + 6000), 0x00);
  EXPECT_EQ(f.at(0x10044 + 6031), 0x00);
  EXPECT_EQ(f.at(0x10044 + 6032), 0xFF);
  // Two little-endian words are rewritten: 0x1002A gets 6024 (6000 + 24) and 0x10040 gets the data
  // length 6000.
  EXPECT_EQ(f.at(0x1002A) + 256 * f.at(0x1002B), 6024);
  EXPECT_EQ(f.at(0x10040) + 256 * f.at(0x10041), 6000);
  // The shown range ends at 0x10044 + 0x1770 (6000) = 0x117B4.
  EXPECT_EQ(f.doc.blockList[1], "Block:1 TPT  ($10044-$117B4) $1770 bytes (500)");
  EXPECT_TRUE(f.doc.dataChanged);
  EXPECT_EQ(f.ui.statuses().back(), std::make_pair(std::string("Loading"), std::string("TPT")));
}

TEST(DataFiles, OversizedBlockFileAsksAndLoadsOnlyTheLimit) {
  Files f;
  const std::string big = f.dir.file("big");
  // 65467 bytes, one more than the 65466 that fit in block 0's data, so the load asks before
  // cutting the file.
  WriteFile(big, std::string(65536 - 69, '\x11'));
  const std::string before(f.doc.data.bytes());
  f.ui.queueFile(big);
  f.ui.queueAnswer(Answer::No);
  // Answering No aborts the load and leaves every byte as it was.
  EXPECT_FALSE(f.loadBlock(0, BlockScope::DataOnly));
  EXPECT_EQ(f.doc.data.bytes(), before);
  EXPECT_EQ(f.ui.texts().back(), "Block is bigger then 64Kb, load only first 64Kb ?");

  f.ui.queueFile(big);
  f.ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(f.loadBlock(0, BlockScope::DataOnly));
  // With Yes, only the first 65466 bytes are loaded: 0x44 + 65466 = 65534.
  EXPECT_EQ(f.doc.blocks[0].length, 65536 - 70);
  // No room for the 32 zero bytes: they stop at the block's end and block 1 is untouched.
  EXPECT_EQ(f.at(65535), 0x00);
  EXPECT_EQ(f.doc.data.Read(65536, 65536), before.substr(65536, 65536));
}

TEST(DataFiles, LongDataOnlyLoadNeverTouchesTheNextBlock) {
  Files f;
  const std::string before(f.doc.data.bytes());
  const std::string file = f.dir.file("list");
  // 68 + 65446 = 65514. Adding 32 zeros would reach 65546, past the block end at 65536.
  WriteFile(file, std::string(65536 - 90, '\x22'));  // data + 32 zeros would pass the block end
  f.ui.queueFile(file);
  ASSERT_TRUE(f.loadBlock(0, BlockScope::DataOnly));
  EXPECT_EQ(f.doc.data.Read(65536, 65536), before.substr(65536, 65536));
  EXPECT_EQ(f.at(65535), 0x00);

  // A damaged length word makes block 1's data range reach over block 2's header; neither the
  // erasing before a load nor a clear may write there.
  f.doc.data.SetByte(0x1002A, 0xFF);
  f.doc.data.SetByte(0x1002B, 0xFF);
  f.app.Rescan();
  // With the length word at 0xFFFF, the rescanned block 1 claims 65511 bytes, so its data range
  // would end past 0x20000.
  ASSERT_EQ(f.doc.blocks[1].length, 65511);
  const std::string block2 = f.doc.data.Read(0x20000, 65536);
  WriteFile(file, std::string(100, '\x22'));
  f.ui.queueFile(file);
  ASSERT_TRUE(f.loadBlock(1, BlockScope::DataOnly));
  // The erase before a 100-byte load stops at block 1's last byte, and block 2, header included,
  // matches its copy.
  EXPECT_EQ(f.at(0x1FFFF), 0xFF);
  EXPECT_TRUE(f.doc.data.Read(0x20000, 65536) == block2);
  f.doc.data.SetByte(0x1002A, 0xFF);
  f.doc.data.SetByte(0x1002B, 0xFF);
  f.app.Rescan();
  // After the length word is damaged again, clearing with 0x00 writes up to 0x1FFFF and no
  // further.
  ASSERT_EQ(f.app.ClearBlock(1, BlockScope::DataOnly, 0x00), Outcome::Done);
  EXPECT_EQ(f.at(0x1FFFF), 0x00);
  EXPECT_TRUE(f.doc.data.Read(0x20000, 65536) == block2);
}

TEST(DataFiles, FullBlockAndWholeAreaLoads) {
  Files f;
  const std::string small = f.dir.file("small");
  WriteFile(small, std::string(1000, '\x01'));
  f.ui.queueFile(small);
  ASSERT_TRUE(f.loadBlock(2, BlockScope::FullBlock));
  // A full-block load writes from the block start at 2 * 65536. The rest of the 64 KiB is filled
  // with 0xFF, not zeros.
  EXPECT_EQ(f.at(2 * 65536 + 999), 0x01);
  EXPECT_EQ(f.doc.data.Read(2 * 65536 + 1000, 65536 - 1000), std::string(65536 - 1000, '\xFF'));

  const std::string part = f.dir.file("part");
  WriteFile(part, std::string(100000, '\x07'));
  f.ui.queueFile(part);
  ASSERT_TRUE(f.loadBlock(0, BlockScope::WholeArea));
  // A 100000-byte file loaded as the whole area overwrites its start; the image keeps its 524288
  // bytes.
  EXPECT_EQ(f.doc.data.size(), 524288);
  EXPECT_EQ(f.at(99999), 0x07);

  // A 300000-byte image takes the whole-area load as its new content, so its size becomes 100000.
  // The chooser proposes the default name.
  Files shortImage(std::string(300000, '\x00'));
  shortImage.ui.queueFile(part);
  ASSERT_TRUE(shortImage.loadBlock(0, BlockScope::WholeArea));
  EXPECT_EQ(shortImage.doc.data.size(), 100000);
  EXPECT_EQ(shortImage.ui.choosers()[0].proposed, "Flash512K.bin");
}

TEST(DataFiles, ClearScopes) {
  Files f;
  ASSERT_EQ(f.doc.blocks[6].name, "----");
  f.doc.data.Fill(6 * 65536 + 100, 10, 0x55);
  // Block 6 is empty ("----"), so a data-only clear clears the whole 64 KiB block and asks
  // nothing.
  ASSERT_EQ(f.app.ClearBlock(6, BlockScope::DataOnly, 0x00),
            Outcome::Done);  // empty block: whole block
  EXPECT_EQ(f.doc.data.Read(6 * 65536, 65536), std::string(65536, '\0'));
  EXPECT_TRUE(f.ui.texts().empty());

  f.ui.queueAnswer(Answer::Yes);
  // Clearing a block that has data asks about setting its length to 0. After the Yes, the block's
  // length reads 65536 - 69.
  ASSERT_EQ(f.app.ClearBlock(1, BlockScope::DataOnly, 0xFF), Outcome::Done);
  EXPECT_EQ(f.ui.texts().back(), "Set block length to 0 bytes ?");
  EXPECT_EQ(f.doc.blocks[1].length, 65536 - 69);
  EXPECT_TRUE(f.doc.dataChanged);

  Files small(std::string(300000, '\x33'));
  // Blocks 5 to 7 lie beyond the image: their entries point at offset 0, which is block 0's.
  ASSERT_EQ(small.doc.blocks[6].name, "");
  // Both a full-block clear and a data-only load of such a block are refused, and the short image
  // stays unchanged.
  EXPECT_NE(small.app.ClearBlock(6, BlockScope::FullBlock, 0x00), Outcome::Done);
  small.ui.queueFile(f.image);
  EXPECT_FALSE(small.loadBlock(6, BlockScope::DataOnly));
  EXPECT_TRUE(small.doc.data.bytes() == std::string(300000, '\x33'));
  // Clearing the whole area grows the 300000-byte image to 524288 bytes of 0xFF, so all eight
  // blocks rescan as empty.
  ASSERT_EQ(small.app.ClearBlock(0, BlockScope::WholeArea, 0xFF), Outcome::Done);
  EXPECT_EQ(small.doc.data.bytes(), std::string(524288, '\xFF'));
  ASSERT_EQ(small.doc.blockList.size(), 8u);
  for (const auto& b : small.doc.blocks) EXPECT_EQ(b.name, "----");
}

TEST(DataFiles, SavingWritesTheScopeAndAsksBeforeReplacing) {
  samples::SampleOptions o;
  o.firmware = true;
  Files f(samples::MakeSampleImage(o));
  const std::string area = f.dir.file("area.bin");
  f.ui.queueFile(area);
  // A whole-area save writes only the first 524288 bytes of the 2 MiB image, whichever block is
  // selected.
  ASSERT_TRUE(f.saveBlock(3, BlockScope::WholeArea));
  EXPECT_EQ(ReadFile(area), f.doc.data.bytes().substr(0, 524288));

  const std::string tcs = f.dir.file("TCS");
  f.ui.queueFile(tcs);
  ASSERT_TRUE(f.saveBlock(0, BlockScope::DataOnly));
  // A data-only save writes the block's data range from start to start + length. For block 0 it
  // also remembers the path in the TCS box.
  EXPECT_EQ(ReadFile(tcs), f.doc.data.Read(f.doc.blocks[0].start, f.doc.blocks[0].length));
  EXPECT_EQ(f.form.tcsBinBox, tcs);

  // Refused overwrite leaves the file and the image alone.
  f.ui.queueFile(tcs);
  f.ui.queueAnswer(Answer::No);
  WriteFile(tcs, "old");
  EXPECT_FALSE(f.saveBlock(1, BlockScope::FullBlock));
  EXPECT_EQ(ReadFile(tcs), "old");
  EXPECT_EQ(f.ui.texts().back(), "File : " + tcs + " already exists !\r\nOverwrite ?");

  // The whole DataArea, 2 MB, replaces the old file only once written.
  f.doc.dataChanged = true;
  f.ui.queueFile(tcs);
  f.ui.queueAnswer(Answer::Yes);
  // SaveBin writes all 2097152 bytes, asks before replacing the existing file, then makes that
  // file current and clears dataChanged.
  ASSERT_EQ(f.app.SaveBin(), Outcome::Done);
  EXPECT_EQ(ReadFile(tcs).size(), 2097152u);
  EXPECT_EQ(f.doc.currentFileName, tcs);
  EXPECT_FALSE(f.doc.dataChanged);
}

TEST(DataFiles, FailedSaveNamesTheFileAndKeepsState) {
  Files f;
  f.doc.dataChanged = true;
  const std::string bad = f.dir.file("no-such-folder/Flash512K.bin");
  f.ui.queueFile(bad);
  // When the folder does not exist, the save fails with a critical message naming the file.
  // dataChanged and the current name are kept.
  EXPECT_EQ(f.app.SaveBin(), Outcome::Failed);
  EXPECT_TRUE(f.doc.dataChanged);
  EXPECT_EQ(f.doc.currentFileName, f.image);
  ASSERT_EQ(f.ui.shown().size(), 1u);
  EXPECT_EQ(f.ui.shown()[0].icon, Icon::Critical);
  EXPECT_EQ(f.ui.shown()[0].text.rfind("Error Writing the file " + bad + " !", 0), 0u);
}

TEST(DataFiles, FileNameHelpers) {
  Files t;
  // Each of < > & | ? * and " is removed.
  EXPECT_EQ(StripFileNameChars("a<b>c&d|e?f*g\"h"), "abcdefgh");
  // The folder of a full path is kept; only the file name is cleaned.
  EXPECT_EQ(StripFileNameChars("/home/a&b/Flash*512K.bin"), "/home/a&b/Flash512K.bin");
  // A list block proposes its binary file box; other blocks their name.
  t.form.tcsBinBox = "my.tcs";
  t.form.tptBinBox = "";
  // No file is queued, so every chooser below is cancelled and only its proposed name is checked.
  EXPECT_FALSE(t.saveBlock(0, BlockScope::DataOnly));  // cancelled
  EXPECT_FALSE(t.saveBlock(1, BlockScope::DataOnly));
  EXPECT_FALSE(t.saveBlock(2, BlockScope::DataOnly));
  const auto ch = t.ui.choosers();
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch[0].proposed, "my.tcs");
  // When tptBinBox is empty, block 1 proposes "TPT".
  EXPECT_EQ(ch[1].proposed, "TPT");
  EXPECT_EQ(ch[2].proposed, t.doc.blocks[2].name);
  t.ui.queueFill(FillChoice::Fill00);
  t.ui.queueFill(FillChoice::FillFF);
  // The queued choices map to return values: Fill00 gives 1, FillFF gives 2, and an empty queue
  // gives 0.
  EXPECT_EQ(MyDialog(t.svc, "Clear block"), 1);
  EXPECT_EQ(MyDialog(t.svc, "Clear block"), 2);
  EXPECT_EQ(MyDialog(t.svc, "Clear block"), 0);  // closed without a choice
}

}  // namespace
}  // namespace tolvarin
