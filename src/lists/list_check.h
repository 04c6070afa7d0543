// The plausibility checks of an image's lists or of a list file: transponder references,
// duplicate services, unreadable names, frequencies outside the band, length words and list
// lengths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"
#include "lists/list_diff.h"

namespace tolvarin {

// The satellite band a transponder frequency must lie in. The receivers add a 9.75 or
// 10.6 GHz local oscillator to the stored frequency, so only the Ku band can be stored.
inline constexpr int64_t kKuBandLowKhz = 10700000;
inline constexpr int64_t kKuBandHighKhz = 12750000;

struct Finding {
  int block = -1;  // the image block; -1 for a list file
  ListType type = ListType::Channels;
  int64_t record = 0;  // 1-based; 0 for the list as a whole
  std::string label;   // RecordLabel of the record, empty for the list as a whole
  std::string text;
};

// Every TCS and TPT block of a scanned image. Channels are checked against the image's first
// transponder block.
std::vector<Finding> CheckImage(const Document& doc);
// A list file; a channel list alone has no transponders to check its references against.
std::vector<Finding> CheckListFile(ListType type, std::string_view bytes);

// A channel list and a transponder list held apart from an image (either may be absent); the
// channels are checked against the transponders when both are there.
std::vector<Finding> CheckListPair(const std::string* channels, const std::string* transponders);

// One line a finding: "block 0 TCS channel 12 \"News\": ...", then the number of findings.
std::string FormatFindings(const std::vector<Finding>& findings);

}  // namespace tolvarin
