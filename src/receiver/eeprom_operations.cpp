// The EEPROM: 128-byte transfers, the whole-EEPROM loops, and the read, write, erase and
// compare commands with their image files.
#include "core/file_io.h"
#include "core/file_questions.h"
#include "core/text_format.h"
#include "core/write_error.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

// Send must report the command length plus one; any other count logs an error and yields an empty
// string, which callers treat as a failed transfer.
std::string ReceiverEngine::ReadEEprom(uint32_t address) {
  const std::string command = EepromReadCommand(address);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorWritingCommand));
    return {};
  }
  // A timeout is only logged: the reply is still read and decoded, and an empty decode is what
  // marks the failure.
  if (port_.WaitforData() == -1) LogItem(T(msg::kTimeOut));
  const std::string reply = ReadResponse(kEepromReadReply, false);
  std::string bytes;
  DecodeEepromRead(reply, bytes);
  return bytes;
}

bool ReceiverEngine::WriteEEprom(uint32_t address, const std::string& data) {
  // The EEPROM write goes through the same send-and-expect path as flash commands, with the EEPROM
  // acknowledgement as the reply it must get.
  return ReadWriteFlash(EepromWriteCommand(address, data), kEepromAck);
}

// The whole-EEPROM loop shared by reading and writing: abort check and progress before each
// 128-byte transfer; the first failed transfer logs failureText and empties the buffer.
template <typename Transfer>
void ReceiverEngine::EepromPass(int failureText, Transfer transfer) {
  progressTotal_ = kEepromSize;
  for (int64_t address = 0; address < kEepromSize; address += kEepromChunk) {
    if (Aborting()) {
      // Callers take an empty eepromBuffer_ as aborted or failed, so both ways out clear it.
      eepromBuffer_.clear();
      return;
    }
    progress_.done = address;
    // The percent is address times 100 over the EEPROM size, and the caption shows the chunk's
    // address as four hex digits.
    UpdateStatus(static_cast<int>(address * 100 / kEepromSize), "$" + HexPad(address, 4));
    if (!transfer(static_cast<uint32_t>(address))) {
      LogItem(T(failureText));
      eepromBuffer_.clear();
      return;
    }
  }
}

// Each chunk is appended to eepromBuffer_, so callers clear it first. With verify, Confirm reads
// the chunk again until two reads agree, or until one matches the reference slice when a reference
// is given.
void ReceiverEngine::ReadEepromAll(bool verify, const std::string* reference) {
  repeatedChunks_ = 0;
  EepromPass(msg::kErrorReadingEeprom, [&](uint32_t address) {
    std::string data = ReadEEprom(address);
    if (verify && !data.empty()) {
      std::string expected;
      // The reference comes from ReadEepromFile, which has checked that its length is the full
      // EEPROM size, so every slice is a whole chunk.
      if (reference) expected = reference->substr(address, kEepromChunk);
      data = Confirm(
          std::move(data), reference ? &expected : nullptr,
          [&] { return ReadEEprom(address); }, HexPad(address, 4));
    }
    eepromBuffer_ += data;
    // An empty chunk, whether from a failed read or reads that never agreed, stops the pass.
    return !data.empty();
  });
}

void ReceiverEngine::WriteEepromAll() {
  EepromPass(msg::kErrorWritingEeprom, [this](uint32_t address) {
    // Each slice of eepromBuffer_ is a whole chunk, because the buffer holds exactly the EEPROM
    // size: zeros for an erase, or a file whose size was checked.
    return WriteEEprom(address, eepromBuffer_.substr(address, kEepromChunk));
  });
}

bool ReceiverEngine::ReadEepromFile(std::string& name, std::string& bytes) {
  const std::vector<FileFilter> filters = {{T(msg::kBinFiles), "*.bin"},
                                           {T(msg::kAllFiles), "*.*"}};
  const FileChoice choice = ui().chooseFile(FileDialog::Open, "", "Eeprom.bin", filters, 0);
  if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.empty()) return false;
  name = choice.path;
  std::string error;
  bool read = false;
  // A missing file leaves read false, so it is reported as a file that cannot be opened, like an
  // unreadable one.
  if (FileExists(name)) {
    BusyPointer busy(ui());
    read = ReadFileBytes(name, bytes, error);
  }
  if (!read) {
    ReportCannotOpen(services_, name);
    return false;
  }
  // Only an image of exactly the EEPROM size is accepted; the message shows the file's size.
  if (static_cast<int64_t>(bytes.size()) != kEepromSize) {
    ui().message(T(msg::kCorruptEepromFile) + kCrLf + T(msg::kFileSizeIs) + " " +
                     SignedNumber(static_cast<int64_t>(bytes.size())) + " " +
                     T(msg::kBytesInsteadOf2048) + kCrLf + T(msg::kAborting),
                 Icon::Critical);
    return false;
  }
  return true;
}

bool ReceiverEngine::EepromCommand(bool writeMode, bool erase, bool verifyReads) {
  if (!RequireConnection()) return false;
  if (writeMode) {
    if (erase) {
      if (ui().ask(T(msg::kEraseEepromQuestion) + kCrLf + T(msg::kAreYouSure), Buttons::YesNo,
                   Icon::Question, Answer::No) != Answer::Yes)
        return false;
      // An erase writes zeros over the whole EEPROM, once the user has answered Yes.
      eepromBuffer_.assign(kEepromSize, '\0');
    } else {
      std::string name, bytes;
      if (!ReadEepromFile(name, bytes)) return false;
      eepromBuffer_ = bytes;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  if (writeMode) {
    BeginOperation(T(msg::kWritingData));
    WriteEepromAll();
  } else {
    BeginOperation(T(msg::kReadingData));
    // The buffer is cleared before reading because ReadEepromAll appends to it.
    eepromBuffer_.clear();
    ReadEepromAll(verifyReads);
  }
  EndOperation();
  const double elapsed = Elapsed(start);
  if (!writeMode && verifyReads && !eepromBuffer_.empty())
    LogItem("Verified reads: " + std::to_string(repeatedChunks_) + " chunk(s) needed a repeat.");
  if (!writeMode && !eepromBuffer_.empty()) {
    const std::vector<FileFilter> filters = {{T(msg::kBinFiles), "*.bin"},
                                             {T(msg::kAllFiles), "*.*"}};
    const FileChoice choice = ui().chooseFile(FileDialog::Save, "", "Eeprom.bin", filters, 0);
    // Cancelling the save returns false even though the read succeeded; the bytes stay in
    // eepromBuffer_.
    if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.empty()) return false;
    const std::string& name = choice.path;
    if (!MayOverwrite(services_, name)) return false;
    std::string error;
    if (!WriteFileReplacing(name, eepromBuffer_, error)) {
      ReportWriteError(services_, name, error);
      return false;
    }
  }
  // An empty buffer here means the transfer was aborted or a chunk failed, for reads and writes
  // alike.
  if (eepromBuffer_.empty()) {
    LogItem(T(msg::kAborted));
    return false;
  }
  LogItem(T(msg::kDone) + ", " + std::to_string(eepromBuffer_.size()) + " " +
              (writeMode ? T(msg::kBytesWritten) : T(msg::kBytesRead)),
          elapsed);
  return true;
}

// Reads the EEPROM with verify against the chosen file, so a chunk equal to the file is taken
// without a second read, then compares the whole buffer with the file.
bool ReceiverEngine::CompareEeprom() {
  if (!RequireConnection()) return false;
  std::string name, bytes;
  if (!ReadEepromFile(name, bytes)) return false;
  BeginOperation(T(msg::kReadingData));
  eepromBuffer_.clear();
  ReadEepromAll(true, &bytes);
  EndOperation();
  if (eepromBuffer_.empty()) {
    LogItem(T(msg::kAborted));
    return false;
  }
  const bool equal = eepromBuffer_ == bytes;
  LogItem((equal ? T(msg::kEepromEqualTo) : T(msg::kEepromNotEqualTo)) + " " + name);
  return equal;
}

}  // namespace tolvarin::receiver
