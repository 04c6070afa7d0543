/*
 * Fills the main window's two maximum-entry boxes with the no-change text and their choices, and
 * after a block scan copies each list block's record count into its box.
 */
#include "lists/list_context.h"

#include "core/block_table.h"
#include "core/text_format.h"

namespace tolvarin {

void ListOptions::FillMaxBoxes(const MessageTable& texts) {
  tptMax.Fill(texts[msg::kNoChange], TransponderMaxChoices());
  tcsMax.Fill(texts[msg::kNoChange], ChannelMaxChoices());
}

void ListOptions::FollowScan(const Document& doc, const MessageTable& texts) {
  for (const BlockEntry& e : doc.blocks) {
    const int64_t records = ListRecordCount(e);
    if (records < 0) continue;
    // Any counted block not named TCS, in any case, goes to the transponder box.
    MaxEntriesBox& box = ToUpper(e.name) == "TCS" ? tcsMax : tptMax;
    box.text = std::to_string(records);
    box.Validate(texts[msg::kNoChange]);
  }
  pioneerSwap = PioneerSwapDefault(doc);
}

}  // namespace tolvarin
