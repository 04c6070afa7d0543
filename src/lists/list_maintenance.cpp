#include "lists/list_maintenance.h"

#include <vector>

#include "core/block_table.h"
#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {

bool SwapDiseqc(Workspace& ws) {
  std::string report;
  bool found = false;
  {
    BusyPointer busy(ws.ui);
    ws.ShowStatus(ws.T(msg::kConverting) + " " + ws.T(msg::kTpt));
    for (int k = 0; k < kBlockCount; ++k) {
      const BlockEntry& e = ws.blocks[k];
      if (e.name != "TPT") continue;
      found = true;
      int64_t count = 0;
      const int64_t records = ListLengthInBlock(ws, k) / kTransponderRecordSize;
      for (int64_t i = 0; i < records; ++i) {
        const int64_t at = int64_t{e.start} + i * kTransponderRecordSize;
        if (ws.data.ByteAt(at) == 0) continue;
        ws.data.SetByte(at + 11, ws.data.ByteAt(at + 11) ^ 0x08);
        ++count;
      }
      ws.dataChanged = true;
      report +=
          ws.T(msg::kBlock) + " " + SignedNumber(k) + " : " + SignedNumber(count) + " " + ws.T(msg::kTranspondersSwapped) + kCrLf;
    }
  }
  if (!found) {
    ws.ui.message(ws.T(msg::kNoTptBlockAborting), Icon::Critical);
    return false;
  }
  ws.ui.message(report, Icon::Information);
  return true;
}

bool CleanupTransponders(Workspace& ws) {
  const int t = FirstListBlock(ws, "TPT");
  if (t < 0) {
    ws.ui.message(ws.T(msg::kNoTptBlockAborting), Icon::Critical);
    return false;
  }
  const BlockEntry& list = ws.blocks[t];
  // Only what lies inside the blocks is read as records and changed.
  const int64_t listLength = ListLengthInBlock(ws, t);
  const int64_t tpCount = listLength / kTransponderRecordSize;

  // Marking. A reference beyond the list (dangling) is not marked: there is no transponder to
  // keep for it, and the new list must stay within the old one's data range.
  std::vector<int> newNumber(256, 0);
  std::vector<bool> used(256, false);
  int maxTp = 0;
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = ws.blocks[k];
    if (e.name != "TCS") continue;
    const int64_t records = ListLengthInBlock(ws, k) / kChannelRecordSize;
    for (int64_t i = 0; i < records; ++i) {
      const int v = ws.data.ByteAt(int64_t{e.start} + i * kChannelRecordSize + 17);
      if (v == 0 || v == 255 || v > tpCount) continue;
      used[v] = true;
      if (v > maxTp) maxTp = v;
    }
  }

  int m = 0;
  std::string& cleaned = ws.lists.buffer;
  cleaned.clear();
  for (int i = 1; i <= maxTp; ++i) {
    if (!used[i]) continue;
    newNumber[i] = ++m;
    cleaned += ws.data.Read(int64_t{list.start} + int64_t{i - 1} * kTransponderRecordSize,
                            kTransponderRecordSize);
  }
  if (m == maxTp) {
    ws.ui.message(ws.T(msg::kNoUnusedTransponders), Icon::Information);
    return false;
  }

  ws.dataChanged = true;
  ws.data.Fill(list.start, listLength, 0x00);
  ws.data.Write(list.start, cleaned);

  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = ws.blocks[k];
    if (e.name != "TCS") continue;
    const int64_t records = ListLengthInBlock(ws, k) / kChannelRecordSize;
    for (int64_t i = 0; i < records; ++i) {
      const int64_t at = int64_t{e.start} + i * kChannelRecordSize + 17;
      const int v = ws.data.ByteAt(at);
      if (v != 0 && v <= maxTp) ws.data.SetByte(at, static_cast<uint8_t>(newNumber[v]));
    }
  }

  ws.ui.message(ws.T(msg::kTransponderListCleaned) + kCrLf + ws.T(msg::kOriginalCount) + " " + SignedNumber(maxTp) + " " + ws.T(msg::kEntries) + kCrLf +
                    ws.T(msg::kCleanedCount) + " " + SignedNumber(m) + " " + ws.T(msg::kEntries),
                Icon::Information);

  // The copy takes the end of the header (with the length fields) and the list. It is counted
  // from the block body, where the header starts, so a block with a prefix gets the whole list.
  const int64_t from = BlockBodyStart(ws, t) + 0x26;
  const int64_t count = listLength + 30;
  const std::string copy = ws.data.Read(from, count);
  for (int k = t + 1; k < kBlockCount; ++k) {
    if (ws.blocks[k].name != "TPT") continue;
    const std::string q = ws.T(msg::kBlock) + " " + SignedNumber(k) + " " + ws.T(msg::kAlsoContainsTransponderList) + kCrLf + ws.T(msg::kCopyCleanedTptQuestion) +
                          " " + SignedNumber(t) + ws.T(msg::kToThisBlockQuestion);
    if (ws.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes) continue;
    ws.data.Write(BlockBodyStart(ws, k) + 0x26, copy);
    ScanBlocks(ws);
  }
  return true;
}

void CmbTCS_Validate(Workspace& ws) {
  ws.tcsMax.Validate(ws.T(msg::kNoChange));
}
void CmbTPT_Validate(Workspace& ws) {
  ws.tptMax.Validate(ws.T(msg::kNoChange));
}

}  // namespace tolvarin
