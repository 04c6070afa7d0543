// The list editor's operations without a window: references kept right through moves,
// inserts and deletes, field validation, sorting, the find filter, the reference order, and
// storing edited lists into an image.
#include "lists/list_editing.h"

#include <gtest/gtest.h>

#include "core/block_table.h"
#include "list_fixtures.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/reference_order.h"

namespace tolvarin {
namespace {

using samples::ChannelRecordBytes;
using samples::TransponderRecordBytes;

// Tests the list editor's operations on EditedLists held in memory, then reading reference lists
// and storing edits back into an image or a list file. Small builders make channel and low-band
// transponder records; Tps reads each channel's transponder number from byte 17 and Names reads
// names through FieldText, so results are checked both as raw bytes and as the editor shows them.
// Sample gives three transponders and six channels, including references to none (0 and 255) and
// one past the list's end (7), which the renumbering tests rely on. A RowOrder lists the old row
// at each new position, and Reorder applies it.
std::string Ch(const std::string& name, int tp, int sid = 100) {
  return ChannelRecordBytes(name, 0, static_cast<uint8_t>(tp), static_cast<uint16_t>(sid), 101, 102,
                            0xFFFF, 0xFFFF, 101);
}

// A transponder at freqKhz (low band), horizontal when h.
std::string Tp(int64_t freqKhz, bool h = false) {
  // Low band only: 10714000 kHz is stored as (10714000 - 9750000) * 1000 = 964000000; the flags
  // carry kHorizontal when h and never the high-band bit.
  return TransponderRecordBytes(static_cast<uint32_t>((freqKhz - 9750000) * 1000), 1, 2, 0, 0x1B, 2,
                                h ? kHorizontal : 0);
}

std::vector<int> Tps(const EditedLists& l) {
  std::vector<int> out;
  // Byte 17 is the channel's transponder number; casting through uint8_t keeps 255 from reading
  // negative where char is signed.
  for (const auto& c : l.channels) out.push_back(static_cast<uint8_t>(c[17]));
  return out;
}

std::vector<std::string> Names(const EditedLists& l) {
  std::vector<std::string> out;
  for (int r = 0; r < static_cast<int>(l.channels.size()); ++r)
    out.push_back(FieldText(l, ListType::Channels, r, kChName, false));
  return out;
}

EditedLists Sample() {
  EditedLists l;
  l.hasChannels = l.hasTransponders = true;
  l.transponders = {Tp(10714000), Tp(11000000, true), Tp(11500000)};
  // On transponders 1, 2, 3, none (0 and 255) and one past the list's end.
  l.channels = {Ch("A", 1), Ch("B", 2), Ch("C", 3), Ch("D", 0), Ch("E", 255), Ch("F", 7)};
  return l;
}

TEST(ListEditing, TransponderChangesRenumberTheChannels) {
  EditedLists l = Sample();
  // The third transponder to the top: 1 -> 2, 2 -> 3, 3 -> 1; none and dangling stay.
  Reorder(l, ListType::Transponders, MoveRowsOrder(3, {2}, 0));
  EXPECT_EQ(Tps(l), (std::vector<int>{2, 3, 1, 0, 255, 7}));
  // Row 2 is channel C; its field now names transponder 1, the moved 11500000 kHz vertical one.
  EXPECT_EQ(FieldText(l, ListType::Channels, 2, kChTp, false, true), "01 11500000 V");

  l = Sample();
  // ChannelsUsing takes 0-based transponder rows: row 1 is transponder 2, used by B only; rows 0
  // to 2 are used by A, B and C.
  EXPECT_EQ(ChannelsUsing(l, {1}), 1);
  EXPECT_EQ(ChannelsUsing(l, {0, 1, 2}), 3);
  // Deleting transponder 2 sets B's reference to 255 and shifts C from 3 to 2; references 0, 255
  // and 7 are left as they were.
  RemoveRecords(l, ListType::Transponders, {1});
  EXPECT_EQ(Tps(l), (std::vector<int>{1, 255, 2, 0, 255, 7}));
  EXPECT_EQ(l.transponders.size(), 2u);

  l = Sample();
  // An empty string means success; inserting before row 1 pushes transponders 2 and 3 to 3 and 4.
  EXPECT_EQ(InsertRecords(l, ListType::Transponders, 1, {BlankRecord(ListType::Transponders)}), "");
  EXPECT_EQ(Tps(l), (std::vector<int>{1, 3, 4, 0, 255, 7}));
  l.transponders.resize(kMostTransponders, BlankRecord(ListType::Transponders));
  // At kMostTransponders an insert is refused with a message and the list keeps its size.
  EXPECT_NE(InsertRecords(l, ListType::Transponders, 0, {BlankRecord(ListType::Transponders)}), "");
  EXPECT_EQ(l.transponders.size(), static_cast<size_t>(kMostTransponders));
}

TEST(ListEditing, MovesKeepTheSelectedRowsInTheirOrder) {
  struct Case {
    int count;
    std::vector<int> rows;
    int destination;
    RowOrder expected;
  };
  // Destination is a gap index in the original rows: {1, 3} at 2 land before old row 2, and {0} at
  // 2 lands before old row 2, one place down. Moved rows keep ascending row order whatever order
  // they were selected in, so {3, 1} to the end gives 1 then 3.
  const Case cases[] = {
      {5, {1, 3}, 0, {1, 3, 0, 2, 4}},    {5, {3, 1}, 5, {0, 2, 4, 1, 3}},
      {5, {1, 3}, 2, {0, 1, 3, 2, 4}},    {5, {0}, 2, {1, 0, 2, 3, 4}},  // down by one
      {5, {4, 4, 9}, 3, {0, 1, 2, 4, 3}},  // duplicates and rows past the end ignored
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveRowsOrder(c.count, c.rows, c.destination), c.expected) << c.destination;
  // MoveToPositionOrder places the rows to start at a position in the result instead; 99 is past
  // the end, so the rows go last.
  EXPECT_EQ(MoveToPositionOrder(5, {3, 4}, 0), (RowOrder{3, 4, 0, 1, 2}));
  EXPECT_EQ(MoveToPositionOrder(5, {0, 1}, 99), (RowOrder{2, 3, 4, 0, 1}));
  // NewPositions inverts an order: {2, 0, 1} puts old row 0 at 1, row 1 at 2 and row 2 at 0.
  EXPECT_EQ(NewPositions({2, 0, 1}), (std::vector<int>{1, 2, 0}));
}

TEST(ListEditing, SortsAreStableAndTpSortsByFrequency) {
  EditedLists l;
  l.hasChannels = l.hasTransponders = true;
  l.transponders = {Tp(11500000), Tp(10714000)};
  // Names differ only by case so stability can be seen: ties keep their original order.
  l.channels = {Ch("beta", 1, 5), Ch("Alpha", 2, 9), Ch("BETA", 2, 1), Ch("alpha", 0, 9)};
  auto sorted = [&](int column, bool ascending) {
    EditedLists s = l;
    Reorder(s, ListType::Channels, SortOrder(s, ListType::Channels, column, ascending));
    return Names(s);
  };
  // Names compare without case: Alpha (row 1) before alpha (row 3), beta (row 0) before BETA (row
  // 2).
  EXPECT_EQ(sorted(kChName, true), (std::vector<std::string>{"Alpha", "alpha", "beta", "BETA"}));
  // Descending SIDs 9, 9, 5, 1, the two 9s in their original order.
  EXPECT_EQ(sorted(kChSid, false), (std::vector<std::string>{"Alpha", "alpha", "beta", "BETA"}));
  // Transponder 2 is the lower frequency; a channel without one comes last.
  EXPECT_EQ(sorted(kChTp, true), (std::vector<std::string>{"Alpha", "BETA", "beta", "alpha"}));
  // Sorting transponders renumbers the channels with them.
  Reorder(l, ListType::Transponders, SortOrder(l, ListType::Transponders, kTpFreq, true));
  // Sorting by frequency swaps the two transponders, so references 1 and 2 swap and 0 stays: {1,
  // 2, 2, 0} becomes {2, 1, 1, 0}.
  EXPECT_EQ(Tps(l), (std::vector<int>{2, 1, 1, 0}));
}

TEST(ListEditing, FieldsAreValidatedAndARefusalChangesNothing) {
  struct Case {
    ListType type;
    int column;
    std::string text;
    bool accepted;
    std::string shown;  // the field afterwards
  };
  const ListType C = ListType::Channels, T = ListType::Transponders;
  // Each case edits row 0 of a fresh Sample: channel A on transponder 1 with SID 100, and the
  // 10714000 kHz vertical transponder. shown is the field text after the edit, which on refusal is
  // the old value, such as SID 100 printed as 00100.
  const Case cases[] = {
      {C, kChName, "SIXTEEN CHARS 16", true, "SIXTEEN CHARS 16"},
      {C, kChName, "SEVENTEEN CHARS17", false, "A"},
      {C, kChUse, "1f", true, "1F"},
      {C, kChUse, "1G", false, "00"},
      {C, kChTp, "03", true, "03"},
      {C, kChTp, "FF", true, "FF"},
      {C, kChTp, "04", false, "01"},  // the list has three
      {C, kChSid, "65535", true, "65535"},
      {C, kChSid, "65536", false, "00100"},
      {C, kChSid, "-1", false, "00100"},
      {C, kChPcr, " 42 ", true, "00042"},
      {C, kChNr, "5", false, "1"},
      {T, kTpFreq, "11778000", true, "11778000"},
      {T, kTpFreq, "9000000", false, "10714000"},
      {T, kTpFreq, "12abc", false, "10714000"},
      {T, kTpSr, "1b", true, "1B"},
      {T, kTpFec, "7/8", true, "7/8"},
      {T, kTpFec, "4/5", false, "3/4"},
      {T, kTpLnb, "h/u", true, "H/U"},  // the frequency stays 10714000
      {T, kTpLnb, "X/D", false, "V/D"},
      {T, kTpDiseqc, "b", true, "B"},
      {T, kTpDiseqc, "C", false, "A"},
  };
  // Names allow 16 characters; hex fields accept lower case and print upper; a TP of FF is
  // accepted but 04 refused since only three transponders exist; SID takes 0 to 65535; PCR text is
  // trimmed and shown as five digits; frequencies below the band or with stray characters are
  // refused.
  for (const auto& c : cases) {
    EditedLists l = Sample();
    const EditedLists before = l;
    const std::string error = SetField(l, c.type, 0, c.column, c.text, false);
    EXPECT_EQ(error.empty(), c.accepted) << c.column << " " << c.text << ": " << error;
    if (!c.accepted) {
      // A refused edit must leave both lists exactly as they were.
      EXPECT_EQ(l, before) << c.text;
    }
    EXPECT_EQ(FieldText(l, c.type, 0, c.column, false), c.shown) << c.text;
  }
  // Moving to the high band keeps the frequency and sets the band bit.
  EditedLists l = Sample();
  // Switching to H/U keeps the shown 10714000 kHz while the flags byte 11 gains kHorizontal and
  // kHighBand.
  ASSERT_EQ(SetField(l, ListType::Transponders, 0, kTpLnb, "H/U", false), "");
  EXPECT_EQ(FieldText(l, ListType::Transponders, 0, kTpFreq, false), "10714000");
  EXPECT_EQ(static_cast<uint8_t>(l.transponders[0][11]), kHorizontal | kHighBand);
  // With the Pioneer swap the SR is typed as the export shows it.
  ASSERT_EQ(SetField(l, ListType::Transponders, 0, kTpSr, "19", true), "");
  EXPECT_EQ(static_cast<uint8_t>(l.transponders[0][9]), 0x1B);
  // A new name is padded with zero bytes, whatever stood after the old one.
  l.channels[0].replace(0, 16, std::string("AB\0GARBAGE......", 16));
  ASSERT_EQ(SetField(l, ListType::Channels, 0, kChName, "XY", false), "");
  // All 14 bytes after XY are zero, so no old bytes survive past the terminator.
  EXPECT_EQ(l.channels[0].substr(0, 16), std::string("XY") + std::string(14, '\0'));
}

TEST(ListEditing, NamesTypedAreTheReceiversBytes) {
  std::string error;
  // Typed UTF-8 is converted to the receiver's single-byte form: é (C3 A9) becomes E9.
  EXPECT_EQ(ReceiverNameBytes("Caf\xC3\xA9 TV", error), std::string("Caf\xE9 TV"));
  EXPECT_EQ(ReceiverNameBytes("", error), std::string());
  // The euro sign has no single-byte form here and is refused, with its code point named in the
  // error.
  EXPECT_FALSE(ReceiverNameBytes("\xE2\x82\xAC uro", error));
  EXPECT_NE(error.find("U+20AC"), std::string::npos) << error;
  // A tab is refused as well.
  EXPECT_FALSE(ReceiverNameBytes("Tab\there", error));
  // Seventeen é are refused: the limit counts characters, as 16 ASCII characters pass above.
  EXPECT_FALSE(
      ReceiverNameBytes("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                        "\xC3\xA9\xC3\xA9\xC3\xA9",
                        error));                   // 17 characters, 34 UTF-8 bytes
  // A lone lead byte is an incomplete UTF-8 sequence.
  EXPECT_FALSE(ReceiverNameBytes("\xC3", error));  // cut off
}

TEST(ListEditing, FindMatchesNameServiceOrTransponder) {
  const EditedLists l = Sample();
  auto matches = [&](const std::string& text) {
    std::vector<int> rows;
    for (int r = 0; r < static_cast<int>(l.channels.size()); ++r)
      if (RowMatches(l, ListType::Channels, r, text)) rows.push_back(r);
    return rows;
  };
  // Empty text matches every row.
  EXPECT_EQ(matches("").size(), 6u);
  EXPECT_EQ(matches("b"), (std::vector<int>{1}));      // name, any case
  EXPECT_EQ(matches("100").size(), 6u);                // every service ID is 100
  // Only C refers to transponder 3, and no name or SID of any channel contains 3.
  EXPECT_EQ(matches("3"), (std::vector<int>{2}));      // transponder number
  EXPECT_EQ(matches("11500"), (std::vector<int>{2}));  // start of its frequency
  // Transponder rows match on their own frequency: row 1 is 11000000 kHz.
  EXPECT_TRUE(RowMatches(l, ListType::Transponders, 1, "11000"));
  EXPECT_FALSE(RowMatches(l, ListType::Transponders, 1, "10714"));
}

TEST(ListEditing, TrailingUnusedRecordsAreNotEdited) {
  const std::string channels = Ch("A", 2) + UnusedChannelRecord() + Ch("B", 1) +
                               UnusedChannelRecord() + std::string(30, '\xFF');
  const auto c = SplitRecords(ListType::Channels, channels);
  // The trailing unused records and the all-0xFF record are dropped, but the unused record between
  // A and B is kept to hold B's position.
  ASSERT_EQ(c.size(), 3u);  // the unused record between two channels stays
  // The second transponder is unused but referred to, so it stays; the rest goes.
  const std::string tps = Tp(10714000) + std::string(12, '\0') + std::string(36, '\0');
  // Passing the channels lets SplitRecords keep the zeroed transponder 2 because A refers to it;
  // the three zero records after it go.
  EXPECT_EQ(SplitRecords(ListType::Transponders, tps, &c).size(), 2u);
}

// ---- The reference order ---------------------------------------------------------------

TEST(ReferenceOrder, MatchesByServiceThenByName) {
  // Our list: transponders 1 = 10714000, 2 = 11000000.
  EditedLists ours;
  ours.hasChannels = ours.hasTransponders = true;
  ours.transponders = {Tp(10714000), Tp(11000000)};
  ReferenceList ref;
  ref.hasTransponders = true;
  // The reference numbers its transponders the other way round.
  ref.transponders = {Tp(11000000), Tp(10714000)};
  struct Case {
    const char* what;
    std::vector<std::string> ours, reference;
    std::vector<std::string> expected;  // names after
    int byName, missing, leftOver;
  };
  // Matches compare SID and transponder frequency, not transponder number, since the lists number
  // them the other way round: our A on 1 (10714000) pairs with reference A on 2. When the SID
  // differs, as for B (20 against 99), the pair is made by name. Gone has no partner and is
  // missing; X and Y are left over and follow the matched rows in their own order; two of our D
  // pair with the first two reference D, and the third is missing.
  const Case cases[] = {
      {"exact matches",
       {Ch("A", 1, 10), Ch("B", 2, 20), Ch("C", 1, 30)},
       {Ch("C", 2, 30), Ch("A", 2, 10), Ch("B", 1, 20)},
       {"C", "A", "B"},
       0,
       0,
       0},
      {"renamed channels match by service",
       {Ch("Old 1", 1, 10), Ch("Old 2", 2, 20)},
       {Ch("New 2", 1, 20), Ch("New 1", 2, 10)},
       {"Old 2", "Old 1"},
       0,
       0,
       0},
      {"a moved service matches by name",
       {Ch("A", 1, 10), Ch("B", 2, 20)},
       {Ch("B", 1, 99), Ch("A", 2, 10)},
       {"B", "A"},
       1,
       0,
       0},
      {"missing on either side",
       {Ch("A", 1, 10), Ch("X", 1, 77), Ch("B", 2, 20), Ch("Y", 2, 88)},
       {Ch("B", 1, 20), Ch("Gone", 1, 55), Ch("A", 2, 10)},
       {"B", "A", "X", "Y"},
       0,
       1,
       2},
      {"duplicates pair off in order",
       {Ch("D", 1, 10), Ch("D", 1, 10), Ch("E", 2, 20)},
       {Ch("E", 1, 20), Ch("D", 2, 10), Ch("D", 2, 10), Ch("D", 2, 10)},
       {"E", "D", "D"},
       0,
       1,
       0},
  };
  for (const auto& c : cases) {
    ours.channels = c.ours;
    ref.channels = c.reference;
    OrderReport report;
    // ReferenceOrder returns an order for our channels and fills the report with matches, missing
    // reference channels and our left-over channels.
    const RowOrder order = ReferenceOrder(ours, ref, report);
    EditedLists after = ours;
    Reorder(after, ListType::Channels, order);
    EXPECT_EQ(Names(after), c.expected) << c.what;
    int byName = 0;
    // Counts the matches made by name rather than by service.
    for (const auto& m : report.matches) byName += m.byName;
    EXPECT_EQ(byName, c.byName) << c.what;
    EXPECT_EQ(static_cast<int>(report.missing.size()), c.missing) << c.what;
    EXPECT_EQ(static_cast<int>(report.leftOver.size()), c.leftOver) << c.what;
  }
  // Without the reference's transponders (a text list) names decide.
  ours.channels = {Ch("A", 1, 10), Ch("B", 2, 20)};
  // The SIDs here point the other way (reference B has A's SID 10), so the B, A result shows that
  // names decided.
  ReferenceList text;
  text.channels = {Ch("B", 1, 10), Ch("A", 2, 20)};
  OrderReport report;
  EditedLists after = ours;
  Reorder(after, ListType::Channels, ReferenceOrder(ours, text, report));
  EXPECT_EQ(Names(after), (std::vector<std::string>{"B", "A"}));
  // The report names each match by our channel number and the reference's.
  const std::string lines = FormatOrderReport(ours, text, report);
  EXPECT_NE(lines.find("Matched 2: 0 by service ID and frequency, 2 by name."), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("channel 2 \"B\" as reference channel 1 \"B\""), std::string::npos) << lines;
}

TEST(ReferenceOrder, ReadsImagesBinaryListsAndTexts) {
  testing::TempDir dir;
  testing::ImageApp img;  // 100 channels on 20 transponders
  const std::string image = samples::MakeSampleImage({});
  testing::WriteFile(dir.file("img.bin"), image);
  ReferenceList ref;
  std::string error;
  // A whole image supplies both lists, so hasTransponders is set.
  ASSERT_TRUE(ReadReferenceList(dir.file("img.bin"), img.texts, ref, error)) << error;
  EXPECT_EQ(ref.channels.size(), 100u);
  EXPECT_TRUE(ref.hasTransponders);

  const int tcs = FindBlock(img.doc, "TCS");
  // A bare TCS list file gives the channels without transponders.
  testing::WriteFile(dir.file("TCS"), ListBytesOfBlock(img.doc, tcs));
  ASSERT_TRUE(ReadReferenceList(dir.file("TCS"), img.texts, ref, error)) << error;
  EXPECT_EQ(ref.channels.size(), 100u);
  EXPECT_FALSE(ref.hasTransponders);

  // An exported CSV list also reads as a reference.
  ASSERT_EQ(img.app.ExportList(ListKindId::Channels, dir.file("tcs.csv")), Outcome::Done);
  ASSERT_TRUE(ReadReferenceList(dir.file("tcs.csv"), img.texts, ref, error)) << error;
  EXPECT_EQ(ref.channels.size(), 100u);

  const int tpt = FindBlock(img.doc, "TPT");
  // A transponder list alone, here 240 bytes, is refused as a reference, as is a missing file.
  testing::WriteFile(dir.file("TPT"), ListBytesOfBlock(img.doc, tpt).substr(0, 240));
  EXPECT_FALSE(ReadReferenceList(dir.file("TPT"), img.texts, ref, error));
  EXPECT_FALSE(ReadReferenceList(dir.file("absent"), img.texts, ref, error));
}

// ---- Storing into the image ------------------------------------------------------------

TEST(StoreEditedLists, StoresAsAnImportAndRefusesWhatDoesNotFit) {
  samples::SampleOptions o;
  o.channels = 300;
  o.transponders = 20;
  testing::ImageApp img(o);
  // A copy of the bytes to prove that storing unchanged lists leaves the image as it was.
  const std::string original(img.doc.data.bytes());
  const EditedLists before = img.app.ListsForEditing();
  ASSERT_EQ(before.channels.size(), 300u);

  // Nothing changed: nothing stored, not even the filling.
  EXPECT_EQ(img.app.StoreEditedLists(before, before), Outcome::Done);
  EXPECT_EQ(img.doc.data.bytes(), original);
  EXPECT_FALSE(img.doc.dataChanged);

  // Two channels fewer: the list keeps its 300 records (the box holds the block's count),
  // the last two unused; the transponder block is not touched.
  EditedLists after = before;
  // Removing rows 0 and 1 leaves 298 channels to store.
  RemoveRecords(after, ListType::Channels, {0, 1});
  const int tpt = FindBlock(img.doc, "TPT");
  // Kept to show the store leaves the unchanged TPT block alone.
  const std::string tptBytes = ListBytesOfBlock(img.doc, tpt);
  ASSERT_EQ(img.app.StoreEditedLists(before, after), Outcome::Done);
  EXPECT_TRUE(img.doc.dataChanged);
  const int tcs = FindBlock(img.doc, "TCS");
  // The block keeps 300 records of 30 bytes (9000): the first 298 * 30 = 8940 bytes are the edited
  // channels and the last two records are unused filling.
  EXPECT_EQ(img.doc.blocks[tcs].length, 300 * 30);
  const std::string stored = ListBytesOfBlock(img.doc, tcs);
  EXPECT_EQ(stored.substr(0, 298 * 30), JoinRecords(after.channels));
  EXPECT_EQ(stored.substr(298 * 30, 30), UnusedChannelRecord());
  EXPECT_EQ(ListBytesOfBlock(img.doc, tpt), tptBytes);
  // Reading back gives the edited channels without the filling.
  EXPECT_EQ(img.app.ListsForEditing().channels, after.channels);

  // A list too long for a block is refused whole, with nothing changed.
  const std::string now(img.doc.data.bytes());
  EditedLists huge = img.app.ListsForEditing();
  // 2183 * 30 = 65490 bytes, past the 65466 a block's list holds (2182 whole records).
  huge.channels.resize(2183, Ch("Z", 1));
  img.form.lists.tcsMax.text = "No Change";
  // A refusal stores nothing and reports why as the last text shown through the UI.
  EXPECT_EQ(img.app.StoreEditedLists(img.app.ListsForEditing(), huge), Outcome::Refused);
  EXPECT_EQ(img.doc.data.bytes(), now);
  ASSERT_FALSE(img.ui.texts().empty());
  EXPECT_EQ(img.ui.texts().back(),
            "The channel list no longer fits its block: 2183 entries need 65490 bytes, a block "
            "holds 65466 (2182 entries). Nothing was stored.");
}

TEST(StoreEditedLists, ApplyOrderStoresTheChannelsInTheReferencesOrder) {
  testing::TempDir dir;
  testing::ImageApp img;
  const EditedLists before = img.app.ListsForEditing();
  // The reference: this image's channels backwards, as a text list.
  ASSERT_EQ(img.app.ExportList(ListKindId::Channels, dir.file("tcs.txt")), Outcome::Done);
  std::vector<std::string> lines = testing::Lines(testing::ReadFile(dir.file("tcs.txt")));
  std::string reversed;
  // Reversing the exported lines gives a text reference in reverse order, written with CRLF line
  // ends.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it + "\r\n";
  testing::WriteFile(dir.file("rev.txt"), reversed);

  std::string report;
  // true asks for a dry run: only the report is filled.
  ASSERT_EQ(img.app.ApplyOrder(dir.file("rev.txt"), true, report), Outcome::Done);
  EXPECT_FALSE(img.doc.dataChanged);  // a dry run
  EXPECT_NE(report.find("Reference: 100 channels; this list: 100 channels."), std::string::npos);
  // Applied for real, the channels end up in reverse order.
  ASSERT_EQ(img.app.ApplyOrder(dir.file("rev.txt"), false, report), Outcome::Done);
  EXPECT_TRUE(img.doc.dataChanged);
  std::vector<std::string> expected(before.channels.rbegin(), before.channels.rend());
  EXPECT_EQ(img.app.ListsForEditing().channels, expected);
  // A missing reference file fails.
  EXPECT_EQ(img.app.ApplyOrder(dir.file("none.txt"), false, report), Outcome::Failed);
}

TEST(StoreEditedLists, AListFileKeepsItsLength) {
  testing::TempDir dir;
  testing::TestApp t;
  // 4 channels, then 2 unused records: the file holds 6.
  const std::string file = Ch("A", 1) + Ch("B", 2) + Ch("C", 1) + Ch("D", 2) +
                           UnusedChannelRecord() + UnusedChannelRecord();
  testing::WriteFile(dir.file("TCS"), file);
  EditedLists lists;
  int64_t records = 0;
  std::string error;
  // The loaded lists hold the four channels, while records keeps the file's six-record length for
  // storing back.
  ASSERT_TRUE(LoadListFileForEditing(dir.file("TCS"), lists, records, error)) << error;
  EXPECT_TRUE(lists.hasChannels);
  EXPECT_FALSE(lists.hasTransponders);
  EXPECT_EQ(lists.channels.size(), 4u);
  EXPECT_EQ(records, 6);
  RemoveRecords(lists, ListType::Channels, {0});
  // Storing pads the three remaining channels (bytes 30 to 119 of the old file) with unused
  // records up to six, so the file stays 180 bytes.
  ASSERT_EQ(StoreListFileEdits(t.svc, dir.file("TCS"), lists, records), Outcome::Done);
  EXPECT_EQ(testing::ReadFile(dir.file("TCS")), file.substr(30, 90) + UnusedChannelRecord() +
                                                    UnusedChannelRecord() + UnusedChannelRecord());

  testing::WriteFile(dir.file("junk"), "not a list");
  // A file that is not a list, or that does not exist, fails to load.
  EXPECT_FALSE(LoadListFileForEditing(dir.file("junk"), lists, records, error));
  EXPECT_FALSE(LoadListFileForEditing(dir.file("absent"), lists, records, error));
}

}  // namespace
}  // namespace tolvarin
