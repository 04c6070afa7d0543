// Where two images differ, byte by byte: each block's span and whatever follows the
// last block (the firmware code of a full image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document.h"

namespace tolvarin {

struct RegionDifference {
  int block = -1;                // 0 to 7; -1 for the bytes after the last block
  std::string oldName, newName;  // the blocks' names as scanned; "" when absent
  int64_t first = 0, last = 0;   // image offsets of the first and the last differing byte
  int64_t count = 0;             // differing bytes; a byte present on one side only counts
};

// The regions laid out as in the old image (its family's block stride), in order. Both
// documents must have been scanned.
std::vector<RegionDifference> DiffImageBytes(const Document& oldImage, const Document& newImage);

}  // namespace tolvarin
