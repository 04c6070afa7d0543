/*
 * ConsoleUi answers the program's dialogs on the terminal. Messages and questions go to err_, with
 * carriage returns made into newlines. Questions get a fixed answer: Yes only when assumeYes_ is
 * set, and Abort for abort/retry/ignore. File choices come in order from a queue of paths.
 */
#include "cli/console_ui.h"

namespace tolvarin {

std::string ConsoleUi::ForTerminal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // For "\r\n" the '\r' is skipped and the '\n' is kept on the next pass, while a lone '\r'
    // becomes '\n'. So "a\r\nb\rc" prints as "a\nb\nc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i] == '\r' ? '\n' : text[i]);
  }
  return out;
}

void ConsoleUi::message(const std::string& text, Icon, const std::string&) {
  std::fprintf(err_, "%s\n", ForTerminal(text).c_str());
  std::fflush(err_);
}

Answer ConsoleUi::ask(const std::string& text, Buttons buttons, Icon, Answer, const std::string&) {
  Answer a = Answer::Ok;
  const char* said = "OK";
  switch (buttons) {
    case Buttons::Ok:
      break;
    case Buttons::YesNo:
      a = assumeYes_ ? Answer::Yes : Answer::No;
      said = assumeYes_ ? "Yes (--yes)" : "No (give --yes to answer Yes)";
      break;
    case Buttons::AbortRetryIgnore:
      // Without a person to judge, a failed verify always stops the operation.
      a = Answer::Abort;
      said = "Abort";
      break;
  }
  // The chosen answer is echoed under the question.
  std::fprintf(err_, "%s\n-> %s\n", ForTerminal(text).c_str(), said);
  std::fflush(err_);
  return a;
}

FileChoice ConsoleUi::chooseFile(FileDialog, const std::string&, const std::string&,
                                 const std::vector<FileFilter>&, int) {
  // Each call uses up one queued path, and once the queue is empty every call is cancelled.
  if (files_.empty()) return FileChoice::Cancelled();
  std::string path = files_.front();
  files_.pop_front();
  return FileChoice::Chosen(path);
}

}  // namespace tolvarin
