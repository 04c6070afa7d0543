#include "receiver/segments.h"

#include <algorithm>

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

// The flash blocks of data-area segment s.
std::vector<int> FlashBlocksOf(int s) {
  if (s <= 1) return {s};
  return {2 * (s - 1), 2 * (s - 1) + 1};
}

// The data blocks in the flash blocks of segment s, each once.
std::vector<int> DataBlocksInSegment(const Document& image, int s) {
  std::vector<int> blocks;
  for (int f : FlashBlocksOf(s))
    for (int b : DataBlocksInFlashBlock(image, f))
      if (blocks.empty() || blocks.back() < b) blocks.push_back(b);
  return blocks;
}

}  // namespace

std::vector<int> DataBlocksInFlashBlock(const Document& image, int f) {
  const int64_t stride =
      image.family == ReceiverFamily::Strong ? 65544 : std::max<int64_t>(image.blockSize, 1);
  const int64_t from = int64_t{f} * kBlockBytes, to = from + kBlockBytes;
  std::vector<int> blocks;
  for (int b = 0; b < kBlockCount; ++b) {
    const int64_t start = b * stride, end = start + stride;
    if (start < to && end > from) blocks.push_back(b);
  }
  return blocks;
}

bool FlashBlockHasData(const Document& image, int f) {
  for (int b : DataBlocksInFlashBlock(image, f))
    if (NameHasData(image.blocks[b].name)) return true;
  return false;
}

bool FlashBlockIsEmpty(const Document& image, int f) {
  const std::vector<int> blocks = DataBlocksInFlashBlock(image, f);
  for (int b : blocks)
    if (image.blocks[b].name != "----") return false;
  return !blocks.empty();
}

int64_t SegmentStart(int s) {
  return s <= 1 ? int64_t{s} * 0x10000 : int64_t{s - 1} * 0x20000;
}

int64_t SegmentSize(int s) {
  return s <= 1 ? 0x10000 : 0x20000;
}

int BlockToSegment(int b) {
  return b <= 1 ? b : 1 + b / 2;
}

std::vector<SectorRange> SegmentSectors(int s) {
  if (s == 0) return {{0, 0x8000}, {0x8000, 0x4000}, {0xC000, 0x4000}};
  return {{SegmentStart(s), SegmentSize(s)}};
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
  for (int f : FlashBlocksOf(s))
    if (FlashBlockHasData(image, f)) return true;
  return false;
}

std::string SegmentTooltip(const Document& image, const Services& services, int s,
                           bool withBlocks) {
  std::string t = services.T(msg::kSegmentNr) + " : " + std::to_string(s + 1) + ", " +
                  (s < 5 ? services.T(msg::kDataArea) : services.T(msg::kFirmware)) + ", ";
  if (withBlocks && s <= 4)
    for (int b : DataBlocksInSegment(image, s))
      t += services.T(msg::kBlock) + " " + std::to_string(b) + " : " + Name4(image, b) + ", ";
  t += services.T(msg::kStart) + " : " +
       HexPad(kFlashBase + static_cast<uint32_t>(SegmentStart(s)), 1) + " " +
       services.T(msg::kLength) + " : " + (s <= 1 ? "64Kb" : "128Kb");
  return t;
}

std::string BlockLabel(const Document& image, int b) {
  return std::to_string(b) + " : " + Name4(image, b);
}

}  // namespace tolvarin::receiver
