// The loaded image: the DataArea, what the block scan derives from it, the file it came from
// and whether it has changed since. Nothing here belongs to a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data_area.h"

namespace tolvarin {

enum class ReceiverFamily { Philips, Asscom, Pioneer, Strong, PhilipsDsi };

struct BlockEntry {
  int32_t start = 0;   // offset of the block's data in the DataArea
  int32_t length = 0;  // bytes at start
  std::string name;    // marker as read, "SET", "CODE", "----", or "" (absent)
};

inline constexpr int kBlockCount = 8;

struct Document {
  DataArea data;

  // Derived by ScanBlocks.
  ReceiverFamily family = ReceiverFamily::Philips;
  int32_t blockSize = 65536;
  std::array<BlockEntry, kBlockCount> blocks{};
  std::vector<std::string> blockList;
  bool pgeteMarkerSeen = false;
  std::string fileTypeDisplay;

  std::string currentFileName;
  bool dataChanged = false;
};

}  // namespace tolvarin
