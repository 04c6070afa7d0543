/*
 * Fills both maximum-entry boxes with the no-change entry first, then their choices.
 */
#include "core/workspace.h"

namespace tolvarin {

void Workspace::FillMaxBoxes() {
  tptMax.Fill(T(msg::kNoChange), TransponderMaxChoices());
  tcsMax.Fill(T(msg::kNoChange), ChannelMaxChoices());
}

}  // namespace tolvarin
