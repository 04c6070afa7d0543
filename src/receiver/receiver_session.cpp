// The session itself: opening and closing in read or write mode, the stored port choices and
// the option boxes.
#include "receiver/receiver_session.h"

#include "config/setting_keys.h"
#include "core/text_format.h"
#include "serial/serial_port.h"

namespace tolvarin::receiver {

ReceiverSession::ReceiverSession(Workspace& ws) : ws_(ws) {
  // Every segment starts as a default Segment: Unselected, clickable and without a tooltip.
  for (auto& s : segments_) s = Segment{};
}

ReceiverSession::~ReceiverSession() {
  serial::SetEventPump(nullptr);
}

void ReceiverSession::Open(bool writeMode) {
  writeMode_ = writeMode;
  operationStatus_ = OperationStatus::None;
  // Write mode: "Verify Writes" and "Ignore empty space" on; read mode: "&Smart I/O" on and
  // the full firmware off.
  chkVerify = writeMode_;
  chkSmart = true;
  chkFull2Mb = false;
  // Resetting here makes eraseFailures() count only the erases since this opening.
  eraseFailures_ = 0;
  InitialSegments();
  LoadSettings();
  SetLights(true);
}

bool ReceiverSession::Close() {
  std::string question;
  if (portOpen_) question = T(msg::kSerialPortIsOpen);
  // This assignment comes after the port check, so when connected the connection question replaces
  // the port one. With neither set, nothing is asked.
  if (connected_) question = T(msg::kStillConnected);
  if (!question.empty() && ws_.ui.ask(question + kCrLf + T(msg::kExitAnyway), Buttons::YesNo, Icon::Question,
                                      Answer::No) != Answer::Yes)
    return false;
  // On No the method returned above, so the port choices are stored only when the session really
  // closes.
  StoreSettings();
  return true;
}

void ReceiverSession::LoadSettings() {
  serial::SetComDevice(ws_.settings.get(settings::kComDevice));
  const int64_t port = LeadingNumber(ws_.settings.get(settings::kComPort));
  // Out-of-range stored values leave the current choice untouched. A stored port of 7 keeps
  // `portOption`; only "38400" or "115200" replaces `speedOption`.
  if (port >= 1 && port <= 4) portOption = static_cast<int>(port);
  const std::string speed = ws_.settings.get(settings::kComSpeed);
  if (speed == "38400" || speed == "115200") speedOption = speed;
  const int64_t box = LeadingNumber(ws_.settings.get(settings::kCom4Port));
  // Anything outside 1..256 falls back to kDefaultCom4Port.
  com4Box = (box < 1 || box > 256) ? std::string(settings::kDefaultCom4Port) : std::to_string(box);
}

void ReceiverSession::StoreSettings() {
  // The getters normalise before storing, so an unknown speedOption is saved as "115200" and a
  // portOption of 0 as "1".
  ws_.settings.set(settings::kComSpeed, GetSelectedSpeed());
  ws_.settings.set(settings::kComPort, std::to_string(GetPortNr()));
  ws_.settings.set(settings::kCom4Port, com4Box);
}

bool ReceiverSession::full2MbVisible() const {
  return writeMode_ && ws_.data.size() == kFirmwareSize;
}

void ReceiverSession::SetFullFirmwareOption(bool checked) {
  if (!writeMode_) {
    // In read mode the box is chkVerify. Segments from 5 on are only locked selected or
    // unselected, with no disclaimer and no ID check.
    chkVerify = checked;
    for (int s = 5; s <= kLastFirmwareSegment; ++s)
      SetSegmentState(s, checked ? SegmentState::SelectedLocked : SegmentState::UnselectedLocked);
    return;
  }
  // A check is ignored unless write mode holds an image of exactly kFirmwareSize bytes; unchecking
  // is always taken.
  if (checked && !full2MbVisible()) return;  // the box is shown only for a 2 MB image
  chkFull2Mb = checked;
  if (checked) {
    // The disclaimer shows once: the kWarning setting is set to "1" right after it is shown.
    if (ws_.settings.get(settings::kWarning) != "1") {
      ws_.ui.message(T(msg::kFirmwareWarning) + kCrLf + kCrLf + T(msg::kOwnRiskWarning) + kCrLf + kCrLf + T(msg::kWarningShownOnce), Icon::Critical,
                     "Disclaimer");
      ws_.settings.set(settings::kWarning, "1");
    }
    // The ID is checked only once a receiver ID is known. A No unchecks the box, so the loop below
    // locks the segments unselected.
    if (!receiverId_.empty() && !IdCheckPasses()) chkFull2Mb = false;
  }
  for (int s = 5; s <= kLastFirmwareSegment; ++s)
    SetSegmentState(s, chkFull2Mb ? SegmentState::Selected : SegmentState::UnselectedLocked);
}

int16_t ReceiverSession::GetPortNr() const {
  // Any portOption outside 2..4, such as 0 or 5, maps to port 1.
  return static_cast<int16_t>(portOption >= 2 && portOption <= 4 ? portOption : 1);
}

std::string ReceiverSession::GetPortName() const {
  if (!devicePath.empty()) return devicePath;
  const int16_t n = GetPortNr();
  // A set devicePath wins over everything. Otherwise port 4 takes the box text, so a com4Box of
  // "12" gives "COM12".
  return n == 4 ? "COM" + com4Box : "COM" + std::to_string(n);
}

std::string ReceiverSession::GetSelectedSpeed() const {
  return (speedOption == "9600" || speedOption == "38400") ? speedOption : "115200";
}

bool ReceiverSession::PortBoxAccepts(char c) {
  // Control characters below 32 (for example backspace) pass, so the box can still be edited.
  return (c >= '0' && c <= '9') || static_cast<unsigned char>(c) < 32;
}

void ReceiverSession::PortBoxLeft() {
  int64_t v = LeadingNumber(com4Box);
  std::string text = std::to_string(v);
  // Over 255 drops the last digit: "300" becomes "30" and "1000" becomes "100". Anything below 1
  // becomes "1".
  if (v > 255) text.pop_back();
  if (v < 1) text = "1";
  com4Box = text;
}

}  // namespace tolvarin::receiver
