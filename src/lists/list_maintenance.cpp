/*
 * Edits the transponder (TPT) and channel (TCS) lists in place in the document's data. SwapDiseqc
 * toggles one bit in each used transponder record. CleanupTransponders drops the transponders no
 * channel refers to, renumbers the channels' transponder bytes and can copy the result into later
 * TPT blocks. Both find blocks in lc.doc.blocks by name, read only whole records within each
 * block's list length, set dataChanged before they report through lc.svc.ui, and the two
 * validators pass the translated "No Change" text to the maximum boxes' rule.
 */
#include "lists/list_maintenance.h"

#include <vector>

#include "core/block_table.h"
#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {

// Every block named TPT is handled, not only the first, and the report gets one line per block
// with its index and the number of records toggled.
Outcome SwapDiseqc(ListContext& lc) {
  std::string report;
  bool found = false;
  {
    // The braces bound the busy pointer's lifetime, so it ends before either message box is shown.
    BusyPointer busy(lc.svc.ui);
    lc.svc.ShowStatus(lc.svc.T(msg::kConverting) + " " + lc.svc.T(msg::kTpt));
    for (int k = 0; k < kBlockCount; ++k) {
      const BlockEntry& e = lc.doc.blocks[k];
      if (e.name != "TPT") continue;
      found = true;
      int64_t count = 0;
      // Integer division drops a trailing partial record, so a list length of two and a half
      // records gives 2.
      const int64_t records = ListLengthInBlock(lc.doc, k) / kTransponderRecordSize;
      for (int64_t i = 0; i < records; ++i) {
        const int64_t at = int64_t{e.start} + i * kTransponderRecordSize;
        // A record whose first byte is 0 counts as unused and keeps its bit.
        if (lc.doc.data.ByteAt(at) == 0) continue;
        // XOR with 0x08 toggles a single bit of byte 11, so running the tool twice restores the
        // list.
        lc.doc.data.SetByte(at + 11, lc.doc.data.ByteAt(at + 11) ^ 0x08);
        ++count;
      }
      // Set for each TPT block found, even when no record in it was toggled.
      lc.doc.dataChanged = true;
      report += lc.svc.T(msg::kBlock) + " " + SignedNumber(k) + " : " + SignedNumber(count) + " " +
                lc.svc.T(msg::kTranspondersSwapped) + kCrLf;
    }
  }
  // found stays false only when no block is named TPT, and then nothing was written.
  if (!found) {
    lc.svc.ui.message(lc.svc.T(msg::kNoTptBlockAborting), Icon::Critical);
    return Outcome::Refused;
  }
  lc.svc.ui.message(report, Icon::Information);
  return Outcome::Done;
}

// copies is optional; it is set to 0 first so that every early return leaves a defined count.
Outcome CleanupTransponders(ListContext& lc, int* copies) {
  if (copies) *copies = 0;
  // Only the first TPT block is cleaned; later TPT blocks are only offered the copy below.
  const int t = FirstListBlock(lc.doc, "TPT");
  if (t < 0) {
    lc.svc.ui.message(lc.svc.T(msg::kNoTptBlockAborting), Icon::Critical);
    return Outcome::Refused;
  }
  const BlockEntry& list = lc.doc.blocks[t];
  // Only what lies inside the blocks is read as records and changed.
  const int64_t listLength = ListLengthInBlock(lc.doc, t);
  const int64_t tpCount = listLength / kTransponderRecordSize;

  // Marking. A reference beyond the list (dangling) is not marked: there is no transponder to
  // keep for it, and the new list must stay within the old one's data range.
  std::vector<int> newNumber(256, 0);
  std::vector<bool> used(256, false);
  int maxTp = 0;
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = lc.doc.blocks[k];
    if (e.name != "TCS") continue;
    const int64_t records = ListLengthInBlock(lc.doc, k) / kChannelRecordSize;
    for (int64_t i = 0; i < records; ++i) {
      const int v = lc.doc.data.ByteAt(int64_t{e.start} + i * kChannelRecordSize + 17);
      if (v == 0 || v == 255 || v > tpCount) continue;
      used[v] = true;
      if (v > maxTp) maxTp = v;
    }
  }

  // Kept transponders are packed in their old order. For example, if channels use 1, 3 and 4,
  // maxTp is 4, newNumber maps 1 to 1, 3 to 2 and 4 to 3, and m ends at 3 with three records
  // gathered.
  int m = 0;
  // The shared buffer in lc.buffers is reused for the cleaned bytes, so whatever it held before is
  // lost.
  std::string& cleaned = lc.buffers.buffer;
  cleaned.clear();
  for (int i = 1; i <= maxTp; ++i) {
    if (!used[i]) continue;
    newNumber[i] = ++m;
    cleaned += lc.doc.data.Read(int64_t{list.start} + int64_t{i - 1} * kTransponderRecordSize,
                                kTransponderRecordSize);
  }
  // m equals maxTp only when every number from 1 to maxTp is used, or when no channel refers to
  // any transponder; then the data is not touched.
  if (m == maxTp) {
    lc.svc.ui.message(lc.svc.T(msg::kNoUnusedTransponders), Icon::Information);
    return Outcome::Done;
  }

  lc.doc.dataChanged = true;
  // Zeroing the whole old list first leaves the freed tail records with a first byte of 0, which
  // SwapDiseqc skips as unused.
  lc.doc.data.Fill(list.start, listLength, 0x00);
  lc.doc.data.Write(list.start, cleaned);

  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = lc.doc.blocks[k];
    if (e.name != "TCS") continue;
    const int64_t records = ListLengthInBlock(lc.doc, k) / kChannelRecordSize;
    for (int64_t i = 0; i < records; ++i) {
      const int64_t at = int64_t{e.start} + i * kChannelRecordSize + 17;
      const int v = lc.doc.data.ByteAt(at);
      // Every nonzero value up to maxTp was marked above and so gets its new number; 255 and
      // dangling values beyond maxTp keep their byte.
      if (v != 0 && v <= maxTp) lc.doc.data.SetByte(at, static_cast<uint8_t>(newNumber[v]));
    }
  }

  lc.svc.ui.message(lc.svc.T(msg::kTransponderListCleaned) + kCrLf + lc.svc.T(msg::kOriginalCount) +
                        " " + SignedNumber(maxTp) + " " + lc.svc.T(msg::kEntries) + kCrLf +
                        lc.svc.T(msg::kCleanedCount) + " " + SignedNumber(m) + " " +
                        lc.svc.T(msg::kEntries),
                    Icon::Information);

  // The copy takes the end of the header (with the length fields) and the list. It is counted
  // from the block body, where the header starts, so a block with a prefix gets the whole list.
  const int64_t from = BlockBodyStart(lc.doc, t) + 0x26;
  // The copy is read once, after the cleaned list was written, so every block that accepts it gets
  // the same bytes.
  const int64_t count = listLength + 30;
  const std::string copy = lc.doc.data.Read(from, count);
  // Only TPT blocks after t are offered, each with its own question defaulting to No; a declined
  // block is left unchanged.
  for (int k = t + 1; k < kBlockCount; ++k) {
    if (lc.doc.blocks[k].name != "TPT") continue;
    const std::string q = lc.svc.T(msg::kBlock) + " " + SignedNumber(k) + " " +
                          lc.svc.T(msg::kAlsoContainsTransponderList) + kCrLf +
                          lc.svc.T(msg::kCopyCleanedTptQuestion) + " " + SignedNumber(t) +
                          lc.svc.T(msg::kToThisBlockQuestion);
    if (lc.svc.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes) continue;
    lc.doc.data.Write(BlockBodyStart(lc.doc, k) + 0x26, copy);
    if (copies) ++*copies;
  }
  return Outcome::Done;
}

// Both pass the translated "No Change" text, so an emptied box falls back to it.
void CmbTCS_Validate(ListOptions& options, const MessageTable& texts) {
  options.tcsMax.Validate(texts[msg::kNoChange]);
}
void CmbTPT_Validate(ListOptions& options, const MessageTable& texts) {
  options.tptMax.Validate(texts[msg::kNoChange]);
}

}  // namespace tolvarin
