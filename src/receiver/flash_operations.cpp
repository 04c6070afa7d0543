// Flash memory: 256-byte reads, word writes with verify, sector erases, and the Read, Write
// and Erase Data Area commands built on them.
#include <algorithm>
#include <thread>
#include <vector>

#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {
namespace {

std::string EraseFailedText(uint32_t sector) {
  return "Erase failed at $" + Hex8(sector);
}

}  // namespace

std::string ReceiverEngine::ReadFlash(uint32_t address) {
  const std::string command = FlashReadCommand(address);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorWritingCommand));
    return {};
  }
  if (port_.WaitforData() == -1) LogItem(T(msg::kTimeOut));
  const std::string reply = ReadResponse(kFlashReadReply, false);
  std::string bytes;
  DecodeFlashRead(reply, bytes);
  return bytes;
}

void ReceiverEngine::ResetFlashIfDue() {
  if (!flashResetDue_) return;
  flashResetDue_ = false;
  ReadWriteFlash(kFlashResetCommand, kFlashAck);  // a failed one leaves the reset due
}

bool ReceiverEngine::AutoSelectFlash() {
  ResetFlashIfDue();
  return ReadWriteFlash("02207FE01554005500AA", kFlashAck) &&
         ReadWriteFlash("02207FE00AA800AA0055", kFlashAck) &&
         ReadWriteFlash("02207FE01554000500A0", kFlashAck);
}

bool ReceiverEngine::WriteFlash(uint32_t address, const std::string& word, bool verify) {
  for (;;) {
    bool ok = ReadWriteFlash(FlashWriteCommand(address, word), kFlashAck);
    if (!(verify && ok)) return ok;
    if (ReadWriteFlash(FlashWordReadCommand(address), kFlashAck + WordHex(word))) return true;
    const Answer a = ui().ask(T(msg::kVerifyErrorAt) + Hex8(address), Buttons::AbortRetryIgnore,
                              Icon::Critical, Answer::Retry);
    if (a == Answer::Ignore) {
      LogItem(T(msg::kVerifyErrorAt) + Hex8(address));
      return true;
    }
    if (a != Answer::Retry) return false;
    if (!AutoSelectFlash()) LogItem(T(msg::kErrorSelectingAutoSelect));
  }
}

bool ReceiverEngine::EraseFlash(uint32_t address) {
  static const char* kPrefix[] = {"02207FE01554005500AA", "02207FE00AA800AA0055",
                                  "02207FE0155400010080", "02207FE01554005500AA",
                                  "02207FE00AA800AA0055"};
  ResetFlashIfDue();
  bool ok = true;
  for (const char* c : kPrefix)
    if (!ReadWriteFlash(c, kFlashAck)) {
      ok = false;
      break;
    }
  if (ok) ok = ReadWriteFlash("0220" + Hex8(address) + "000C0030", kFlashAck);
  if (ok) {
    std::this_thread::sleep_for(eraseFirstPause);
    ok = false;
    for (int poll = 0; poll < 101 && !ok; ++poll) {
      std::this_thread::sleep_for(erasePollPause);
      ok = ReadWriteFlash(FlashWordReadCommand(address), "022FFFFFFFF");
    }
  }
  if (!ok) {
    ++eraseFailures_;
    // An erase that never finished leaves the chip out of read mode until it is reset.
    flashResetDue_ = true;
  }
  return ok;
}

std::string ReceiverEngine::ReadFlashForPass(int64_t address, int64_t size) {
  if (address % 4096 == 0) {
    progress_.done = address;
    UpdateStatus(static_cast<int>(address * 100 / size), "$" + Hex8(kFlashBase + address));
  }
  std::string data = ReadFlash(static_cast<uint32_t>(kFlashBase + address));
  if (data.empty()) LogItem(T(msg::kErrorReadingAt) + Hex8(kFlashBase + address));
  return data;
}

std::string ReceiverEngine::Confirm(std::string first, const std::string* reference,
                                    const std::function<std::string()>& readAgain,
                                    const std::string& where) {
  // The protocol carries no checksum: a reply damaged on the line still decodes. Agreement
  // with the bytes the chunk should hold confirms it at the cost of no extra read.
  if (reference && first == *reference) {
    ++referenceConfirmed_;
    return first;
  }
  std::vector<std::string> seen{std::move(first)};
  for (int reads = 2; reads <= kMaxChunkReads; ++reads) {
    std::string again = readAgain();
    if (again.empty()) return {};
    bool agreed = reference && again == *reference;
    for (const std::string& earlier : seen) agreed = agreed || earlier == again;
    if (agreed) {
      if (reference || reads > 2) ++repeatedChunks_;
      return again;
    }
    seen.push_back(std::move(again));
  }
  LogItem("Reads do not agree at $" + where);
  return {};
}

std::string ReceiverEngine::ReadChunk(int64_t address, int64_t size, bool verify,
                                      const std::string* reference) {
  std::string first = ReadFlashForPass(address, size);
  if (!verify || first.empty()) return first;
  const auto flashAddress = static_cast<uint32_t>(kFlashBase + address);
  return Confirm(
      std::move(first), reference,
      [&] {
        std::string again = ReadFlash(flashAddress);
        if (again.empty()) LogItem(T(msg::kErrorReadingAt) + Hex8(flashAddress));
        return again;
      },
      Hex8(flashAddress));
}

void ReceiverEngine::ReadMemory(const ReadOptions& options, std::string& bytes) {
  int64_t size = 0x80000;
  int lastBlock = 7;
  if (options.fullFirmware) {
    size = 0x200000;
    lastBlock = 31;
  }
  progressTotal_ = size;
  operationStatus_ = OperationStatus::AbortedOrFailed;
  const std::string zeros(kFlashReadBytes, '\0'), ffs(kFlashReadBytes, '\xFF');
  const bool useReference = options.verifyReads && !options.reference.empty();
  std::string expected;
  for (int b = 0; b <= lastBlock; ++b) {
    std::string block;
    block.reserve(kBlockBytes);
    for (int64_t offset = 0; offset < kBlockBytes; offset += kFlashReadBytes) {
      if (Aborting()) {
        bytes.clear();
        return;
      }
      const int64_t address = b * kBlockBytes + offset;
      if (useReference)
        expected.assign(options.reference, static_cast<size_t>(address), kFlashReadBytes);
      const std::string data =
          ReadChunk(address, size, options.verifyReads, useReference ? &expected : nullptr);
      if (data.empty()) {
        bytes.clear();
        return;
      }
      if (offset == 0 && b < 8 && options.smartIo && (data == zeros || data == ffs)) {
        block.assign(kBlockBytes, data[0]);
        break;
      }
      block += data;
    }
    bytes += block;
    if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::Done);
  }
  operationStatus_ = OperationStatus::Completed;
}

int64_t ReceiverEngine::WriteMemory(const Document& image, const WriteOptions& options) {
  // An empty image has no last block: nothing is erased for want of data to put back.
  int lastBlock =
      image.data.empty()
          ? -1
          : static_cast<int>(std::min<int64_t>((image.data.size() - 1) / kBlockBytes, 7));
  if (options.fullFirmware && image.data.size() == kFirmwareSize) lastBlock = 31;
  int count = 0;
  for (int b = 0; b <= lastBlock; ++b)
    if (BlockIsSelected(b)) ++count;
  const int64_t total = count * kBlockBytes;
  progressTotal_ = total;
  int64_t writtenBlocks = 0;
  // The time a write takes goes with the words it programs, not with the bytes it passes.
  progress_.workDone = progress_.workTotal = 0;
  for (int b = 0; b <= lastBlock; ++b) {
    if (!BlockIsSelected(b)) continue;
    const std::string block = image.data.Read(b * kBlockBytes, kBlockBytes);
    for (size_t offset = 0; offset + 4 <= block.size(); offset += 4)
      if (block.compare(offset, 4, "\xFF\xFF\xFF\xFF") != 0 &&
          !SectorUnchanged(b * kBlockBytes + static_cast<int64_t>(offset)))
        ++progress_.workTotal;
  }

  for (int b = 0; b <= lastBlock; ++b) {
    const uint32_t start = static_cast<uint32_t>(kFlashBase + b * kBlockBytes);
    if (!BlockIsSelected(b)) {
      if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::UnselectedLocked);
      LogItem(T(msg::kSkippingBlock) + " $" + Hex8(start) + "-$" + Hex8(start + 65535));
      continue;
    }
    const std::string block = image.data.Read(b * kBlockBytes, kBlockBytes);
    if (b == 1 || b % 2 == 0) {
      // A sector that did not erase would be programmed over its old contents, which no
      // word written without verify would show: the write stops there, this block unfinished.
      std::vector<uint32_t> sectors;
      for (const SectorRange& sector : SegmentSectors(BlockToSegment(b)))
        if (!SectorUnchanged(sector.start))
          sectors.push_back(static_cast<uint32_t>(kFlashBase + sector.start));
      for (const uint32_t sector : sectors) {
        if (!EraseFlash(sector)) {
          LogItem(EraseFailedText(sector));
          return writtenBlocks * kBlockBytes;
        }
      }
      LogItem(T(msg::kEraseBlockAt) + Hex8(start));
    }
    // "Ignore empty space" passes over the words of $FF at the block's end: the erase left
    // them so. Every other byte of the image is programmed, whatever the block table says of
    // the block's used length, so that the written segments equal the image afterwards.
    int64_t endOffset = 65535;
    bool nothingToProgram = false;
    if (options.ignoreEmptySpace) {
      const size_t last = block.find_last_not_of('\xFF');
      if (last == std::string::npos)
        nothingToProgram = true;
      else
        endOffset = static_cast<int64_t>(last | 3);
    }
    // A block with nothing to program still runs its offsets, so that Abort is seen and the
    // progress moves on while it is passed over.
    for (int64_t offset = 0; offset <= endOffset; offset += 4) {
      const int64_t address = b * kBlockBytes + offset;
      // What a stopped write got done in this operation: the blocks it finished, and of the
      // block in progress the part before a word that failed; an abort leaves that block
      // unfinished. Blocks skipped or written by an earlier Write do not count.
      if (Aborting()) return writtenBlocks * kBlockBytes;
      if (offset % 256 == 0) {
        progress_.done = writtenBlocks * kBlockBytes + offset;
        UpdateStatus(static_cast<int>(total ? progress_.done * 100 / total : 0),
                     "$" + Hex8(kFlashBase + address));
      }
      // Past the image's end there is nothing to put back.
      if (nothingToProgram || offset + 4 > static_cast<int64_t>(block.size())) continue;
      if (SectorUnchanged(address)) continue;  // not erased: it holds the image already
      const std::string word = block.substr(static_cast<size_t>(offset), 4);
      if (word == "\xFF\xFF\xFF\xFF") continue;
      // Without its program set-up the word does not program, which nothing but a verify
      // would show: the write stops there, as after a word that failed.
      if (!AutoSelectFlash()) {
        LogItem(T(msg::kErrorSelectingAutoSelect));
        LogItem(T(msg::kAbortedWritingAt) + Hex8(kFlashBase + address));
        return writtenBlocks * kBlockBytes + offset;
      }
      if (!WriteFlash(static_cast<uint32_t>(kFlashBase + address), word, options.verifyWrites)) {
        LogItem(T(msg::kAbortedWritingAt) + Hex8(kFlashBase + address));
        return writtenBlocks * kBlockBytes + offset;
      }
      ++progress_.workDone;
    }
    ++writtenBlocks;
    if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::Done);
  }
  writeCompleted_ = true;
  return total;
}

bool ReceiverEngine::ReadCommand(const ReadOptions& options, std::string& bytes) {
  bytes.clear();
  if (!RequireConnection()) return false;
  const bool withReference = options.verifyReads && !options.reference.empty();
  const int64_t readSize = options.fullFirmware ? kFirmwareSize : kDataAreaSize;
  // A reference of another length is not a copy of what is read: taking part of it would
  // confirm chunks against the wrong bytes.
  if (withReference && static_cast<int64_t>(options.reference.size()) != readSize) {
    LogItem("The reference holds " + std::to_string(options.reference.size()) +
            " bytes, the read " + std::to_string(readSize) + ": nothing read.");
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(msg::kReadingData));
  segments_.fill(SegmentState::Unselected);
  repeatedChunks_ = 0;
  referenceConfirmed_ = 0;
  ReadMemory(options, bytes);
  for (int s = 0; s < kSegmentCount; ++s)
    if (segments_[s] == SegmentState::Done) SetSegmentState(s, SegmentState::SelectedLocked);
  EndOperation();
  const double elapsed = Elapsed(start);
  if (!bytes.empty()) {
    if (withReference)
      LogItem("Verified reads: " + std::to_string(referenceConfirmed_) +
              " chunk(s) confirmed by the reference, " + std::to_string(repeatedChunks_) +
              " chunk(s) needed a repeat.");
    else if (options.verifyReads)
      LogItem("Verified reads: " + std::to_string(repeatedChunks_) + " chunk(s) needed a repeat.");
    LogItem(T(msg::kDone) + ", " + std::to_string(bytes.size()) + " " + T(msg::kBytesRead),
            elapsed);
  } else {
    LogItem(T(msg::kAborted));
  }
  return operationStatus_ == OperationStatus::Completed;
}

bool ReceiverEngine::WriteCommand(Document image, const WriteOptions& options,
                                  const SegmentStates& selection, const std::string& backupPath) {
  if (!RequireConnection()) return false;
  // A write of nothing would report "Done" with the receiver as it was: the usual case is the
  // next receiver connected after a write that emptied the selection.
  if (!AnySelected(selection, options.fullFirmware)) {
    ui().message(kNothingSelectedToWrite, Icon::Critical);
    return false;
  }
  if (options.fullFirmware && !IdCheckPasses(image)) return false;
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(msg::kWritingData));
  segments_ = selection;
  writeCompleted_ = false;
  unchangedSectors_.clear();
  backupPath_ = backupPath;
  if (options.readFirst && !ReadFirst(image, options)) {
    // Nothing was erased: the selection stays as it was for the next try.
    for (int s = 0; s < kSegmentCount; ++s) SetSegmentState(s, selection[s]);
    EndOperation();
    LogItem(T(msg::kAborted), Elapsed(start));
    return false;
  }
  const int64_t written = WriteMemory(image, options);
  // Completed segments drop out of the selection; after an abort or a failed word the ones
  // not finished stay selected, so the next Write takes up exactly what is missing.
  const int lastSegment = options.fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  for (int s = 0; s <= lastSegment; ++s) {
    const bool unfinished = !writeCompleted_ && IsSelected(segments_[s]);
    SetSegmentState(s, unfinished ? SegmentState::Selected : SegmentState::Unselected);
  }
  EndOperation();
  const double elapsed = Elapsed(start);
  if (image.data.empty()) {
    LogItem(T(msg::kAborted));
  } else if (writeCompleted_) {
    LogItem(T(msg::kDone) + ", " + std::to_string(written) + " " + T(msg::kBytesWritten), elapsed);
  } else {
    // An aborted or failed write is never reported as done: the count says how far it got.
    LogItem(T(msg::kAborted) + " " + std::to_string(written) + " " + T(msg::kBytesWritten),
            elapsed);
  }
  return writeCompleted_ && !image.data.empty();
}

bool ReceiverEngine::EraseDataArea() {
  if (!RequireConnection()) return false;
  if (ui().ask(T(msg::kEraseDataAreaQuestion) + kCrLf + T(msg::kAreYouSure), Buttons::YesNo,
               Icon::Question, Answer::No) != Answer::Yes)
    return false;
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(msg::kErasingData));
  UpdateStatus(0, "");
  // Each sector with the progress shown once it is done. The first sector that does not
  // erase ends the operation: the data area is then neither blank nor what it was.
  static constexpr struct {
    uint32_t offset;
    int percent;
  } kSectors[] = {{0, 10},       {0x8000, 15},   {0xC000, 20}, {0x10000, 50},
                  {0x20000, 75}, {0x40000, 100}, {0x60000, -1}};
  uint32_t failed = 0;
  bool erased = true;
  for (const auto& sector : kSectors) {
    const uint32_t address = kFlashBase + sector.offset;
    const bool ok = EraseFlash(address);
    // The last sector has no progress step of its own (-1): the bar is full before it.
    if (sector.percent >= 0) UpdateStatus(sector.percent, "");
    if (!ok) {
      LogItem(EraseFailedText(address));
      failed = address;
      erased = false;
      break;
    }
    LogItem(T(msg::kEraseBlockAt) + Hex8(address));
  }
  EndOperation();
  if (erased)
    LogItem(T(msg::kDone), Elapsed(start));
  else
    LogItem("Aborted at $" + Hex8(failed), Elapsed(start));
  return erased;
}

}  // namespace tolvarin::receiver
