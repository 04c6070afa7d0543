// A write that reads first: the receiver's previous content of the selected segments is read
// and saved as a backup, and segments already equal to the image are not erased or written.
#include "core/file_io.h"
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

bool ReceiverEngine::ReadFirst(const Document& image, const WriteOptions& options) {
  // The backup is what makes a bad write undoable: without a place for it nothing is read.
  if (backupPath_.empty()) {
    LogItem(kNoBackupFolder);
    return false;
  }
  const int last = options.fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  const int64_t size = options.fullFirmware ? kFirmwareSize : kDataAreaSize;
  // Segments not read stay erased in the backup, so writing it back never programs them.
  std::string previous(static_cast<size_t>(size), '\xFF');
  progressTotal_ = size;
  repeatedChunks_ = 0;
  unchangedSectors_.clear();
  int unchanged = 0;
  std::vector<int> held;
  for (int s = 0; s <= last; ++s) {
    if (!IsSelected(segments_[s])) continue;
    held.push_back(s);
    const int64_t start = SegmentStart(s), length = SegmentSize(s);
    for (int64_t offset = 0; offset < length; offset += kFlashReadBytes) {
      if (Aborting()) return false;
      // The backup must hold what the receiver held: each chunk is confirmed, by agreement
      // with the image where it is equal to it (most of a changed-only write), else by two
      // reads that agree. One that cannot be confirmed stops the write before any erase.
      const std::string expected = image.data.Read(start + offset, kFlashReadBytes);
      const std::string data = ReadChunk(start + offset, size, true, &expected);
      if (data.empty()) return false;
      previous.replace(static_cast<size_t>(start + offset), data.size(), data);
    }
    auto equal = [&](int64_t at, int64_t n) {
      return previous.compare(static_cast<size_t>(at), static_cast<size_t>(n),
                              image.data.Read(at, n)) == 0;
    };
    if (equal(start, length)) {
      SetSegmentState(s, SegmentState::Unselected);
      LogItem(T(msg::kBlock) + " " + std::to_string(s + 1) + " unchanged, not written.");
      ++unchanged;
      continue;
    }
    // A segment of several sectors is rewritten only in the sectors that differ.
    const std::vector<SectorRange> sectors = SegmentSectors(s);
    if (sectors.size() < 2) continue;
    for (const SectorRange& sector : sectors)
      if (equal(sector.start, sector.size)) {
        unchangedSectors_.push_back(sector.start);
        LogItem("Sector $" + Hex8(static_cast<uint32_t>(kFlashBase + sector.start)) +
                " unchanged, not written.");
      }
  }
  // The note says which segments the backup holds, so that writing it back selects exactly
  // those: the $FF of a segment not read is not what the receiver had there.
  const std::string notePath = BackupNotePath(backupPath_);
  std::string error;
  for (const auto& [path, content] :
       {std::pair{backupPath_, previous},
        std::pair{notePath, BackupNote(backupPath_, previous, held)}}) {
    if (!WriteFileReplacing(path, content, error)) {
      LogItem(T(msg::kErrorWritingTheFile) + " " + path + " ! " + error);
      return false;
    }
  }
  LogItem("Backup of segment(s) " + SegmentNumbers(held) + " of the receiver's flash: " +
          backupPath_);
  LogItem("The other segments are stored as $FF; " + notePath + " lists the segments held.");
  LogItem(std::to_string(unchanged) + " segment(s) unchanged.");
  LogItem("Read first: " + std::to_string(repeatedChunks_) + " chunk(s) needed a repeat.");
  return true;
}

bool ReceiverEngine::SectorUnchanged(int64_t offset) const {
  for (const int64_t start : unchangedSectors_)
    for (const SectorRange& sector : SegmentSectors(0))
      if (sector.start == start && offset >= start && offset < start + sector.size) return true;
  return false;
}

}  // namespace tolvarin::receiver
