// The services and the loaded image together, for the receiver session until it takes its
// image as a copy.
#pragma once

#include <string>

#include "core/document.h"
#include "core/services.h"

namespace tolvarin {

struct Workspace : Services, Document {
  Workspace(UserInterface& ui, const MessageTable& texts, SettingsStore& settings)
      : Services(ui, texts, settings) {}

  int selectedBlock = -1;
  std::string sizeField;
  // Receiver-ID search positions, most recently found first.
  std::string knownIdLocations;

  void EnableButtons() {
    if (!blockList.empty()) selectedBlock = 0;
  }
};

}  // namespace tolvarin
