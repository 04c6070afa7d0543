#include "core/workspace.h"

namespace tolvarin {

void Workspace::FillMaxBoxes() {
  tptMax.Fill(T(180), TransponderMaxChoices());
  tcsMax.Fill(T(180), ChannelMaxChoices());
}

}  // namespace tolvarin
