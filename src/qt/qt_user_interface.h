// The user interface seam on Qt: message boxes, file choosers, busy cursor and status bar.
// Safe to call from a worker thread (a long transfer): the call is carried out on the
// user-interface thread and the worker waits for its answer.
#pragma once

#include <functional>

#include "core/user_interface.h"

class QWidget;

namespace tolvarin {
class MessageTable;
}

namespace tolvarin {

class QtUserInterface : public UserInterface {
 public:
  explicit QtUserInterface(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }
  // The texts of the fill dialog come from here, in the chosen language.
  void setTexts(const MessageTable* texts) { texts_ = texts; }
  // Where status texts go (the main window's status bar).
  void setStatusSink(std::function<void(const std::string&, const std::string&)> sink) {
    statusSink_ = std::move(sink);
  }

  // The next file chooser returns this path without showing (a file named at start-up).
  void presetNextFile(std::string path) { preset_ = std::move(path); }

  void message(const std::string& text, Icon icon, const std::string& title = {}) override;
  Answer ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
             const std::string& title = {}) override;
  FileChoice chooseFile(FileDialog kind, const std::string& title, const std::string& proposed,
                        const std::vector<FileFilter>& filters, int firstFilter) override;
  FillChoice askFill(const std::string& question) override;
  void setBusy(bool busy) override;
  void showStatus(const std::string& action, const std::string& detail) override;
  void letPendingEventsThrough() override;

 private:
  // Runs f on the user-interface thread and returns its result.
  template <typename F>
  auto OnGuiThread(F f) -> decltype(f());

  void messageHere(const std::string& text, Icon icon, const std::string& title);
  Answer askHere(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
                 const std::string& title);
  FileChoice chooseFileHere(FileDialog kind, const std::string& title, const std::string& proposed,
                            const std::vector<FileFilter>& filters, int firstFilter);
  FillChoice askFillHere(const std::string& question);
  void setBusyHere(bool busy);

  QWidget* owner_;
  const MessageTable* texts_ = nullptr;
  std::function<void(const std::string&, const std::string&)> statusSink_;
  int busy_ = 0;
  bool waitCursorShown_ = false;  // whether the outermost busy step set the wait cursor
  std::string preset_;
};

}  // namespace tolvarin
