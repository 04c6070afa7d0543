/*
 * Builds the file dialogs from the message table: an overwrite question, asked only when an
 * existing non-stream target would be replaced, and a critical message naming a file that cannot
 * be opened.
 */
#include "core/file_questions.h"

#include "core/file_io.h"
#include "core/text_format.h"

namespace tolvarin {

bool MayOverwrite(const Services& svc, const std::string& path) {
  if (!FileExists(path) || IsStreamTarget(path)) return true;
  const std::string q = svc.T(msg::kFileLabel) + " " + path + " " + svc.T(msg::kAlreadyExists) +
                        kCrLf + svc.T(msg::kOverwriteQuestion);
  // Only an explicit Yes permits the write, and No is the default button.
  return svc.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes;
}

void ReportCannotOpen(const Services& svc, const std::string& path, const std::string& reason) {
  std::string text = svc.T(msg::kFileLabel) + " " + path + " " + svc.T(msg::kCanNotBeOpened);
  if (!reason.empty()) text += kCrLf + reason;
  svc.ui.message(text, Icon::Critical);
}

}  // namespace tolvarin
