// A write that reads first: the receiver's previous content of the selected segments is read
// and saved as a backup, and segments already equal to the image are not erased or written.
#include "core/file_io.h"
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

bool ReceiverEngine::ReadFirst(const Document& image, const TransferOptions& options) {
  const int last = options.fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  const int64_t size = options.fullFirmware ? kFirmwareSize : kDataAreaSize;
  // Segments not read stay erased in the backup, so writing it back never programs them.
  std::string previous(static_cast<size_t>(size), '\xFF');
  progressTotal_ = size;
  repeatedChunks_ = 0;
  int unchanged = 0;
  for (int s = 0; s <= last; ++s) {
    if (!IsSelected(segments_[s])) continue;
    const int64_t start = SegmentStart(s), length = SegmentSize(s);
    for (int64_t offset = 0; offset < length; offset += kFlashReadBytes) {
      if (Aborting()) return false;
      const std::string data = ReadChunk(start + offset, size, options.verifyReads);
      if (data.empty()) return false;
      previous.replace(static_cast<size_t>(start + offset), data.size(), data);
    }
    if (previous.compare(static_cast<size_t>(start), static_cast<size_t>(length),
                         image.data.Read(start, length)) == 0) {
      SetSegmentState(s, SegmentState::Unselected);
      LogItem(T(msg::kBlock) + " " + std::to_string(s + 1) + " unchanged, not written.");
      ++unchanged;
    }
  }
  if (!backupPath_.empty()) {
    std::string error;
    if (!WriteFileReplacing(backupPath_, previous, error)) {
      LogItem(T(msg::kErrorWritingTheFile) + " " + backupPath_ + " ! " + error);
      return false;
    }
    LogItem("Backup of the receiver's data: " + backupPath_);
  }
  LogItem(std::to_string(unchanged) + " segment(s) unchanged.");
  return true;
}

}  // namespace tolvarin::receiver
