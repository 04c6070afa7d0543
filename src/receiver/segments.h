// The segment bar: 17 segments over the 2 MB flash, each with a selection state that decides
// what a Write programs and what a Compare reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/services.h"

namespace tolvarin::receiver {

inline constexpr int kSegmentCount = 17;
inline constexpr int kLastDataSegment = 4;
inline constexpr int kLastFirmwareSegment = 16;

enum class SegmentState : int {
  Selected = 1,
  Unselected = 2,
  SelectedLocked = 3,
  UnselectedLocked = 4,
  Done = 5,
};

// DataArea offset and size of segment s.
int64_t SegmentStart(int s);
int64_t SegmentSize(int s);
int BlockToSegment(int b);

// The flash sectors a segment is erased as, as DataArea offset and size: the first segment
// is three sectors (32, 16 and 16 KB), every other segment is one.
struct SectorRange {
  int64_t start;
  int64_t size;
};
std::vector<SectorRange> SegmentSectors(int s);

// "1" for the two selected states, "0" for the two unselected ones, "2" for Done.
const char* SegmentTag(SegmentState state);
bool StateClickable(SegmentState state);
inline bool IsSelected(SegmentState state) {
  return state == SegmentState::Selected || state == SegmentState::SelectedLocked;
}

// The data blocks of the image's block table whose place in the image overlaps the 64 KB
// flash block f, in order. A block's place is its whole stride: 16 KB for Philips DSI, four
// to a flash block; 65544 bytes with an 8-byte prefix for Strong, so that each reaches into
// the next flash block.
std::vector<int> DataBlocksInFlashBlock(const Document& image, int f);
// Whether a block in flash block f holds data (a list, the settings or code).
bool FlashBlockHasData(const Document& image, int f);

// Whether the loaded image holds data in segment s (a firmware segment when the full-firmware
// option is on).
bool SegmentHasData(const Document& image, int s, bool fullFirmware);
std::string SegmentTooltip(const Document& image, const Services& services, int s, bool withBlocks);
// A read-first backup holds only the segments that were read; the others are stored as $FF.
// Which ones it holds is written in a small text file beside it (the backup's name + ".txt"),
// together with a checksum of the backup, so that only that very content is taken for it.
std::string BackupNotePath(const std::string& backupPath);
std::string BackupNote(const std::string& backupPath, const std::string& bytes,
                       const std::vector<int>& segments);
// The segments (0-based) the note beside imagePath says the image holds; empty when there is
// no note, or it belongs to other content than bytes.
std::vector<int> BackupSegments(const std::string& imagePath, std::string_view bytes);
// "1, 2, 4" for segments 0, 1 and 3.
std::string SegmentNumbers(const std::vector<int>& segments);

// The label of data-area block b: "3 : TCS".
std::string BlockLabel(const Document& image, int b);

}  // namespace tolvarin::receiver
