// The state every subsystem shares for the whole run: the DataArea and what the block scan
// derives from it, the current file, the main window's file boxes and options, the list
// working buffers, and the seams to the user and the settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/message_table.h"
#include "config/settings_store.h"
#include "core/document.h"
#include "core/services.h"
#include "core/user_interface.h"
#include "lists/max_entries_box.h"

namespace tolvarin {

// The shared conversion buffers: the list bytes and its formatted lines.
struct ListBuffers {
  std::string buffer;              // ListBuffer
  std::vector<std::string> lines;  // ListLines, line 1 is lines[0]
};

struct Workspace : Services, Document {
  Workspace(UserInterface& ui, const MessageTable& texts, SettingsStore& settings)
      : Services(ui, texts, settings) {}

  int selectedBlock = -1;
  std::string sizeField;
  bool fileCommandsEnabled = false;  // Enable_Buttons has run: a data area is loaded

  // Main window fields the operations read and write.
  std::string tcsBinBox = "TCS";
  std::string tcsTxtBox = "TCS.txt";
  std::string tptBinBox = "TPT";
  std::string tptTxtBox = "TPT.txt";
  bool cleanNames = false;   // "Cleanup Names"
  bool pioneerSwap = false;  // "Pioneer/Servi8 TPTSwap"
  MaxEntriesBox tcsMax;
  MaxEntriesBox tptMax;

  // Receiver-ID search positions, most recently found first.
  std::string knownIdLocations;

  ListBuffers lists;

  // Fills the maximum boxes (transponder box first) in the current language.
  void FillMaxBoxes();
  // Enables the commands that need a data area and selects the first block.
  void EnableButtons() {
    fileCommandsEnabled = true;
    if (!blockList.empty()) selectedBlock = 0;
  }
};

}  // namespace tolvarin
