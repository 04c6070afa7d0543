/*
 * Maps the 17 segments of the 2 MB flash to DataArea offsets, sizes and erase sectors, and relates
 * each segment's 64 KB flash blocks to the data blocks of the image's block table, for the data
 * checks, tooltips and labels of the segment bar. Segments 0 and 1 are one flash block each, and
 * every later segment is two. BackupNote writes the text file that records which segments a
 * read-first backup holds, together with a checksum of its bytes. BackupSegments reads that file
 * back and returns the segments only when the checksum still matches the bytes given.
 */
#include "receiver/segments.h"

#include <algorithm>

#include "core/file_io.h"
#include "core/text_format.h"
#include "receiver/protocol.h"

namespace tolvarin::receiver {
namespace {

bool NameHasData(const std::string& name) {
  return name == "SET" || name == "TSR" || name == "CODE" || name == "TCS" || name == "TPT";
}

// An out-of-range b gives an empty name rather than indexing past the block table. Otherwise it
// gives at most the first four characters.
std::string Name4(const Document& image, int b) {
  if (b < 0 || b >= kBlockCount) return {};
  return image.blocks[b].name.substr(0, 4);
}

// The flash blocks of data-area segment s.
std::vector<int> FlashBlocksOf(int s) {
  // Segment 2 is flash blocks 2 and 3, and segment 4 is flash blocks 6 and 7.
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

// Block b takes the bytes [b * stride, (b + 1) * stride). It is listed when that range overlaps
// flash block f. The stride is at least 1, so a zero blockSize does not put every block at offset
// 0. With a 16 KB stride, flash block 1 gets blocks 4 to 7.
std::vector<int> DataBlocksInFlashBlock(const Document& image, int f) {
  const int64_t stride =
      image.family == ReceiverFamily::Strong ? 65544 : std::max<int64_t>(image.blockSize, 1);
  const int64_t from = int64_t{f} * kBlockBytes, to = from + kBlockBytes;
  std::vector<int> blocks;
  for (int b = 0; b < kBlockCount; ++b) {
    const int64_t start = b * stride, end = start + stride;
    // This is a half-open overlap test: a block that ends exactly where the flash block starts is
    // not listed.
    if (start < to && end > from) blocks.push_back(b);
  }
  return blocks;
}

bool FlashBlockHasData(const Document& image, int f) {
  for (int b : DataBlocksInFlashBlock(image, f))
    if (NameHasData(image.blocks[b].name)) return true;
  return false;
}

int64_t SegmentStart(int s) {
  // Segment 0 is at 0, segment 1 at 0x10000, segment 2 at 0x20000 and segment 3 at 0x40000.
  // Segment 16 is at 0x1E0000 and ends at the 2 MB mark.
  return s <= 1 ? int64_t{s} * 0x10000 : int64_t{s - 1} * 0x20000;
}

int64_t SegmentSize(int s) {
  return s <= 1 ? 0x10000 : 0x20000;
}

int BlockToSegment(int b) {
  // The inverse of FlashBlocksOf: 2 and 3 give 2, and 4 and 5 give 3.
  return b <= 1 ? b : 1 + b / 2;
}

std::vector<SectorRange> SegmentSectors(int s) {
  // The three sectors of segment 0 add up to its 64 KB.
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

// The locked states and Done do not change on a click.
bool StateClickable(SegmentState state) {
  return state == SegmentState::Selected || state == SegmentState::Unselected;
}

bool SegmentHasData(const Document& image, int s, bool fullFirmware) {
  // Segments 5 and up are firmware. They count whenever the full-firmware option is on, whatever
  // the image holds.
  if (s >= 5) return fullFirmware;
  for (int f : FlashBlocksOf(s))
    if (FlashBlockHasData(image, f)) return true;
  return false;
}

std::string SegmentTooltip(const Document& image, const Services& services, int s,
                           bool withBlocks) {
  std::string t = services.T(msg::kSegmentNr) + " : " + std::to_string(s + 1) + ", " +
                  (s < 5 ? services.T(msg::kDataArea) : services.T(msg::kFirmware)) + ", ";
  // Blocks are listed only for the data segments 0 to 4.
  if (withBlocks && s <= 4)
    for (int b : DataBlocksInSegment(image, s))
      t += services.T(msg::kBlock) + " " + std::to_string(b) + " : " + Name4(image, b) + ", ";
  t += services.T(msg::kStart) + " : " +
       HexPad(kFlashBase + static_cast<uint32_t>(SegmentStart(s)), 1) + " " +
       services.T(msg::kLength) + " : " + (s <= 1 ? "64Kb" : "128Kb");
  return t;
}

namespace {

constexpr const char* kSegmentsKey = "Segments: ";
constexpr const char* kContentKey = "Content: ";

// FNV-1a, 64 bits: enough to tell a backup from an image edited since.
std::string Checksum(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return std::to_string(bytes.size()) + " " + HexPad(static_cast<int64_t>(h >> 32), 8) +
         HexPad(static_cast<int64_t>(h & 0xFFFFFFFF), 8);
}

}  // namespace

std::string BackupNotePath(const std::string& backupPath) {
  return backupPath + ".txt";
}

std::string SegmentNumbers(const std::vector<int>& segments) {
  std::string text;
  // The numbers shown are 1-based, and an empty list gives "none".
  for (int s : segments) text += (text.empty() ? "" : ", ") + std::to_string(s + 1);
  return text.empty() ? "none" : text;
}

std::string BackupNote(const std::string& backupPath, const std::string& bytes,
                       const std::vector<int>& segments) {
  std::string note = "Backup of the receiver's flash, read before a write: " + backupPath + "\n";
  note += std::string(kSegmentsKey) + SegmentNumbers(segments) + "\n";
  for (int s : segments)
    note += "Segment " + std::to_string(s + 1) + ": $" +
            HexPad(kFlashBase + static_cast<uint32_t>(SegmentStart(s)), 8) + "-$" +
            HexPad(kFlashBase + static_cast<uint32_t>(SegmentStart(s) + SegmentSize(s) - 1), 8) +
            "\n";
  note += "The other segments were not read and are stored as $FF: writing this backup back "
          "selects only the segments above.\n";
  note += std::string(kContentKey) + Checksum(bytes) + "\n";
  return note;
}

std::vector<int> BackupSegments(const std::string& imagePath, std::string_view bytes) {
  if (imagePath.empty()) return {};
  std::string note, error;
  const std::string path = BackupNotePath(imagePath);
  // A missing or unreadable note, or one over 64 KB, gives no segments.
  if (!FileExists(path) || !ReadFileBytes(path, note, error) || note.size() > 65536) return {};
  std::vector<int> segments;
  bool sameContent = false;
  size_t at = 0;
  while (at < note.size()) {
    size_t end = note.find('\n', at);
    if (end == std::string::npos) end = note.size();
    std::string line = note.substr(at, end - at);
    // The CR is stripped so that notes with CR LF line ends still match the keys.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    // 9 and 10 are the lengths of the two keys. A later Content line overrides an earlier one.
    if (line.rfind(kContentKey, 0) == 0) sameContent = line.substr(9) == Checksum(bytes);
    if (line.rfind(kSegmentsKey, 0) != 0) continue;
    // Only the last Segments line counts.
    segments.clear();
    for (size_t p = 10; p < line.size();) {
      const int64_t n = LeadingNumber(line.substr(p));
      // Each comma-separated field is read by its leading number. Numbers outside 1 to
      // kSegmentCount are dropped, and the rest are stored 0-based.
      if (n >= 1 && n <= kSegmentCount) segments.push_back(static_cast<int>(n - 1));
      const size_t comma = line.find(',', p);
      if (comma == std::string::npos) break;
      p = comma + 1;
    }
  }
  return sameContent ? segments : std::vector<int>{};
}

std::string BlockLabel(const Document& image, int b) {
  return std::to_string(b) + " : " + Name4(image, b);
}

}  // namespace tolvarin::receiver
