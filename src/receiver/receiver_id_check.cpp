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

Answer ReceiverEngine::IdMismatchPrompt(const std::string& fileId) {
  return ui().ask(
      std::string("The ID of the currently loaded firmware does not match the ID of the "
                  "Receiver!") +
          kCrLf + "Receiver Firmware : " + receiverId_ + kCrLf +
          "Current Loaded Firmware : " + fileId + kCrLf + "Are you sure you want to continue ?",
      Buttons::YesNo, Icon::Critical, Answer::No);
}

bool ReceiverEngine::IdCheckPasses(const Document& image) {
  const std::string fileId = GetFirmwareID(image.data, knownIdLocations_);
  if (ToUpper(fileId) == ToUpper(receiverId_)) return true;
  return IdMismatchPrompt(fileId) == Answer::Yes;
}

}  // namespace tolvarin::receiver
