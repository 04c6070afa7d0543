// A user interface driven by a script: queued answers and chosen files, and a record of
// everything shown, so tests can compare exact texts.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/user_interface.h"

namespace tolvarin {

class ScriptedUi : public UserInterface {
 public:
  // Holds one entry per message, question or fill question, in call order. For messages and fill
  // questions, buttons and byDefault hold Ok as filler, not a choice the user had.
  struct Shown {
    enum class Kind { Message, Question, FillQuestion };
    Kind kind;
    std::string text;
    Icon icon = Icon::None;
    std::string title;
    Buttons buttons = Buttons::Ok;
    Answer byDefault = Answer::Ok;
  };
  // Holds the arguments of one chooseFile call, so a test can check the proposed name and the
  // filters offered.
  struct Chooser {
    FileDialog kind;
    std::string title;
    std::string proposed;
    std::vector<FileFilter> filters;
    int firstFilter;
  };

  // Script.
  void queueAnswer(Answer a);
  void queueFile(FileChoice c);
  // Queues the path as a chosen file. A cancel is scripted by queueing FileChoice::Cancelled()
  // through the other overload, or simply by queueing nothing.
  void queueFile(const std::string& path) { queueFile(FileChoice::Chosen(path)); }
  void queueFill(FillChoice f);

  // Record.
  std::vector<Shown> shown() const;
  std::vector<std::string> texts() const;  // texts of messages and questions, in order
  std::vector<Chooser> choosers() const;
  std::vector<std::pair<std::string, std::string>> statuses() const;
  // Counts setBusy(true) calls minus setBusy(false) calls; it is 0 after balanced calls.
  int busyDepth() const;
  int pendingEventCalls() const;
  void clear();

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
  // It is mutable so the const readers can lock it; it guards every field below.
  mutable std::mutex mutex_;
  // ask takes answers from the front of this queue, chooseFile from files_ and askFill from
  // fills_, each in the order queued.
  std::deque<Answer> answers_;
  std::deque<FileChoice> files_;
  std::deque<FillChoice> fills_;
  // These records only grow until clear().
  std::vector<Shown> shown_;
  std::vector<Chooser> choosers_;
  std::vector<std::pair<std::string, std::string>> statuses_;
  int busy_ = 0;
  int pendingCalls_ = 0;
};

}  // namespace tolvarin
