#include "receiver/segments.h"

#include "core/text_format.h"
#include "receiver/protocol.h"

namespace tolvarin::receiver {
namespace {

bool NameHasData(const std::string& name) {
  return name == "SET" || name == "TSR" || name == "CODE" || name == "TCS" || name == "TPT";
}

std::string Name4(const Document& image, int b) {
  if (b < 0 || b >= kBlockCount) return {};
  return image.blocks[b].name.substr(0, 4);
}

}  // namespace

int64_t SegmentStart(int s) {
  return s <= 1 ? int64_t{s} * 0x10000 : int64_t{s - 1} * 0x20000;
}

int64_t SegmentSize(int s) {
  return s <= 1 ? 0x10000 : 0x20000;
}

int BlockToSegment(int b) {
  return b <= 1 ? b : 1 + b / 2;
}

const char* SegmentTag(SegmentState state) {
  switch (state) {
    case SegmentState::Selected:
    case SegmentState::SelectedLocked:
      return "1";
    case SegmentState::Done:
      return "2";
    default:
      return "0";
  }
}

bool StateClickable(SegmentState state) {
  return state == SegmentState::Selected || state == SegmentState::Unselected;
}

bool SegmentHasData(const Document& image, int s, bool fullFirmware) {
  if (s >= 5) return fullFirmware;
  if (s <= 1) return NameHasData(image.blocks[s].name);
  const int first = 2 * (s - 1);
  return NameHasData(image.blocks[first].name) || NameHasData(image.blocks[first + 1].name);
}

std::string SegmentTooltip(const Document& image, const Services& services, int s,
                           bool withBlocks) {
  std::string t = services.T(msg::kSegmentNr) + " : " + std::to_string(s + 1) + ", " +
                  (s < 5 ? services.T(msg::kDataArea) : services.T(msg::kFirmware)) + ", ";
  auto block = [&](int b) {
    return services.T(msg::kBlock) + " " + std::to_string(b) + " : " + Name4(image, b) + ", ";
  };
  if (withBlocks && s <= 1) t += block(s);
  if (withBlocks && s >= 2 && s <= 4) t += block(2 * (s - 1)) + block(2 * (s - 1) + 1);
  t += services.T(msg::kStart) + " : " +
       HexPad(kFlashBase + static_cast<uint32_t>(SegmentStart(s)), 1) + " " +
       services.T(msg::kLength) + " : " + (s <= 1 ? "64Kb" : "128Kb");
  return t;
}

std::string BlockLabel(const Document& image, int b) {
  return std::to_string(b) + " : " + Name4(image, b);
}

}  // namespace tolvarin::receiver
