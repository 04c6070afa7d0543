#include "receiver/receiver_session.h"

#include <algorithm>
#include <thread>

#include "config/setting_keys.h"
#include "core/file_io.h"
#include "core/firmware_id.h"
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "serial/serial_port.h"

namespace tolvarin::receiver {
namespace {

std::string Hex8(int64_t value) {
  return HexPad(static_cast<uint64_t>(value), 8);
}

}  // namespace

ReceiverSession::ReceiverSession(Workspace& ws) : ws_(ws) {
  for (auto& s : segments_) s = Segment{};
}

// ---- Opening and closing ------------------------------------------------------------------

void ReceiverSession::Open(bool writeMode) {
  writeMode_ = writeMode;
  operationStatus_ = OperationStatus::None;
  // Write mode: "Verify Writes" and "Ignore empty space" on; read mode: "&Smart I/O" on and
  // the full firmware off.
  chkVerify = writeMode_;
  chkSmart = true;
  chkFull2Mb = false;
  eraseFailures_ = 0;
  InitialSegments();
  LoadSettings();
  SetLights(true);
}

bool ReceiverSession::Close() {
  std::string question;
  if (portOpen_) question = T(214);
  if (connected_) question = T(215);
  if (!question.empty() && ws_.ui.ask(question + kCrLf + T(166), Buttons::YesNo, Icon::Question,
                                      Answer::No) != Answer::Yes)
    return false;
  StoreSettings();
  return true;
}

void ReceiverSession::LoadSettings() {
  serial::SetComDevice(ws_.settings.get(settings::kComDevice));
  const int64_t port = LeadingNumber(ws_.settings.get(settings::kComPort));
  if (port >= 1 && port <= 4) portOption = static_cast<int>(port);
  const std::string speed = ws_.settings.get(settings::kComSpeed);
  if (speed == "38400" || speed == "115200") speedOption = speed;
  const int64_t box = LeadingNumber(ws_.settings.get(settings::kCom4Port));
  com4Box = (box < 1 || box > 256) ? std::string(settings::kDefaultCom4Port) : std::to_string(box);
}

void ReceiverSession::StoreSettings() {
  ws_.settings.set(settings::kComSpeed, GetSelectedSpeed());
  ws_.settings.set(settings::kComPort, std::to_string(GetPortNr()));
  ws_.settings.set(settings::kCom4Port, com4Box);
}

// ---- Options and port choices -------------------------------------------------------------

bool ReceiverSession::full2MbVisible() const {
  return writeMode_ && ws_.data.size() == kFirmwareSize;
}

void ReceiverSession::SetFullFirmwareOption(bool checked) {
  if (!writeMode_) {
    chkVerify = checked;
    for (int s = 5; s <= kLastFirmwareSegment; ++s)
      SetSegmentState(s, checked ? SegmentState::SelectedLocked : SegmentState::UnselectedLocked);
    return;
  }
  if (checked && !full2MbVisible()) return;  // the box is shown only for a 2 MB image
  chkFull2Mb = checked;
  if (checked) {
    if (ws_.settings.get(settings::kWarning) != "1") {
      ws_.ui.message(T(258) + kCrLf + kCrLf + T(259) + kCrLf + kCrLf + T(260), Icon::Critical,
                     "Disclaimer");
      ws_.settings.set(settings::kWarning, "1");
    }
    if (!receiverId_.empty() && !IdCheckPasses()) chkFull2Mb = false;
  }
  for (int s = 5; s <= kLastFirmwareSegment; ++s)
    SetSegmentState(s, chkFull2Mb ? SegmentState::Selected : SegmentState::UnselectedLocked);
}

int16_t ReceiverSession::GetPortNr() const {
  return static_cast<int16_t>(portOption >= 2 && portOption <= 4 ? portOption : 1);
}

std::string ReceiverSession::GetPortName() const {
  if (!devicePath.empty()) return devicePath;
  const int16_t n = GetPortNr();
  return n == 4 ? "COM" + com4Box : "COM" + std::to_string(n);
}

std::string ReceiverSession::GetSelectedSpeed() const {
  return (speedOption == "9600" || speedOption == "38400") ? speedOption : "115200";
}

bool ReceiverSession::PortBoxAccepts(char c) {
  return (c >= '0' && c <= '9') || static_cast<unsigned char>(c) < 32;
}

void ReceiverSession::PortBoxLeft() {
  int64_t v = LeadingNumber(com4Box);
  std::string text = std::to_string(v);
  if (v > 255) text.pop_back();
  if (v < 1) text = "1";
  com4Box = text;
}

// ---- Log, progress, lamps, operations -----------------------------------------------------

void ReceiverSession::LogItem(const std::string& text, const std::string& replacePrefix,
                              double seconds) {
  bool replaced = false;
  if (!replacePrefix.empty()) {
    // p is 1-based: the CR of the last CR LF in the final 256 characters, or 1.
    size_t p = log_.size() > 257 ? log_.size() - 256 : 1;
    for (;;) {
      const size_t from = p + 1;  // 0-based index of position p + 2
      if (from >= log_.size()) break;
      const size_t crlf = log_.find(kCrLf, from);
      if (crlf == std::string::npos) break;
      p = crlf + 1;
    }
    const size_t from = p + 1;
    if (from <= log_.size() &&
        EqualsIgnoreCase(std::string_view(log_).substr(from, replacePrefix.size()),
                         replacePrefix) &&
        log_.size() - from >= replacePrefix.size()) {
      log_.resize(p - 1);
      replaced = true;
    }
  }
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean.push_back(c);
  const std::string line = Trim(clean) + TimeSuffix(seconds);
  if (!log_.empty()) log_ += kCrLf;
  log_ += line;
  if (observer_) observer_->logLineAdded(line, replaced);
}

void ReceiverSession::UpdateStatus(int percent, const std::string& caption) {
  progress_.percent = percent;
  progress_.caption = caption;
  progress_.total = progressTotal_;
  if (observer_) observer_->progressChanged(progress_);
}

void ReceiverSession::SetLights(bool enableOperations) {
  lights_.portOpen = portOpen_;
  lights_.connected = connected_;
  lights_.speedLabel = portOpen_ ? "(" + currentSpeed_ + "bps.)" : "";
  if (connected_ && enableOperations) {
    lights_.dataButton = true;
    lights_.eepromButton = true;
    if (writeMode_) lights_.compareButton = true;
  } else if (!connected_) {
    lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
  }
  if (observer_) observer_->lightsChanged(lights_);
}

void ReceiverSession::BeginOperation(const std::string& caption) {
  running_ = true;
  advancedPanel = false;
  lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
  if (observer_) observer_->lightsChanged(lights_);
  EnableSegmentBar(false);
  abort_.store(false);
  if (observer_) observer_->operationChanged(true, caption);
  progress_ = Progress{};
  UpdateStatus(0, "");
}

void ReceiverSession::EndOperation() {
  running_ = false;
  progressTotal_ = 0;
  if (observer_) observer_->operationChanged(false, "");
  EnableSegmentBar(true);
  SetLights(true);
}

void ReceiverSession::AbortCommand() {
  if (ws_.ui.ask(T(231) + kCrLf + T(232), Buttons::YesNo, Icon::Question, Answer::No) ==
      Answer::Yes)
    abort_.store(true);
}

void ReceiverSession::ExpandAdvanced(bool expand) {
  advancedPanel = expand;
  if (expand) {
    portFrameEnabled = speedFrameEnabled = true;
  } else {
    portFrameEnabled = !portOpen_;
    speedFrameEnabled = !connected_;
  }
}

void ReceiverSession::ToggleConnectedLamp() {
  if (!advancedPanel) return;
  connected_ = !connected_;
  SetLights(true);
}

void ReceiverSession::TogglePortLamp() {
  if (!advancedPanel) return;
  portOpen_ = !portOpen_;
  SetLights(true);
}

bool ReceiverSession::Aborting() {
  ws_.ui.letPendingEventsThrough();
  return abort_.load();
}

bool ReceiverSession::RequireConnection() {
  if (connected_) return true;
  ws_.ui.message(T(218), Icon::Critical);
  return false;
}

double ReceiverSession::Elapsed(std::chrono::steady_clock::time_point start) const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Protocol and link --------------------------------------------------------------------

int32_t ReceiverSession::Send(const std::string& line) {
  return serial::CommWrite(GetPortNr(), line + "\r");
}

std::string ReceiverSession::ReadResponse(int32_t maximum, bool quiet) {
  std::string data;
  const int32_t n = serial::CommRead(GetPortNr(), data, maximum);
  if (n >= 1) return data;
  if (!quiet) LogItem(n < 0 ? T(234) : T(235));
  return {};
}

bool ReceiverSession::ReadWriteFlash(const std::string& command, const std::string& expected) {
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(220));
    return false;
  }
  if (serial::WaitforData(GetPortNr()) == -1) LogItem(T(244));
  const std::string reply = ReadResponse(static_cast<int32_t>(expected.size()) + 1, false);
  return reply == expected + "\r";
}

bool ReceiverSession::OpenPort(const std::string& speed) {
  const std::string name = GetPortName();
  serial::SetEventPump(&ws_.ui);
  if (serial::CommOpen(GetPortNr(), name, LineSettings(speed)) != 0) {
    std::string text;
    serial::CommErrorText(text);
    LogItem(name + ": " + text);
    portFrameEnabled = true;
    return false;
  }
  portOpen_ = true;
  currentSpeed_ = speed;
  SetLights(true);
  LogItem(name + ": " + T(201));
  portFrameEnabled = false;
  return true;
}

void ReceiverSession::ClosePort() {
  serial::CommClose(GetPortNr());
  connected_ = false;
  portOpen_ = false;
  SetLights(true);
  portFrameEnabled = speedFrameEnabled = true;
}

std::string ReceiverSession::EnterServiceMode(bool enableOperations) {
  if (Send(kAccessCode) != 8) {
    LogItem(T(236));
    return {};
  }
  LogItem(T(237));
  serial::WaitforData(GetPortNr());
  const std::string reply = ReadResponse(kIdentificationReply, false);
  if (reply.empty()) {
    ClosePort();
    return {};
  }
  identificationLine_ = CleanLine(reply);
  receiverCaption_ = identificationLine_;
  connected_ = true;
  SetLights(enableOperations);
  if (!ModelAccepted(identificationLine_))
    ws_.ui.message(T(238) + kCrLf + T(177), Icon::Exclamation);
  return identificationLine_;
}

bool ReceiverSession::ExitServiceMode() {
  if (Send(kExitCommand) != 4) {
    serial::CommFlush(GetPortNr());
    LogItem(T(239));
    return false;
  }
  LogItem(T(193));
  if (serial::WaitforData(GetPortNr()) != -1) {
    const std::string reply = ReadResponse(4, false);
    if (!reply.empty()) LogItem(reply);
  }
  receiverCaption_.clear();
  connected_ = false;
  SetLights(true);
  return true;
}

void ReceiverSession::ChangeSpeed(bool logReply) {
  const std::string speed = GetSelectedSpeed();
  if (speed == "9600") return;
  currentSpeed_ = speed;
  const std::string command = SpeedCommand(speed);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(240));
    return;
  }
  LogItem(T(241) + " " + speed);
  serial::WaitforData(GetPortNr());
  const std::string reply = ReadResponse(1, true);
  if (!reply.empty() && logReply) LogItem(reply);
  serial::CommSet(GetPortNr(), LineSettings(speed));
  SetLights(true);
}

bool ReceiverSession::TestConnection() {
  if (ReadWriteFlash(kTestCommand, kTestReply)) {
    LogItem(T(243) + " " + GetSelectedSpeed());
    return true;
  }
  LogItem(T(242));
  return false;
}

bool ReceiverSession::Connect() {
  if (connected_) {
    ws_.ui.message(T(216), Icon::None);
    return false;
  }
  if (portOpen_) {
    ws_.ui.message(T(217), Icon::None);
    return false;
  }
  if (!OpenPort("9600")) return false;
  const std::string line = EnterServiceMode(false);
  if (line.empty()) {
    ClosePort();
    return false;
  }
  ChangeSpeed(false);
  TestConnection();
  receiverId_ = GetReceiverId(line);
  receiverCaption_ = line + " (" + receiverId_ + ")";
  SetLights(true);
  speedFrameEnabled = false;
  return connected_;
}

bool ReceiverSession::Disconnect() {
  if (!connected_) {
    ws_.ui.message(T(218), Icon::None);
    return false;
  }
  const std::string name = GetPortName();
  if (!ExitServiceMode()) return false;
  ClosePort();
  LogItem(name + ": " + T(219));
  return true;
}

void ReceiverSession::OpenPortButton() {
  if (portOpen_) {
    ws_.ui.message(T(217), Icon::None);
    return;
  }
  OpenPort(GetSelectedSpeed());
}

void ReceiverSession::FlushCom() {
  serial::CommFlush(GetPortNr());
}

void ReceiverSession::ManualCommand(const std::string& text) {
  LogItem("> " + text);
  if (Send(text) == static_cast<int32_t>(text.size()) + 1) {
    serial::WaitforData(GetPortNr());
    const std::string reply = ReadResponse(64, false);
    if (!reply.empty()) LogItem("< " + reply);
  } else {
    LogItem(T(220));
  }
}

// ---- Flash --------------------------------------------------------------------------------

std::string ReceiverSession::ReadFlash(uint32_t address) {
  const std::string command = FlashReadCommand(address);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(220));
    return {};
  }
  if (serial::WaitforData(GetPortNr()) == -1) LogItem(T(244));
  const std::string reply = ReadResponse(kFlashReadReply, false);
  std::string bytes;
  DecodeFlashRead(reply, bytes);
  return bytes;
}

bool ReceiverSession::AutoSelectFlash() {
  return ReadWriteFlash("02207FE01554005500AA", kFlashAck) &&
         ReadWriteFlash("02207FE00AA800AA0055", kFlashAck) &&
         ReadWriteFlash("02207FE01554000500A0", kFlashAck);
}

bool ReceiverSession::WriteFlash(uint32_t address, const std::string& word) {
  for (;;) {
    bool ok = ReadWriteFlash(FlashWriteCommand(address, word), kFlashAck);
    if (!(writeMode_ && chkVerify && ok)) return ok;
    if (ReadWriteFlash(FlashWordReadCommand(address), kFlashAck + WordHex(word))) return true;
    const Answer a = ws_.ui.ask(T(245) + Hex8(address), Buttons::AbortRetryIgnore, Icon::Critical,
                                Answer::Retry);
    if (a == Answer::Ignore) {
      LogItem(T(245) + Hex8(address));
      return true;
    }
    if (a != Answer::Retry) return false;
    if (!AutoSelectFlash()) LogItem(T(246));
  }
}

bool ReceiverSession::EraseFlash(uint32_t address) {
  static const char* kPrefix[] = {"02207FE01554005500AA", "02207FE00AA800AA0055",
                                  "02207FE0155400010080", "02207FE01554005500AA",
                                  "02207FE00AA800AA0055"};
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
  if (!ok) ++eraseFailures_;
  return ok;
}

void ReceiverSession::ReadMemory() {
  int64_t size = 0x80000;
  int lastBlock = 7;
  if (chkVerify) {
    size = 0x200000;
    lastBlock = 31;
  }
  progressTotal_ = size;
  operationStatus_ = OperationStatus::AbortedOrFailed;
  const std::string zeros(kFlashReadBytes, '\0'), ffs(kFlashReadBytes, '\xFF');
  for (int b = 0; b <= lastBlock; ++b) {
    std::string block;
    block.reserve(kBlockBytes);
    for (int64_t offset = 0; offset < kBlockBytes; offset += kFlashReadBytes) {
      if (Aborting()) {
        ws_.data.Clear();
        return;
      }
      const int64_t address = b * kBlockBytes + offset;
      if (address % 4096 == 0) {
        progress_.done = address;
        UpdateStatus(static_cast<int>(address * 100 / size), "$" + Hex8(kFlashBase + address));
      }
      const std::string data = ReadFlash(static_cast<uint32_t>(kFlashBase + address));
      if (data.empty()) {
        LogItem(T(247) + Hex8(kFlashBase + address));
        ws_.data.Clear();
        return;
      }
      if (offset == 0 && b < 8 && chkSmart && (data == zeros || data == ffs)) {
        block.assign(kBlockBytes, data[0]);
        break;
      }
      block += data;
    }
    ws_.data.Append(block);
    if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::Done);
  }
  operationStatus_ = OperationStatus::Completed;
}

int64_t ReceiverSession::WriteMemory() {
  // An empty image has no last block: nothing is erased for want of data to put back.
  int lastBlock = ws_.data.empty()
                      ? -1
                      : static_cast<int>(std::min<int64_t>((ws_.data.size() - 1) / kBlockBytes, 7));
  if (chkFull2Mb && ws_.data.size() == kFirmwareSize) lastBlock = 31;
  int count = 0;
  for (int b = 0; b <= lastBlock; ++b)
    if (BlockIsSelected(b)) ++count;
  const int64_t total = count * kBlockBytes;
  progressTotal_ = total;
  int64_t writtenBlocks = 0;
  // The block table describes 64 KB blocks that coincide with the flash blocks only for the
  // families without a block prefix and with 64 KB blocks; for the others a used length from
  // the table would leave erased flash unprogrammed, so their blocks are written whole.
  const bool tableMatchesFlash =
      ws_.blockSize == kBlockBytes && ws_.family != ReceiverFamily::Strong;

  for (int b = 0; b <= lastBlock; ++b) {
    const uint32_t start = static_cast<uint32_t>(kFlashBase + b * kBlockBytes);
    if (!BlockIsSelected(b)) {
      if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::UnselectedLocked);
      LogItem(T(249) + " $" + Hex8(start) + "-$" + Hex8(start + 65535));
      continue;
    }
    const std::string block = ws_.data.Read(b * kBlockBytes, kBlockBytes);
    // Erase results are not acted on here: the words that do not program are reported by
    // the verify that follows each word.
    if (b == 1 || b % 2 == 0) {
      EraseFlash(start);
      if (b == 0) {
        EraseFlash(kFlashBase + 0x8000);
        EraseFlash(kFlashBase + 0xC000);
      }
      LogItem(T(250) + Hex8(start));
    }
    int64_t endOffset = 65535;
    bool nothingToProgram = false;
    if (chkSmart && b <= 7) {
      const BlockEntry& e = ws_.blocks[b];
      if (tableMatchesFlash && e.name != "----") endOffset = int64_t{e.length} + 98;
      if ((tableMatchesFlash && e.name == "----") ||
          block.find_first_not_of('\0') == std::string::npos)
        nothingToProgram = true;
      if (endOffset > 65535) endOffset = 65535;
    }
    for (int64_t offset = 0; offset <= endOffset && !nothingToProgram; offset += 4) {
      const int64_t address = b * kBlockBytes + offset;
      if (Aborting()) return writtenBlocks * kBlockBytes + offset;
      if (offset % 256 == 0) {
        progress_.done = writtenBlocks * kBlockBytes + offset;
        UpdateStatus(static_cast<int>(total ? progress_.done * 100 / total : 0),
                     "$" + Hex8(kFlashBase + address));
      }
      if (offset + 4 > static_cast<int64_t>(block.size())) break;  // past the image's end
      const std::string word = block.substr(static_cast<size_t>(offset), 4);
      if (word == "\xFF\xFF\xFF\xFF") continue;
      if (!AutoSelectFlash()) LogItem(T(246));
      if (!WriteFlash(static_cast<uint32_t>(kFlashBase + address), word)) {
        LogItem(T(251) + Hex8(kFlashBase + address));
        return writtenBlocks * kBlockBytes + offset;
      }
    }
    ++writtenBlocks;
    if (b <= 1 || b % 2 == 1) SetSegmentState(BlockToSegment(b), SegmentState::Done);
  }
  writeCompleted_ = true;
  return total;
}

bool ReceiverSession::IdCheckPasses() {
  const std::string fileId = GetFirmwareID(ws_);
  if (ToUpper(fileId) == ToUpper(receiverId_)) return true;
  return IdMismatchPrompt(fileId) == Answer::Yes;
}

bool ReceiverSession::ReadCommand() {
  if (!RequireConnection()) return false;
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(222));
  ws_.data.Clear();
  ReadMemory();
  for (int s = 0; s < kSegmentCount; ++s)
    if (segments_[s].state == SegmentState::Done) SetSegmentState(s, SegmentState::SelectedLocked);
  EndOperation();
  const double elapsed = Elapsed(start);
  if (!ws_.data.empty())
    LogItem(T(224) + ", " + std::to_string(ws_.data.size()) + " " + T(226), {}, elapsed);
  else
    LogItem(T(223));
  return operationStatus_ == OperationStatus::Completed;
}

bool ReceiverSession::WriteCommand() {
  if (!RequireConnection()) return false;
  if (chkFull2Mb && !IdCheckPasses()) return false;
  const auto start = std::chrono::steady_clock::now();
  BeginOperation(T(221));
  writeCompleted_ = false;
  const int64_t written = WriteMemory();
  // Completed segments drop out of the selection; after an abort or a failed word the ones
  // not finished stay selected, so the next Write takes up exactly what is missing.
  for (int s = 0; s <= lastSegmentInUse(); ++s) {
    const bool unfinished = !writeCompleted_ && IsSelected(segments_[s].state);
    SetSegmentState(s, unfinished ? SegmentState::Selected : SegmentState::Unselected);
  }
  EndOperation();
  const double elapsed = Elapsed(start);
  if (ws_.data.empty()) {
    LogItem(T(223));
  } else if (writeCompleted_) {
    LogItem(T(224) + ", " + std::to_string(written) + " " + T(225), {}, elapsed);
  } else {
    // An aborted or failed write is never reported as done: the count says how far it got.
    LogItem(T(223) + " " + std::to_string(written) + " " + T(225), {}, elapsed);
  }
  return writeCompleted_ && !ws_.data.empty();
}

bool ReceiverSession::EraseDataArea() {
  if (!RequireConnection()) return false;
  if (ws_.ui.ask(T(255) + kCrLf + T(74), Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
    return false;
  BeginOperation(T(257));
  UpdateStatus(0, "");
  const int before = eraseFailures_;
  if (EraseFlash(kFlashBase)) {
    static const std::pair<int, uint32_t> kSteps[] = {{10, 0x8000},  {15, 0xC000},  {20, 0x10000},
                                                      {50, 0x20000}, {75, 0x40000}, {100, 0x60000}};
    for (const auto& [percent, offset] : kSteps) {
      UpdateStatus(percent, "");
      EraseFlash(kFlashBase + offset);
    }
  }
  EndOperation();
  return eraseFailures_ == before;
}

// ---- EEPROM -------------------------------------------------------------------------------

std::string ReceiverSession::ReadEEprom(uint32_t address) {
  const std::string command = EepromReadCommand(address);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(220));
    return {};
  }
  if (serial::WaitforData(GetPortNr()) == -1) LogItem(T(244));
  const std::string reply = ReadResponse(kEepromReadReply, false);
  std::string bytes;
  DecodeEepromRead(reply, bytes);
  return bytes;
}

bool ReceiverSession::WriteEEprom(uint32_t address, const std::string& data) {
  return ReadWriteFlash(EepromWriteCommand(address, data), kEepromAck);
}

void ReceiverSession::ReadEepromAll() {
  progressTotal_ = kEepromSize;
  for (int64_t address = 0; address < kEepromSize; address += kEepromChunk) {
    if (Aborting()) {
      eepromBuffer_.clear();
      return;
    }
    progress_.done = address;
    UpdateStatus(static_cast<int>(address * 100 / kEepromSize), "$" + HexPad(address, 4));
    const std::string data = ReadEEprom(static_cast<uint32_t>(address));
    if (data.empty()) {
      LogItem(T(248));
      eepromBuffer_.clear();
      return;
    }
    eepromBuffer_ += data;
  }
}

void ReceiverSession::WriteEepromAll() {
  progressTotal_ = kEepromSize;
  for (int64_t address = 0; address < kEepromSize; address += kEepromChunk) {
    if (Aborting()) {
      eepromBuffer_.clear();
      return;
    }
    progress_.done = address;
    UpdateStatus(static_cast<int>(address * 100 / kEepromSize), "$" + HexPad(address, 4));
    if (!WriteEEprom(static_cast<uint32_t>(address),
                     eepromBuffer_.substr(static_cast<size_t>(address), kEepromChunk))) {
      LogItem(T(252));
      eepromBuffer_.clear();
      return;
    }
  }
}

bool ReceiverSession::ReadEepromFile(std::string& name, std::string& bytes) {
  const std::vector<FileFilter> filters = {{T(1) + " (*.bin)", "*.bin"}, {T(2) + " (*.*)", "*.*"}};
  const FileChoice choice = ws_.ui.chooseFile(FileDialog::Open, "", "Eeprom.bin", filters, 0);
  if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.empty()) return false;
  name = choice.path;
  std::string error;
  bool read = false;
  if (FileExists(name)) {
    BusyPointer busy(ws_.ui);
    read = ReadFileBytes(name, bytes, error);
  }
  if (!read) {
    ws_.ui.message(T(3) + " " + name + " " + T(4), Icon::Critical);
    return false;
  }
  if (static_cast<int64_t>(bytes.size()) != kEepromSize) {
    ws_.ui.message(T(227) + kCrLf + T(228) + " " +
                       SignedNumber(static_cast<int64_t>(bytes.size())) + " " + T(229) + kCrLf +
                       T(230),
                   Icon::Critical);
    return false;
  }
  return true;
}

bool ReceiverSession::EepromCommand(bool erase) {
  if (!RequireConnection()) return false;
  if (writeMode_) {
    if (erase) {
      if (ws_.ui.ask(T(256) + kCrLf + T(74), Buttons::YesNo, Icon::Question, Answer::No) !=
          Answer::Yes)
        return false;
      eepromBuffer_.assign(kEepromSize, '\0');
    } else {
      std::string name, bytes;
      if (!ReadEepromFile(name, bytes)) return false;
      eepromBuffer_ = bytes;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  if (writeMode_) {
    BeginOperation(T(221));
    WriteEepromAll();
  } else {
    BeginOperation(T(222));
    eepromBuffer_.clear();
    ReadEepromAll();
  }
  EndOperation();
  const double elapsed = Elapsed(start);
  if (!writeMode_ && !eepromBuffer_.empty()) {
    const std::vector<FileFilter> filters = {{T(1) + " (*.bin)", "*.bin"},
                                             {T(2) + " (*.*)", "*.*"}};
    const FileChoice choice = ws_.ui.chooseFile(FileDialog::Save, "", "Eeprom.bin", filters, 0);
    if (choice.outcome != FileChoice::Outcome::Chosen || choice.path.empty()) return false;
    const std::string& name = choice.path;
    if (FileExists(name) && ws_.ui.ask(T(3) + " " + name + " " + T(8) + kCrLf + T(9),
                                       Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
      return false;
    std::string error;
    if (!WriteFileReplacing(name, eepromBuffer_, error)) {
      ws_.ui.message(T(22) + " " + name + kCrLf + error, Icon::Critical);
      return false;
    }
  }
  if (eepromBuffer_.empty()) {
    LogItem(T(223));
    return false;
  }
  LogItem(
      T(224) + ", " + std::to_string(eepromBuffer_.size()) + " " + (writeMode_ ? T(225) : T(226)),
      {}, elapsed);
  return true;
}

bool ReceiverSession::CompareEeprom() {
  if (!RequireConnection()) return false;
  std::string name, bytes;
  if (!ReadEepromFile(name, bytes)) return false;
  BeginOperation(T(222));
  eepromBuffer_.clear();
  ReadEepromAll();
  EndOperation();
  if (eepromBuffer_.empty()) {
    LogItem(T(223));
    return false;
  }
  const bool equal = eepromBuffer_ == bytes;
  LogItem((equal ? T(268) : T(269)) + " " + name);
  return equal;
}

// ---- Segment bar and compare --------------------------------------------------------------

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
      if (address % 4096 == 0) {
        progress_.done = address;
        UpdateStatus(static_cast<int>(address * 100 / size), "$" + Hex8(kFlashBase + address));
      }
      const std::string data = ReadFlash(static_cast<uint32_t>(kFlashBase + address));
      if (data.empty()) {
        LogItem(T(247) + Hex8(kFlashBase + address));
        return kCompareAborted;
      }
      if (data != ws_.data.Read(address, static_cast<int64_t>(data.size()))) {
        if (count < 31) ++count;
        flags |= s < 5 ? kCompareDataArea : kCompareFirmware;
        LogItem(T(51) + " " + std::to_string(s + 1) + " " + T(281) + ".");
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
  BeginOperation(T(263));
  const uint32_t r = CompareMemory();
  EndOperation();
  const double elapsed = Elapsed(start);
  if (r & kCompareAborted) {
    LogItem(T(223));
  } else {
    LogItem((r & kCompareDataArea) ? T(264) : T(265));
    if (fullFirmware()) LogItem((r & kCompareFirmware) ? T(266) : T(267));
    const uint32_t n = r & kCompareCountMask;
    std::string done = T(224);
    if (n != 0) done += " (" + std::to_string(n) + " " + T(282) + ")";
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

// ---- Receiver ID --------------------------------------------------------------------------

std::string ReceiverSession::FindBeginningId(int64_t position) {
  // Positions outside the flash are never sent to the receiver.
  if (position < 1 || position > kFirmwareSize) return {};
  const std::string data = ReadFlash(static_cast<uint32_t>(kFlashBase + position - 1));
  // A marker directly followed by NUL carries no ID; the search then goes on.
  return ExtractFirmwareId(data, std::string::npos, nullptr, nullptr);
}

std::string ReceiverSession::GetReceiverId(const std::string& line) {
  LogItem(T(270));
  std::string id, source;
  if (!ws_.knownIdLocations.empty()) {
    const std::vector<std::string> list = SplitList(ws_.knownIdLocations);
    for (size_t i = 0; i < list.size(); ++i) {
      id = FindBeginningId(LeadingNumber(Trim(list[i])));
      if (!id.empty()) {
        source = T(271) + " ";
        ws_.knownIdLocations = PromoteKnownLocation(list, i);
        break;
      }
    }
  }
  if (id.empty()) {
    id = line.substr(0, 11);
    source = T(272) + " ";
  }
  if (id.empty()) id = T(273);
  LogItem(T(274) + " : " + id + source);
  if (source.empty()) LogItem(T(275));
  return id;
}

Answer ReceiverSession::IdMismatchPrompt(const std::string& fileId) {
  return ws_.ui.ask(
      std::string("The ID of the currently loaded firmware does not match the ID of the "
                  "Receiver!") +
          kCrLf + "Receiver Firmware : " + receiverId_ + kCrLf +
          "Current Loaded Firmware : " + fileId + kCrLf + "Are you sure you want to continue ?",
      Buttons::YesNo, Icon::Critical, Answer::No);
}

}  // namespace tolvarin::receiver
