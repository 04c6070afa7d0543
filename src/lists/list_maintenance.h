// Tools that tidy the lists in the DataArea, and the rules of the maximum boxes.
#pragma once

#include "core/outcome.h"
#include "lists/list_context.h"

namespace tolvarin {

// Flips DiSEqC port A/B of every used transponder (first byte not 0) in every TPT block, for
// receivers fed by a monoblock LNB. Refused when there is no TPT block.
Outcome SwapDiseqc(ListContext& lc);

// Removes from the first transponder list every transponder no channel refers to and renumbers
// the channels; offers to copy the cleaned list to further TPT blocks. A channel that refers
// beyond the list is left as it is. Refused when there is no TPT block; Done otherwise, with
// DataChanged set when something was removed. copies counts the blocks the list was copied to;
// the caller rescans the blocks after a copy, since it changes their headers.
Outcome CleanupTransponders(ListContext& lc, int* copies = nullptr);

// Run when a maximum box loses the focus (and by the block scan after it set the box's text).
void CmbTCS_Validate(ListOptions& options, const MessageTable& texts);
void CmbTPT_Validate(ListOptions& options, const MessageTable& texts);

}  // namespace tolvarin
