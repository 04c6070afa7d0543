// What the main window shows and keeps besides the loaded image: the four list file boxes, the
// list options, the scope, the selected block, AutoEdit, the layout and the size field.
#pragma once

#include <optional>
#include <string>

#include "config/launcher.h"
#include "core/data_files.h"
#include "core/setting_keys.h"
#include "lists/list_context.h"

namespace tolvarin {

struct MainFormState {
  std::string tcsBinBox = settings::kDefaultTCSBin;
  std::string tcsTxtBox = settings::kDefaultTCSTxt;
  std::string tptBinBox = settings::kDefaultTPTBin;
  std::string tptTxtBox = settings::kDefaultTPTTxt;
  ListOptions lists;  // "Cleanup Names", "Pioneer/Servi8 TPTSwap", the maximum boxes
  bool autoEdit = false;
  ButtonConfigs buttons;  // the two custom buttons
  BlockScope scope = BlockScope::DataOnly;
  int selectedBlock = -1;            // the selected line of the block list
  bool fileCommandsEnabled = false;  // Enable_Buttons has run: a data area is loaded
  std::string sizeField;             // "524288 bytes"
  bool expanded = false;             // the expanded layout ("AdvOptions")
  std::optional<int> left, top;      // the stored window position in twips, when there is one
};

}  // namespace tolvarin
