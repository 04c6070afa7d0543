/*
 * Stands in for the user interface in tests. Each dialog call appends what it would have shown to
 * a record and takes its answer from the front of a queue that queueAnswer, queueFile or queueFill
 * filled beforehand. When a queue is empty, a question gets its default answer and a chooser or
 * fill question gets a cancel, so an unscripted prompt never waits. One mutex guards every member,
 * and the readers return copies, so a test can read the record while another thread still calls
 * in.
 */
#include "support/scripted_ui.h"

namespace tolvarin {

void ScriptedUi::queueAnswer(Answer a) {
  std::lock_guard lock(mutex_);
  answers_.push_back(a);
}
void ScriptedUi::queueFile(FileChoice c) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(c));
}
void ScriptedUi::queueFill(FillChoice f) {
  std::lock_guard lock(mutex_);
  fills_.push_back(f);
}

std::vector<ScriptedUi::Shown> ScriptedUi::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}
// Takes the text of every Shown entry, so fill questions appear here alongside messages and
// questions.
std::vector<std::string> ScriptedUi::texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& s : shown_) out.push_back(s.text);
  return out;
}
std::vector<ScriptedUi::Chooser> ScriptedUi::choosers() const {
  std::lock_guard lock(mutex_);
  return choosers_;
}
std::vector<std::pair<std::string, std::string>> ScriptedUi::statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_;
}
int ScriptedUi::busyDepth() const {
  std::lock_guard lock(mutex_);
  return busy_;
}
int ScriptedUi::pendingEventCalls() const {
  std::lock_guard lock(mutex_);
  return pendingCalls_;
}
// Only the records are emptied. Queued answers, the busy depth and the pending-events count stay,
// so a leftover queued answer still goes to the next question.
void ScriptedUi::clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
  choosers_.clear();
  statuses_.clear();
}

void ScriptedUi::message(const std::string& text, Icon icon, const std::string& title) {
  std::lock_guard lock(mutex_);
  shown_.push_back({Shown::Kind::Message, text, icon, title, Buttons::Ok, Answer::Ok});
}

// The question is recorded before the queue is checked, so an unanswered question still shows up
// in shown().
Answer ScriptedUi::ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
                       const std::string& title) {
  std::lock_guard lock(mutex_);
  shown_.push_back({Shown::Kind::Question, text, icon, title, buttons, byDefault});
  if (answers_.empty()) return byDefault;  // an unscripted question takes its default
  Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

FileChoice ScriptedUi::chooseFile(FileDialog kind, const std::string& title,
                                  const std::string& proposed,
                                  const std::vector<FileFilter>& filters, int firstFilter) {
  std::lock_guard lock(mutex_);
  choosers_.push_back({kind, title, proposed, filters, firstFilter});
  // With no file queued, the caller sees a cancelled dialog, after the chooser has been recorded.
  if (files_.empty()) return FileChoice::Cancelled();
  FileChoice c = files_.front();
  files_.pop_front();
  return c;
}

FillChoice ScriptedUi::askFill(const std::string& question) {
  std::lock_guard lock(mutex_);
  shown_.push_back(
      {Shown::Kind::FillQuestion, question, Icon::Question, {}, Buttons::Ok, Answer::Ok});
  // Unlike ask, an unscripted fill question has no default and answers Cancel.
  if (fills_.empty()) return FillChoice::Cancel;
  FillChoice f = fills_.front();
  fills_.pop_front();
  return f;
}

void ScriptedUi::setBusy(bool busy) {
  std::lock_guard lock(mutex_);
  // This is a depth, not a flag: true, true, false leaves 1, and a false without a matching true
  // goes below zero.
  busy_ += busy ? 1 : -1;
}

void ScriptedUi::showStatus(const std::string& action, const std::string& detail) {
  std::lock_guard lock(mutex_);
  statuses_.emplace_back(action, detail);
}

void ScriptedUi::letPendingEventsThrough() {
  std::lock_guard lock(mutex_);
  // The call is only counted; no events are processed.
  ++pendingCalls_;
}

}  // namespace tolvarin
