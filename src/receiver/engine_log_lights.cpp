// The engine itself and what it reports: log lines, progress, the link for the lamps, and
// the beginning and end of an operation.
#include <cerrno>

#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

ReceiverEngine::ReceiverEngine(const Services& services, std::unique_ptr<Transport> transport)
    : services_(services),
      pump_([&ui = services.ui] { ui.letPendingEventsThrough(); }),
      transport_(transport ? std::move(transport) : std::make_unique<SerialTransport>()),
      port_(*transport_) {
  port_.setEventPump(pump_);
  segments_.fill(SegmentState::Unselected);
}

ReceiverEngine::~ReceiverEngine() = default;

void ReceiverEngine::setEventPump(serial::EventPump pump) {
  pump_ = std::move(pump);
  port_.setEventPump(pump_);
}

void ReceiverEngine::LogItem(const std::string& text, double seconds) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean.push_back(c);
  const std::string line = Trim(clean) + TimeSuffix(seconds);
  if (observer_) observer_->logLineAdded(line, false);
}

void ReceiverEngine::UpdateStatus(int percent, const std::string& caption) {
  progress_.percent = percent;
  progress_.caption = caption;
  progress_.total = progressTotal_;
  if (observer_) observer_->progressChanged(progress_);
}

void ReceiverEngine::SetLights(bool enableOperations) {
  if (observer_) observer_->linkChanged({portOpen_, connected_, currentSpeed_, enableOperations});
}

void ReceiverEngine::BeginOperation(const std::string& caption) {
  running_ = true;
  // Cleared before the observer hears of the operation, so that an abort it asks for at once
  // (a Ctrl-C that came before) still stops it.
  abort_.store(false);
  if (observer_) observer_->operationChanged(true, caption);
  progress_ = Progress{};
  UpdateStatus(0, "");
}

void ReceiverEngine::NoteLostLink() {
  // Only an error recorded since the last look counts: one from before a new Connect is old.
  const uint64_t errors = port_.errorCount();
  const bool fresh = errors != errorsSeen_;
  errorsSeen_ = errors;
  if (!fresh || !connected_ || !port_.isOpen()) return;
  const int code = port_.error().code;
  if (code != EIO && code != ENXIO && code != ENODEV) return;
  connected_ = false;
  LogItem("The link to the receiver is lost (" + port_.error().message + ").");
  SetLights(true);
}

void ReceiverEngine::EndOperation() {
  NoteLostLink();
  running_ = false;
  progressTotal_ = 0;
  if (observer_) observer_->operationChanged(false, "");
  SetLights(true);
}

void ReceiverEngine::TogglePortOpen() {
  portOpen_ = !portOpen_;
  SetLights(true);
}

void ReceiverEngine::ToggleConnected() {
  connected_ = !connected_;
  SetLights(true);
}

bool ReceiverEngine::Aborting() {
  if (pump_) pump_();
  return abort_.load();
}

bool ReceiverEngine::RequireConnection() {
  if (connected_) return true;
  ui().message(T(msg::kNotConnected), Icon::Critical);
  return false;
}

double ReceiverEngine::Elapsed(std::chrono::steady_clock::time_point start) const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tolvarin::receiver
