// The one way core code reaches the user: questions, messages, file choosers, busy pointer,
// status line and letting pending events through. Qt, console and scripted implementations.
#pragma once

#include <string>
#include <vector>

namespace tolvarin {

enum class Icon { None, Information, Question, Exclamation, Critical };
enum class Buttons { Ok, YesNo, AbortRetryIgnore };
enum class Answer { Ok, Yes, No, Abort, Retry, Ignore };
enum class FileDialog { Open, Save };

struct FileFilter {
  std::string name;     // "Bin Files"
  std::string pattern;  // "*.bin"
};

// What a file chooser gave back. A chooser may reject the proposed name as invalid; the
// operations then propose a fallback name and show it again.
struct FileChoice {
  enum class Outcome { Chosen, Cancelled, NameRejected };
  Outcome outcome = Outcome::Cancelled;
  std::string path;
  int chosenFilter = 0;

  static FileChoice Chosen(std::string p, int filter = 0) {
    return {Outcome::Chosen, std::move(p), filter};
  }
  static FileChoice Cancelled() { return {}; }
  static FileChoice Rejected() { return {Outcome::NameRejected, {}, 0}; }
};

// Answers of the fill dialog used by the block clear.
enum class FillChoice { Cancel = 0, Fill00 = 1, FillFF = 2 };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Title empty means the application title.
  virtual void message(const std::string& text, Icon icon, const std::string& title = {}) = 0;
  virtual Answer ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
                     const std::string& title = {}) = 0;
  virtual FileChoice chooseFile(FileDialog kind, const std::string& title,
                                const std::string& proposed, const std::vector<FileFilter>& filters,
                                int firstFilter) = 0;
  // The modal fill dialog: the question, "Are you Sure ?" and three buttons.
  virtual FillChoice askFill(const std::string& question) = 0;
  virtual void setBusy(bool busy) = 0;
  virtual void showStatus(const std::string& action, const std::string& detail) = 0;
  // Called from long loops and waits; must be cheap when nothing is pending.
  virtual void letPendingEventsThrough() = 0;
};

// Restores the normal pointer on every way out of an operation.
class BusyPointer {
 public:
  explicit BusyPointer(UserInterface& ui) : ui_(ui) { ui_.setBusy(true); }
  ~BusyPointer() { ui_.setBusy(false); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  UserInterface& ui_;
};

}  // namespace tolvarin
