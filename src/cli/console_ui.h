// The user interface of the command-line front end: questions are answered by --yes, or else
// take the safe answer; everything shown goes to stderr.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "core/user_interface.h"

namespace tolvarin {

class ConsoleUi : public UserInterface {
 public:
  explicit ConsoleUi(bool assumeYes, std::FILE* err = stderr) : assumeYes_(assumeYes), err_(err) {}

  // Files the command line named, handed out to the choosers in order.
  void queueFile(const std::string& path) { files_.push_back(path); }

  void message(const std::string& text, Icon icon, const std::string& title = {}) override;
  Answer ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
             const std::string& title = {}) override;
  FileChoice chooseFile(FileDialog kind, const std::string& title, const std::string& proposed,
                        const std::vector<FileFilter>& filters, int firstFilter) override;
  // The command line names the fill with --fill; a fill question is cancelled.
  FillChoice askFill(const std::string&) override { return FillChoice::Cancel; }
  void setBusy(bool) override {}
  void showStatus(const std::string&, const std::string&) override {}
  void letPendingEventsThrough() override {}

  // CR LF inside a message becomes a line break on the terminal.
  static std::string ForTerminal(const std::string& text);

 private:
  bool assumeYes_;
  std::FILE* err_;
  std::deque<std::string> files_;
};

}  // namespace tolvarin
