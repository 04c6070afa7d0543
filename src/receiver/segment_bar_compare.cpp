// The segment bar's states and selection commands, and the Compare of flash against the
// DataArea that narrows the selection to what differs.
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_session.h"

namespace tolvarin::receiver {

void ReceiverSession::NotifySegment(int s) {
  if (observer_) observer_->segmentChanged(s, segments_[s]);
}

void ReceiverSession::SetSegmentState(int s, SegmentState state) {
  if (s < 0 || s >= kSegmentCount) return;
  const int code = static_cast<int>(state);
  if (code < 1 || code > 5) return;
  segments_[s].state = state;
  segments_[s].clickable = StateClickable(state);
  NotifySegment(s);
}

bool ReceiverSession::BlockIsSelected(int b) const {
  const int s = BlockToSegment(b);
  return s >= 0 && s < kSegmentCount && IsSelected(segments_[s].state);
}

void ReceiverSession::EnableSegmentBar(bool flag) {
  if (!writeMode_) flag = false;
  for (int s = 0; s <= lastSegmentInUse(); ++s) {
    segments_[s].clickable = flag;
    NotifySegment(s);
  }
}

void ReceiverSession::InitialSegments() {
  for (int s = 0; s < kSegmentCount; ++s) {
    if (writeMode_) {
      segments_[s].tooltip = SegmentTooltip(ws_, s, true);
      SetSegmentState(s, s < 5 ? (SegmentHasData(ws_, s, false) ? SegmentState::Selected
                                                                : SegmentState::Unselected)
                               : SegmentState::UnselectedLocked);
    } else {
      segments_[s].tooltip.clear();
      SetSegmentState(s, s < 5 ? SegmentState::SelectedLocked : SegmentState::UnselectedLocked);
    }
  }
}

void ReceiverSession::ClickSegment(int s) {
  if (!writeMode_ || running_ || s < 0 || s >= kSegmentCount || !segments_[s].clickable) return;
  SetSegmentState(s, segments_[s].state == SegmentState::Selected ? SegmentState::Unselected
                                                                  : SegmentState::Selected);
}

void ReceiverSession::SelectAll() {
  if (!writeMode_) return;
  for (int s = 0; s <= lastSegmentInUse(); ++s) SetSegmentState(s, SegmentState::Selected);
}

void ReceiverSession::SelectNone() {
  if (!writeMode_) return;
  for (int s = 0; s <= lastSegmentInUse(); ++s) SetSegmentState(s, SegmentState::Unselected);
}

void ReceiverSession::InitialSelection() {
  if (!writeMode_) return;
  for (int s = 0; s <= lastSegmentInUse(); ++s)
    SetSegmentState(s, SegmentHasData(ws_, s, fullFirmware()) ? SegmentState::Selected
                                                              : SegmentState::Unselected);
}

void ReceiverSession::SelectDataAreaOnly() {
  if (!writeMode_ || !chkFull2Mb) return;
  for (int s = 0; s <= kLastDataSegment; ++s) SetSegmentState(s, SegmentState::Selected);
  for (int s = 5; s <= kLastFirmwareSegment; ++s) SetSegmentState(s, SegmentState::Unselected);
}

void ReceiverSession::SelectFirmwareOnly() {
  if (!writeMode_ || !chkFull2Mb) return;
  for (int s = 0; s <= kLastDataSegment; ++s) SetSegmentState(s, SegmentState::Unselected);
  for (int s = 5; s <= kLastFirmwareSegment; ++s) SetSegmentState(s, SegmentState::Selected);
}

uint32_t ReceiverSession::CompareMemory() {
  operationStatus_ = OperationStatus::AbortedOrFailed;
  const int64_t size = fullFirmware() ? 0x200000 : 0x80000;
  const int last = lastSegmentInUse();
  progressTotal_ = size;
  uint32_t count = 0, flags = 0;
  for (int s = 0; s <= last; ++s) {
    if (!IsSelected(segments_[s].state)) continue;
    bool equal = true;
    for (int64_t offset = 0; offset < SegmentSize(s); offset += kFlashReadBytes) {
      if (Aborting()) return kCompareAborted;
      const int64_t address = SegmentStart(s) + offset;
      const std::string data = ReadFlashForPass(address, size);
      if (data.empty()) {
        return kCompareAborted;
      }
      if (data != ws_.data.Read(address, static_cast<int64_t>(data.size()))) {
        if (count < 31) ++count;
        flags |= s < 5 ? kCompareDataArea : kCompareFirmware;
        LogItem(T(msg::kBlock) + " " + std::to_string(s + 1) + " " + T(msg::kMismatched) + ".");
        SetSegmentState(s, SegmentState::Selected);
        equal = false;
        break;
      }
    }
    if (equal) SetSegmentState(s, SegmentState::Done);
  }
  operationStatus_ = OperationStatus::Completed;
  return count | flags;
}

uint32_t ReceiverSession::CompareCommand(bool all) {
  if (!RequireConnection()) return kCompareAborted;
  if (all) SelectAll();
  const int last = lastSegmentInUse();
  for (int s = 0; s <= last; ++s) {
    if (std::string(SegmentTag(segments_[s].state)) != "0") {
      SetSegmentState(s, SegmentState::SelectedLocked);
    } else {
      segments_[s].clickable = false;
      NotifySegment(s);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(msg::kComparingData));
  const uint32_t r = CompareMemory();
  EndOperation();
  const double elapsed = Elapsed(start);
  if (r & kCompareAborted) {
    LogItem(T(msg::kAborted));
  } else {
    LogItem((r & kCompareDataArea) ? T(msg::kDataAreaNotEqual) : T(msg::kDataAreaEqual));
    if (fullFirmware()) LogItem((r & kCompareFirmware) ? T(msg::kFirmwareNotEqual) : T(msg::kFirmwareEqual));
    const uint32_t n = r & kCompareCountMask;
    std::string done = T(msg::kDone);
    if (n != 0) done += " (" + std::to_string(n) + " " + T(msg::kMismatchedBlocks) + ")";
    LogItem(done, {}, elapsed);
  }
  for (int s = 0; s <= last; ++s) {
    if (std::string(SegmentTag(segments_[s].state)) == "2") {
      SetSegmentState(s, SegmentState::Unselected);
    } else {
      segments_[s].clickable = true;
      NotifySegment(s);
    }
  }
  return r;
}

}  // namespace tolvarin::receiver
