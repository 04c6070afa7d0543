/*
 * Builds the single message text for a failed file write and shows it as a critical message
 * through the services' user interface.
 */
#include "core/write_error.h"

#include "core/text_format.h"

namespace tolvarin {

std::string WriteErrorText(const MessageTable& texts, const std::string& path,
                           const std::string& reason) {
  std::string text = texts[msg::kErrorWritingTheFile] + " " + path + " !";
  // With an empty reason the message stays on one line.
  if (!reason.empty()) text += kCrLf + reason;
  return text;
}

void ReportWriteError(const Services& svc, const std::string& path, const std::string& reason) {
  svc.ui.message(WriteErrorText(svc.texts, path, reason), Icon::Critical);
}

}  // namespace tolvarin
