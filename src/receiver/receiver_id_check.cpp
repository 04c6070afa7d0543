// The receiver's firmware ID: looked up at the remembered marker positions or taken from the
// identification line, and compared with the loaded image's before a full-firmware write.
#include "core/firmware_id.h"
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

std::string ReceiverEngine::FindBeginningId(int64_t position) {
  // Positions outside the flash are never sent to the receiver.
  if (position < 1 || position > kFirmwareSize) return {};
  const std::string data = ReadFlash(static_cast<uint32_t>(kFlashBase + position - 1));
  // A marker directly followed by NUL carries no ID; the search then goes on.
  return ExtractFirmwareId(data, std::string::npos, nullptr, nullptr);
}

std::string ReceiverEngine::GetReceiverId(const std::string& line) {
  LogItem(T(msg::kGettingReceiverId));
  std::string id, source;
  if (!knownIdLocations_.empty()) {
    const std::vector<std::string> list = SplitList(knownIdLocations_);
    for (size_t i = 0; i < list.size(); ++i) {
      id = FindBeginningId(LeadingNumber(Trim(list[i])));
      if (!id.empty()) {
        source = T(msg::kIdFromFirmware) + " ";
        knownIdLocations_ = PromoteKnownLocation(list, i);
        break;
      }
    }
  }
  if (id.empty()) {
    id = line.substr(0, 11);
    source = T(msg::kIdFromEeprom) + " ";
  }
  if (id.empty()) id = T(msg::kNoIdFound);
  LogItem(T(msg::kReceiverFirmware) + " : " + id + source);
  if (source.empty()) LogItem(T(msg::kReadEntireFirmwareForIdScan));
  return id;
}

bool FirmwareIdAccepted(const Services& services, const std::string& receiverId,
                        const Document& image, std::string& knownIdLocations) {
  const std::string fileId = GetFirmwareID(image.data, knownIdLocations);
  if (ToUpper(fileId) == ToUpper(receiverId)) return true;
  return services.ui.ask(
             std::string("The ID of the currently loaded firmware does not match the ID of the "
                         "Receiver!") +
                 kCrLf + "Receiver Firmware : " + receiverId + kCrLf +
                 "Current Loaded Firmware : " + fileId + kCrLf +
                 "Are you sure you want to continue ?",
             Buttons::YesNo, Icon::Critical, Answer::No) == Answer::Yes;
}

bool ReceiverEngine::IdCheckPasses(const Document& image) {
  return FirmwareIdAccepted(services_, receiverId_, image, knownIdLocations_);
}

EngineFacts ReceiverEngine::facts() const {
  EngineFacts f;
  f.portOpen = portOpen_;
  f.connected = connected_;
  f.currentSpeed = currentSpeed_;
  f.identificationLine = identificationLine_;
  f.receiverId = receiverId_;
  f.receiverCaption = receiverCaption_;
  f.knownIdLocations = knownIdLocations_;
  f.operationStatus = operationStatus_;
  f.eraseFailures = eraseFailures_;
  f.connectionTestPassed = connectionTestPassed_;
  f.lastTestSeconds = lastTestSeconds_;
  return f;
}

}  // namespace tolvarin::receiver
