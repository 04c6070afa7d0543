// Tools that tidy the lists in the DataArea, and the rules of the maximum boxes.
#pragma once

#include "core/workspace.h"

namespace tolvarin {

// Flips DiSEqC port A/B of every used transponder (first byte not 0) in every TPT block, for
// receivers fed by a monoblock LNB. True when a TPT block was found.
bool SwapDiseqc(Workspace& ws);

// Removes from the first transponder list every transponder no channel refers to and renumbers
// the channels; offers to copy the cleaned list to further TPT blocks. A channel that refers
// beyond the list is left as it is. True when the DataArea was changed.
bool CleanupTransponders(Workspace& ws);

// Run when a maximum box loses the focus (and by the block scan after it set the box's text).
void CmbTCS_Validate(Workspace& ws);
void CmbTPT_Validate(Workspace& ws);

}  // namespace tolvarin
