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
#include "core/data_area.h"
#include "core/user_interface.h"
#include "lists/max_entries_box.h"

namespace tolvarin {

enum class ReceiverFamily { Philips, Asscom, Pioneer, Strong, PhilipsDsi };

struct BlockEntry {
  int32_t start = 0;   // offset of the block's data in the DataArea
  int32_t length = 0;  // bytes at start
  std::string name;    // marker as read, "SET", "CODE", "----", or "" (absent)
};

inline constexpr int kBlockCount = 8;

// The shared conversion buffers: the list bytes and its formatted lines.
struct ListBuffers {
  std::string buffer;              // ListBuffer
  std::vector<std::string> lines;  // ListLines, line 1 is lines[0]
};

struct Workspace {
  Workspace(UserInterface& ui, const MessageTable& texts, SettingsStore& settings)
      : ui(ui), texts(texts), settings(settings) {}

  UserInterface& ui;
  const MessageTable& texts;
  SettingsStore& settings;

  DataArea data;

  // Derived by ScanBlocks.
  ReceiverFamily family = ReceiverFamily::Philips;
  int32_t blockSize = 65536;
  std::array<BlockEntry, kBlockCount> blocks{};
  std::vector<std::string> blockList;
  int selectedBlock = -1;
  bool pgeteMarkerSeen = false;
  std::string fileTypeDisplay;
  bool scanned = false;  // a data file has been scanned at least once

  // File state.
  std::string currentFileName;
  bool dataChanged = false;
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

  const std::string& T(int index) const { return texts[index]; }
  // Fills the maximum boxes (transponder box first) in the current language.
  void FillMaxBoxes();
  // Enables the commands that need a data area and selects the first block.
  void EnableButtons() {
    fileCommandsEnabled = true;
    if (!blockList.empty()) selectedBlock = 0;
  }
  // Status line: the action and a detail.
  void ShowStatus(const std::string& action, const std::string& detail = {}) {
    ui.showStatus(action, detail);
  }
};

}  // namespace tolvarin
