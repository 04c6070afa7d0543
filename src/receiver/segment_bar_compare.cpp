// The running operation's copy of the segment bar, and the Compare of flash against an image
// that narrows the selection to what differs.
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

void ReceiverEngine::SetSegmentState(int s, SegmentState state) {
  // Same range checks as the window's SetSegmentState; each accepted change is passed to the
  // observer, which in the window marks the selection as operation-made.
  if (s < 0 || s >= kSegmentCount) return;
  const int code = static_cast<int>(state);
  if (code < 1 || code > 5) return;
  segments_[s] = state;
  if (observer_) observer_->segmentStateChanged(s, state);
}

bool ReceiverEngine::BlockIsSelected(int b) const {
  const int s = BlockToSegment(b);
  return s >= 0 && s < kSegmentCount && IsSelected(segments_[s]);
}

uint32_t ReceiverEngine::CompareMemory(const Document& image, bool fullFirmware) {
  // Set to failed first, so every early return leaves the status failed; only a full pass reaches
  // Completed.
  operationStatus_ = OperationStatus::AbortedOrFailed;
  const int64_t size = fullFirmware ? 0x200000 : 0x80000;
  const int last = fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  // The progress total is the whole area, not just the selected segments.
  progressTotal_ = size;
  uint32_t count = 0, flags = 0;
  for (int s = 0; s <= last; ++s) {
    if (!IsSelected(segments_[s])) continue;
    bool equal = true;
    for (int64_t offset = 0; offset < SegmentSize(s); offset += kFlashReadBytes) {
      // Checked before each read, so an abort stops within one kFlashReadBytes chunk.
      if (Aborting()) return kCompareAborted;
      const int64_t address = SegmentStart(s) + offset;
      const std::string data = ReadFlashForPass(address, size);
      if (data.empty()) {
        return kCompareAborted;
      }
      if (data != image.data.Read(address, static_cast<int64_t>(data.size()))) {
        // The count stops at 31, however many segments differ.
        if (count < 31) ++count;
        flags |= s < 5 ? kCompareDataArea : kCompareFirmware;
        LogItem(T(msg::kBlock) + " " + std::to_string(s + 1) + " " + T(msg::kMismatched) + ".");
        SetSegmentState(s, SegmentState::Selected);
        equal = false;
        // The first differing chunk settles the segment; the rest of it is not read.
        break;
      }
    }
    if (equal) SetSegmentState(s, SegmentState::Done);
  }
  operationStatus_ = OperationStatus::Completed;
  return count | flags;
}

uint32_t ReceiverEngine::CompareCommand(Document image, bool fullFirmware,
                                        const SegmentStates& selection) {
  // A missing connection or an empty selection fails before the engine's segments are touched.
  if (!RequireConnection()) return kCompareAborted;
  if (!AnySelected(selection, fullFirmware)) {
    LogItem(kNothingSelectedToCompare);
    return kCompareAborted;
  }
  // The window's snapshot replaces the engine's copy, so clicks in the window after the job was
  // made do not affect this compare.
  segments_ = selection;
  const int last = fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  // The segments to compare are locked while it runs.
  for (int s = 0; s <= last; ++s)
    if (std::string(SegmentTag(segments_[s])) != "0")
      SetSegmentState(s, SegmentState::SelectedLocked);
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(msg::kComparingData));
  const uint32_t r = CompareMemory(image, fullFirmware);
  EndOperation();
  const double elapsed = Elapsed(start);
  // An aborted result logs only the abort; the equality lines and the count are skipped.
  if (r & kCompareAborted) {
    LogItem(T(msg::kAborted));
  } else {
    LogItem((r & kCompareDataArea) ? T(msg::kDataAreaNotEqual) : T(msg::kDataAreaEqual));
    if (fullFirmware)
      LogItem((r & kCompareFirmware) ? T(msg::kFirmwareNotEqual) : T(msg::kFirmwareEqual));
    // Example: two differing segments give n = 2, added in parentheses after the done text; with
    // none, nothing is added.
    const uint32_t n = r & kCompareCountMask;
    std::string done = T(msg::kDone);
    if (n != 0) done += " (" + std::to_string(n) + " " + T(msg::kMismatchedBlocks) + ")";
    LogItem(done, elapsed);
  }
  // What compared equal drops out of the selection.
  for (int s = 0; s <= last; ++s)
    if (std::string(SegmentTag(segments_[s])) == "2") SetSegmentState(s, SegmentState::Unselected);
  // The caller gets the raw result: the count under kCompareCountMask, plus any of
  // kCompareDataArea, kCompareFirmware or kCompareAborted.
  return r;
}

}  // namespace tolvarin::receiver
