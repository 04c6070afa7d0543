// The session's display state: the log, the progress bar, the lamps and the buttons they
// enable, beginning and ending an operation, and the Abort question.
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_session.h"

namespace tolvarin::receiver {

// Appends text as one log line, with CR and LF removed, trimmed, and with the time suffix added.
// With replacePrefix, the last line is removed first when it starts with that prefix, ignoring
// case, so a repeating progress line updates in place.
void ReceiverSession::LogItem(const std::string& text, const std::string& replacePrefix,
                              double seconds) {
  bool replaced = false;
  if (!replacePrefix.empty()) {
    // p is 1-based: the CR of the last CR LF in the final 256 characters, or 1.
    size_t p = log_.size() > 257 ? log_.size() - 256 : 1;
    for (;;) {
      const size_t from = p + 1;  // 0-based index of position p + 2
      if (from >= log_.size()) break;
      const size_t crlf = log_.find(kCrLf, from);
      if (crlf == std::string::npos) break;
      p = crlf + 1;
    }
    const size_t from = p + 1;
    // The whole prefix must be present, not just a shorter tail of the log.
    if (from <= log_.size() &&
        EqualsIgnoreCase(std::string_view(log_).substr(from, replacePrefix.size()),
                         replacePrefix) &&
        log_.size() - from >= replacePrefix.size()) {
      // p - 1 is the 0-based index of the CR, so the old line goes together with the CR LF before
      // it. The append below puts a CR LF back.
      log_.resize(p - 1);
      replaced = true;
    }
  }
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean.push_back(c);
  const std::string line = Trim(clean) + TimeSuffix(seconds);
  if (!log_.empty()) log_ += kCrLf;
  log_ += line;
  // The observer is told whether the line replaced the last one, so the display can overwrite
  // instead of adding.
  if (observer_) observer_->logLineAdded(line, replaced);
}

void ReceiverSession::UpdateStatus(int percent, const std::string& caption) {
  progress_.percent = percent;
  progress_.caption = caption;
  progress_.total = progressTotal_;
  if (observer_) observer_->progressChanged(progress_);
}

void ReceiverSession::SetLights(bool enableOperations) {
  lights_.portOpen = portOpen_;
  lights_.connected = connected_;
  lights_.speedLabel = portOpen_ ? "(" + currentSpeed_ + "bps.)" : "";
  // Buttons are switched on only when connected and enableOperations is set; Compare needs write
  // mode as well. When connected but not enabling, the buttons keep their earlier state.
  if (connected_ && enableOperations) {
    lights_.dataButton = true;
    lights_.eepromButton = true;
    if (writeMode_) lights_.compareButton = true;
  } else if (!connected_) {
    lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
  }
  if (observer_) observer_->lightsChanged(lights_);
}

void ReceiverSession::BeginOperation(const std::string& caption) {
  running_ = true;
  advancedPanel = false;
  // While an operation runs, the buttons and the segment bar are off. The abort flag is cleared
  // before the start, so an earlier Abort does not stop this operation.
  lights_.dataButton = lights_.eepromButton = lights_.compareButton = false;
  if (observer_) observer_->lightsChanged(lights_);
  EnableSegmentBar(false);
  abort_.store(false);
  if (observer_) observer_->operationChanged(true, caption);
  progress_ = Progress{};
  UpdateStatus(0, "");
}

void ReceiverSession::EndOperation() {
  running_ = false;
  // The total is reset so that the next operation's progress does not show this one's.
  progressTotal_ = 0;
  if (observer_) observer_->operationChanged(false, "");
  EnableSegmentBar(true);
  SetLights(true);
}

void ReceiverSession::AbortCommand() {
  // The default answer is No, so a stray Enter does not abort.
  if (ws_.ui.ask(T(msg::kAbortQuestion) + kCrLf + T(msg::kAbortTakesTime), Buttons::YesNo, Icon::Question, Answer::No) ==
      Answer::Yes)
    abort_.store(true);
}

void ReceiverSession::ExpandAdvanced(bool expand) {
  advancedPanel = expand;
  if (expand) {
    portFrameEnabled = speedFrameEnabled = true;
  } else {
    // When collapsed, the port choice can be edited only with the port closed, and the speed only
    // while not connected.
    portFrameEnabled = !portOpen_;
    speedFrameEnabled = !connected_;
  }
}

void ReceiverSession::ToggleConnectedLamp() {
  // The lamps toggle only on the advanced panel. They flip the state flags themselves, and
  // SetLights then redraws from those flags.
  if (!advancedPanel) return;
  connected_ = !connected_;
  SetLights(true);
}

void ReceiverSession::TogglePortLamp() {
  if (!advancedPanel) return;
  portOpen_ = !portOpen_;
  SetLights(true);
}

bool ReceiverSession::Aborting() {
  // Pending events are let through first, so an Abort answered meanwhile has set the flag before
  // it is read.
  ws_.ui.letPendingEventsThrough();
  return abort_.load();
}

bool ReceiverSession::RequireConnection() {
  if (connected_) return true;
  ws_.ui.message(T(msg::kNotConnected), Icon::Critical);
  return false;
}

double ReceiverSession::Elapsed(std::chrono::steady_clock::time_point start) const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tolvarin::receiver
