// The Receiver I/O window's state: opening and closing, the stored port choices, the option
// boxes, the log, the lamps and the segment bar, kept current from the engine's reports.
#include "receiver/receiver_window_state.h"

#include <algorithm>

#include "core/setting_keys.h"
#include "core/text_format.h"
#include "receiver/backup_path.h"
#include "receiver/firmware_disclaimer.h"
#include "receiver/protocol.h"
#include "serial/port_list.h"
#include "serial/usb_latency.h"

namespace tolvarin::receiver {

// Takes a copy of the engine's facts at construction, so facts() has an answer before any job has
// run or any window has opened.
ReceiverWindowState::ReceiverWindowState(const Services& services, ReceiverEngine& engine)
    : services_(services), engine_(engine), facts_(engine.facts()) {}

// ---- Opening and closing ------------------------------------------------------------------

void ReceiverWindowState::Open(bool writeMode, const Document& image) {
  // Set first because InitialSegments, Preselected and linkChanged below all branch on the mode.
  writeMode_ = writeMode;
  // No job runs while a window opens: the engine is this thread's.
  engine_.ResetForOpening();
  // Refreshed after the reset so the lamps set at the end of Open show the link as the engine now
  // has it.
  facts_ = engine_.facts();
  // Write mode: "Verify Writes" and "Ignore empty space" on; read mode: "&Smart I/O" on and
  // the full firmware off. The remembered boxes come with the settings.
  readOptions = ReadOptions{};
  writeOptions = WriteOptions{};
  // Recomputed on every opening, since the image may differ from the one the last opening saw;
  // full2MbVisible depends on it.
  imageIsFirmware_ = image.data.size() == kFirmwareSize;
  for (int s = 0; s < kSegmentCount; ++s) dataSegments_[s] = SegmentHasData(image, s, false);
  // Only a write looks at a backup's segment list; in read mode the list is emptied so Preselected
  // falls back to dataSegments_.
  backupSegments_ =
      writeMode_ ? BackupSegments(image.currentFileName, image.data.bytes()) : std::vector<int>{};
  // Runs before LoadSettings and while both full-firmware options are still off from the resets
  // above, so segments 5 and up start locked and unselected.
  InitialSegments(image);
  LoadSettings();
  // The final true marks operations as enabled, so on a connected link the data and EEPROM buttons
  // (and Compare in write mode) come on at once.
  linkChanged({facts_.portOpen, facts_.connected, facts_.currentSpeed, true});
}

bool ReceiverWindowState::Close() {
  std::string question;
  if (lights_.portOpen) question = T(msg::kSerialPortIsOpen);
  // Checked after the port test, so when both hold, the still-connected question is the one asked.
  if (lights_.connected) question = T(msg::kStillConnected);
  // No is the default; any answer other than Yes keeps the window open and leaves the settings
  // unstored.
  if (!question.empty() && services_.ui.ask(question + kCrLf + T(msg::kExitAnyway), Buttons::YesNo,
                                            Icon::Question, Answer::No) != Answer::Yes)
    return false;
  StoreSettings();
  return true;
}

void ReceiverWindowState::LoadSettings() {
  comDevice = services_.settings.get(settings::kComDevice);
  portDevice = services_.settings.get(settings::kPortDevice);
  // A remembered device name is resolved to a path here; with no remembered name, devicePath is
  // left as it was.
  if (!portDevice.empty()) devicePath = serial::ResolvePortName(portDevice);
  const int64_t port = LeadingNumber(services_.settings.get(settings::kComPort));
  // A stored port outside 1 to 4 leaves portOption at its current value.
  if (port >= 1 && port <= 4) portOption = static_cast<int>(port);
  const std::string speed = services_.settings.get(settings::kComSpeed);
  // Only 38400 and 115200 are taken from the settings; any other stored speed leaves speedOption
  // unchanged, although GetSelectedSpeed also accepts 9600.
  if (speed == "38400" || speed == "115200") speedOption = speed;
  const int64_t box = LeadingNumber(services_.settings.get(settings::kCom4Port));
  // An out-of-range stored number falls back to the default; a valid one is rewritten from the
  // parsed number rather than copied as stored.
  com4Box = (box < 1 || box > 256) ? std::string(settings::kDefaultCom4Port) : std::to_string(box);
  readOptions.verifyReads = services_.settings.get(settings::kVerifyReads) == "1";
  writeOptions.readFirst = services_.settings.get(settings::kReadFirst) == "1";
}

void ReceiverWindowState::StoreSettings() {
  // The normalised values from the getters are stored, not the raw fields, so a later LoadSettings
  // reads back a speed and port number the getters already accept.
  services_.settings.set(settings::kComSpeed, GetSelectedSpeed());
  services_.settings.set(settings::kComPort, std::to_string(GetPortNr()));
  services_.settings.set(settings::kCom4Port, com4Box);
  services_.settings.set(settings::kPortDevice, portDevice);
  services_.settings.set(settings::kVerifyReads, readOptions.verifyReads ? "1" : "0");
  services_.settings.set(settings::kReadFirst, writeOptions.readFirst ? "1" : "0");
}

// ---- Options and port choices -------------------------------------------------------------

void ReceiverWindowState::SetFullFirmwareOption(bool checked, const Document& image) {
  // In read mode the firmware segments are locked either way, so the user cannot pick among them:
  // a full-firmware read takes all of them, otherwise none.
  if (!writeMode_) {
    readOptions.fullFirmware = checked;
    for (int s = 5; s <= kLastFirmwareSegment; ++s)
      SetSegmentState(s, checked ? SegmentState::SelectedLocked : SegmentState::UnselectedLocked);
    return;
  }
  // Rechecked here because the main window's image may have changed since Open.
  imageIsFirmware_ = image.data.size() == kFirmwareSize;
  // A tick on a hidden box changes nothing at all; clearing the box is always allowed.
  if (checked && !full2MbVisible()) return;  // the box is shown only for a 2 MB image
  writeOptions.fullFirmware = checked;
  if (checked) {
    ShowFirmwareDisclaimerOnce(services_);
    std::string known = facts_.knownIdLocations;
    // With no receiver ID known, the image is not checked; a refusal unticks the box again, and
    // the loop below then locks the firmware segments unselected.
    if (!facts_.receiverId.empty() &&
        !FirmwareIdAccepted(services_, facts_.receiverId, image, known))
      writeOptions.fullFirmware = false;
  }
  // With the box on, each firmware segment becomes freely selectable and starts as Preselected
  // says; without a backup list that is every one, since fullFirmware() is now true.
  for (int s = 5; s <= kLastFirmwareSegment; ++s)
    SetSegmentState(s, !writeOptions.fullFirmware ? SegmentState::UnselectedLocked
                       : Preselected(s)           ? SegmentState::Selected
                                                  : SegmentState::Unselected);
}

bool ReceiverWindowState::Preselected(int s) const {
  // A backup's own list wins over the image's contents: a segment is preselected exactly when the
  // list names it.
  if (!backupSegments_.empty())
    return std::find(backupSegments_.begin(), backupSegments_.end(), s) != backupSegments_.end();
  // Without a list, data segments follow whether their blocks hold data, and firmware segments are
  // preselected whenever full firmware is on.
  return s < 5 ? dataSegments_[s] : fullFirmware();
}

int16_t ReceiverWindowState::GetPortNr() const {
  // Any option outside 2 to 4, including 1 itself, gives port 1.
  return static_cast<int16_t>(portOption >= 2 && portOption <= 4 ? portOption : 1);
}

std::string ReceiverWindowState::GetPortName() const {
  // A chosen device path overrides the numbered port entirely.
  if (!devicePath.empty()) return devicePath;
  const int16_t n = GetPortNr();
  // Port 4 takes its number from the box: com4Box "7" gives "COM7"; the other options give "COM1"
  // to "COM3".
  return n == 4 ? "COM" + com4Box : "COM" + std::to_string(n);
}

std::string ReceiverWindowState::GetSelectedSpeed() const {
  // Anything other than 9600 or 38400 is sent as 115200.
  return (speedOption == "9600" || speedOption == "38400") ? speedOption : "115200";
}

bool ReceiverWindowState::PortBoxAccepts(char c) {
  // Control characters below 32, such as backspace, pass so the box can still be edited.
  return (c >= '0' && c <= '9') || static_cast<unsigned char>(c) < 32;
}

void ReceiverWindowState::PortBoxLeft() {
  // Example: "300" parses to 300 and leaves as "30" after its last digit is dropped; "0" becomes
  // "1". Only one digit is ever dropped, so "1234" leaves as "123".
  int64_t v = LeadingNumber(com4Box);
  std::string text = std::to_string(v);
  if (v > 255) text.pop_back();
  if (v < 1) text = "1";
  com4Box = text;
}

LinkSettings ReceiverWindowState::linkSettings() const {
  return {GetPortName(), comDevice, GetSelectedSpeed()};
}

// ---- Log, lamps, panels -------------------------------------------------------------------

void ReceiverWindowState::LogItem(const std::string& text, const std::string& replacePrefix,
                                  double seconds) {
  bool replaced = false;
  if (!replacePrefix.empty()) {
    // p is 1-based: the CR of the last CR LF in the final 256 characters, or 1.
    size_t p = log_.size() > 257 ? log_.size() - 256 : 1;
    // Each pass moves p to the CR of the next CR LF found; when none follows, p holds the last
    // one.
    for (;;) {
      const size_t from = p + 1;  // 0-based index of position p + 2
      if (from >= log_.size()) break;
      const size_t crlf = log_.find(kCrLf, from);
      if (crlf == std::string::npos) break;
      p = crlf + 1;
    }
    const size_t from = p + 1;
    // Example: log "AB\r\nRead 10%" gives p = 3 (the CR) and from = 4 (the "R"); with prefix
    // "read" the last line matches case-insensitively, the log is cut to "AB" and the new line
    // takes its place.
    if (from <= log_.size() &&
        EqualsIgnoreCase(std::string_view(log_).substr(from, replacePrefix.size()),
                         replacePrefix) &&
        log_.size() - from >= replacePrefix.size()) {
      // Cuts at the CR, so the separating CR LF goes too; AddLine puts a new one back.
      log_.resize(p - 1);
      replaced = true;
    }
  }
  std::string clean;
  // CR and LF are dropped so one logged item can never become two log lines and upset the
  // replacement search above.
  for (char c : text)
    if (c != '\r' && c != '\n') clean.push_back(c);
  // replaced tells the view to overwrite its last line rather than append one.
  AddLine(Trim(clean) + TimeSuffix(seconds), replaced);
}

std::string ReceiverWindowState::LogForSaving(const std::string& dateTime) const {
  const LinkSettings link = linkSettings();
  // The device path is shown in parentheses only when it differs from the port name.
  const std::string device = serial::DevicePathFor(link.portName, link.comDevice);
  std::string receiver = facts_.identificationLine;
  if (!facts_.receiverId.empty()) receiver += " (ID " + facts_.receiverId + ")";
  // TOLVARIN_VERSION is joined to the neighbouring literals at compile time, so it must expand to
  // a string literal.
  std::string text = "Tolvarin " TOLVARIN_VERSION " receiver log, saved " + dateTime + kCrLf;
  text += "Port: " + link.portName + (device == link.portName ? "" : " (" + device + ")") + kCrLf;
  text += "Receiver: " + (receiver.empty() ? std::string("none identified") : receiver) + kCrLf;
  text += kCrLf;
  return text + log_ + kCrLf;
}

void ReceiverWindowState::AddLine(const std::string& line, bool replacedLast) {
  // The separator goes before every line but the first, so the last line is always what follows
  // the last CR LF, which is what LogItem's replacement looks for.
  if (!log_.empty()) log_ += kCrLf;
  log_ += line;
  if (view_) view_->logLineAdded(line, replacedLast);
}

void ReceiverWindowState::NotifyLights() {
  if (view_) view_->lightsChanged(lights_);
}

void ReceiverWindowState::AbortCommand() {
  // No is the default; only Yes sets the abort flag, which the running operation checks, as
  // CompareMemory does before each read.
  if (services_.ui.ask(T(msg::kAbortQuestion) + kCrLf + T(msg::kAbortTakesTime), Buttons::YesNo,
                       Icon::Question, Answer::No) == Answer::Yes)
    engine_.RequestAbort();
}

void ReceiverWindowState::ExpandAdvanced(bool expand) {
  advancedPanel = expand;
  if (expand) {
    // While open, the panel lets both frames be changed whatever the link state.
    portFrameEnabled = speedFrameEnabled = true;
  } else {
    // Closed, the frames return to the rule linkChanged keeps: the port fixed while open, the
    // speed while connected.
    portFrameEnabled = !lights_.portOpen;
    speedFrameEnabled = !lights_.connected;
  }
}

std::optional<StepJob> ReceiverWindowState::lampJob(StepJob::Step toggle) const {
  // Lamp clicks do nothing while the advanced panel is closed; operationChanged closes it whenever
  // a job starts.
  if (!advancedPanel) return std::nullopt;
  return stepJob(toggle);
}

void ReceiverWindowState::ToggleConnectedLamp() {
  // The step runs inline on the calling thread through Run, which then takes in the facts it left.
  if (const auto job = lampJob(StepJob::Step::ToggleConnectedLamp)) Run(*job);
}

void ReceiverWindowState::TogglePortLamp() {
  if (const auto job = lampJob(StepJob::Step::TogglePortLamp)) Run(*job);
}

// ---- Segment bar --------------------------------------------------------------------------

void ReceiverWindowState::NotifySegment(int s) {
  if (view_) view_->segmentChanged(s, segments_[s]);
}

void ReceiverWindowState::SetSegmentState(int s, SegmentState state) {
  // Out-of-range segments and state codes outside 1 to 5 are ignored, the same check the engine's
  // SetSegmentState makes.
  if (s < 0 || s >= kSegmentCount) return;
  const int code = static_cast<int>(state);
  if (code < 1 || code > 5) return;
  segments_[s].state = state;
  // Whether a segment takes clicks follows from its state, until EnableSegmentBar overrides it.
  segments_[s].clickable = StateClickable(state);
  NotifySegment(s);
}

SegmentStates ReceiverWindowState::segmentStates() const {
  SegmentStates states{};
  for (int s = 0; s < kSegmentCount; ++s) states[s] = segments_[s].state;
  return states;
}

bool ReceiverWindowState::BlockIsSelected(int b) const {
  const int s = BlockToSegment(b);
  // A block whose segment falls outside the bar counts as not selected.
  return s >= 0 && s < kSegmentCount && IsSelected(segments_[s].state);
}

void ReceiverWindowState::EnableSegmentBar(bool flag) {
  // The bar never takes clicks in read mode.
  if (!writeMode_) flag = false;
  // Only segments in use are touched; those past lastSegmentInUse keep their clickable flag.
  for (int s = 0; s <= lastSegmentInUse(); ++s) {
    segments_[s].clickable = flag;
    NotifySegment(s);
  }
}

void ReceiverWindowState::InitialSegments(const Document& image) {
  // A fresh opening's selection owes nothing to an operation, so ConnectEnded will not redo it.
  selectionFromOperation_ = false;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (writeMode_) {
      // Tooltips are built only in write mode; read mode clears them.
      segments_[s].tooltip = SegmentTooltip(image, services_, s, true);
      SetSegmentState(s, s >= 5           ? SegmentState::UnselectedLocked
                         : Preselected(s) ? SegmentState::Selected
                                          : SegmentState::Unselected);
    } else {
      segments_[s].tooltip.clear();
      // A read takes the whole data area, so segments 0 to 4 are locked selected.
      SetSegmentState(s, s < 5 ? SegmentState::SelectedLocked : SegmentState::UnselectedLocked);
    }
  }
}

void ReceiverWindowState::ClickSegment(int s) {
  // Ignored in read mode, while an operation runs, for a segment outside the bar, or when its
  // clickable flag is off.
  if (!writeMode_ || running_ || s < 0 || s >= kSegmentCount || !segments_[s].clickable) return;
  // Hand-made choices are kept across the next connect.
  selectionFromOperation_ = false;
  // Any state other than Selected becomes Selected, so one click selects a Done segment again.
  SetSegmentState(s, segments_[s].state == SegmentState::Selected ? SegmentState::Unselected
                                                                  : SegmentState::Selected);
}

void ReceiverWindowState::SelectAll() {
  if (!writeMode_) return;
  selectionFromOperation_ = false;
  // Uses lastSegmentInUse, so firmware segments are taken only while full firmware is on.
  for (int s = 0; s <= lastSegmentInUse(); ++s) SetSegmentState(s, SegmentState::Selected);
}

void ReceiverWindowState::SelectNone() {
  if (!writeMode_) return;
  selectionFromOperation_ = false;
  for (int s = 0; s <= lastSegmentInUse(); ++s) SetSegmentState(s, SegmentState::Unselected);
}

void ReceiverWindowState::InitialSelection(const Document& image) {
  if (!writeMode_) return;
  // Rescans the image, which may have been reloaded since Open; imageIsFirmware_ and the backup
  // list are not recomputed here.
  for (int s = 0; s < kSegmentCount; ++s) dataSegments_[s] = SegmentHasData(image, s, false);
  Preselect();
}

void ReceiverWindowState::Preselect() {
  selectionFromOperation_ = false;
  for (int s = 0; s <= lastSegmentInUse(); ++s)
    SetSegmentState(s, Preselected(s) ? SegmentState::Selected : SegmentState::Unselected);
}

void ReceiverWindowState::SelectDataAreaOnly() {
  // Acts only with full firmware on, the one case where both halves of the bar are in use.
  if (!writeMode_ || !writeOptions.fullFirmware) return;
  selectionFromOperation_ = false;
  for (int s = 0; s <= kLastDataSegment; ++s) SetSegmentState(s, SegmentState::Selected);
  for (int s = 5; s <= kLastFirmwareSegment; ++s) SetSegmentState(s, SegmentState::Unselected);
}

void ReceiverWindowState::SelectFirmwareOnly() {
  if (!writeMode_ || !writeOptions.fullFirmware) return;
  selectionFromOperation_ = false;
  for (int s = 0; s <= kLastDataSegment; ++s) SetSegmentState(s, SegmentState::Unselected);
  for (int s = 5; s <= kLastFirmwareSegment; ++s) SetSegmentState(s, SegmentState::Selected);
}

// ---- Jobs ---------------------------------------------------------------------------------

ConnectJob ReceiverWindowState::connectJob(bool skipIdAfterFailedTest) const {
  return {linkSettings(), skipIdAfterFailedTest};
}

StepJob ReceiverWindowState::stepJob(StepJob::Step step, std::string command) const {
  return {step, linkSettings(), std::move(command)};
}

ReadJob ReceiverWindowState::readJob(const Document& image) const {
  ReadJob job{readOptions};
  // Example: a data-area read with an image of exactly kDataAreaSize bytes gets it as reference;
  // an image of any other length gives none.
  const int64_t size = readOptions.fullFirmware ? kFirmwareSize : kDataAreaSize;
  if (readOptions.verifyReads && image.data.size() == size)
    job.options.reference = std::string(image.data.bytes());
  return job;
}

std::optional<WriteJob> ReceiverWindowState::writeJob(const Document& image,
                                                      const WriteOptions& options,
                                                      const std::string& chosenBackup) {
  std::string backup;
  if (options.readFirst) {
    // Read first promises a backup of what the receiver had: without a place for it, nothing
    // is erased.
    backup = chosenBackup.empty() ? DefaultBackupPath() : chosenBackup;
    if (backup.empty()) {
      LogItem(kNoBackupFolder);
      return std::nullopt;
    }
  }
  // The bar's states are copied now, so later clicks do not change this job.
  return WriteJob{image, options, segmentStates(), backup};
}

CompareJob ReceiverWindowState::compareJob(bool all, const Document& image, bool fullFirmware) {
  // SelectAll is a no-op in read mode, so there only the current selection is compared.
  if (all && lights_.connected) SelectAll();
  return {image, fullFirmware, segmentStates()};
}

EepromJob ReceiverWindowState::eepromJob() const {
  // A write carries empty options; a read carries the remembered Verify reads flag.
  if (writeMode_) return {EepromJob::Action::Write, {}};
  return {EepromJob::Action::Read, {readOptions.verifyReads}};
}

JobResult ReceiverWindowState::Run(const ReceiverJob& job) {
  // JobEnded follows at once, so facts_ matches the engine before Run returns.
  JobResult result = RunJob(engine_, job);
  JobEnded(job, result);
  return result;
}

void ReceiverWindowState::JobEnded(const ReceiverJob& job, const JobResult& result) {
  // Every job replaces the facts, whatever its kind and outcome.
  facts_ = result.facts;
  if (const auto* connect = std::get_if<ConnectJob>(&job)) ConnectEnded(result.ok, connect->link);
}

void ReceiverWindowState::ConnectEnded(bool connected, const LinkSettings& link) {
  // A failed connect leaves the frames and the selection as they were.
  if (!connected) return;
  // The port frame was fixed when the port opened (linkChanged); the speed is fixed from here on.
  speedFrameEnabled = false;
  // Another receiver may be on the line now: what the last write or compare left selected
  // was about the one before, so the selection starts afresh from the image.
  if (writeMode_ && selectionFromOperation_) Preselect();
  // An adapter holding back what it receives makes every exchange wait: said once a run.
  if (latencyAdvised_) return;
  // latencyAdvised_ is set only when advice is given, so a connect with no latency found checks
  // again next time; once given, the advice is not repeated for the life of this state.
  const auto latency = serial::FindUsbLatency(serial::DevicePathFor(link.portName, link.comDevice));
  if (latency && latency->milliseconds > 1) {
    LogItem(serial::LatencyAdvice(*latency));
    const double seconds = facts_.lastTestSeconds;
    // Example: a last test of 0.02 s reports 50 exchanges per second; a zero time is skipped
    // rather than divided by.
    if (seconds > 0)
      LogItem("The connection test ran at " + std::to_string(static_cast<int>(1 / seconds)) +
              " exchanges per second.");
    latencyAdvised_ = true;
  }
}

// ---- The engine's reports -----------------------------------------------------------------

void ReceiverWindowState::logLineAdded(const std::string& line, bool replacedLast) {
  AddLine(line, replacedLast);
}

void ReceiverWindowState::progressChanged(const Progress& p) {
  progress_ = p;
  if (view_) view_->progressChanged(p);
}

void ReceiverWindowState::linkChanged(const LinkState& state) {
  // Taken before the update, so a port that has just opened can be told from one already open.
  const bool wasOpen = lights_.portOpen;
  lights_.portOpen = state.portOpen;
  lights_.connected = state.connected;
  // Example: speed "115200" on an open port shows "(115200bps.)"; a closed port shows nothing.
  lights_.speedLabel = state.portOpen ? "(" + state.speed + "bps.)" : "";
  // Connected with operations not enabled leaves all three buttons as they were.
  if (state.connected && state.operationsEnabled) {
    lights_.dataButton = true;
    lights_.eepromButton = true;
    if (writeMode_) lights_.compareButton = true;
  } else if (!state.connected) {
    lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
  }
  // The port choices are fixed while the port is open; the speed also while connected.
  if (!state.portOpen) {
    // A closed port frees both frames, whatever ExpandAdvanced set.
    portFrameEnabled = speedFrameEnabled = true;
  } else if (!wasOpen) {
    // Only the opening edge disables the port frame, so ExpandAdvanced's choice survives later
    // reports while the port stays open; the speed frame waits for ConnectEnded.
    portFrameEnabled = false;
  }
  NotifyLights();
}

void ReceiverWindowState::segmentStateChanged(int s, SegmentState state) {
  SetSegmentState(s, state);
  // Marks the selection as operation-made, so the next successful connect preselects from the
  // image again.
  if (writeMode_) selectionFromOperation_ = true;
}

void ReceiverWindowState::operationChanged(bool running, const std::string& caption) {
  running_ = running;
  if (running) {
    // Closing the panel also stops lamp clicks while the job runs.
    advancedPanel = false;
    lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
    NotifyLights();
    // The bar is locked before the view hears of the operation.
    EnableSegmentBar(false);
    if (view_) view_->operationChanged(true, caption);
  } else {
    // The view hears of the end before the bar is unlocked; the data, EEPROM and Compare buttons
    // are not turned back on here.
    if (view_) view_->operationChanged(false, caption);
    EnableSegmentBar(true);
  }
}

}  // namespace tolvarin::receiver
