// The window's commands as tests give them: each job prepared by the window state from its
// boxes and selection, and run inline, as the window runs it on its worker.
#pragma once

#include <string>

#include "core/document.h"
#include "receiver/receiver_job.h"
#include "receiver/receiver_window_state.h"

namespace tolvarin::receiver::jobs {

inline bool Connect(ReceiverWindowState& s, bool skipIdAfterFailedTest = false) {
  return s.Run(s.connectJob(skipIdAfterFailedTest)).ok;
}
inline bool Disconnect(ReceiverWindowState& s) {
  return s.Run(s.disconnectJob()).ok;
}
inline void OpenPortButton(ReceiverWindowState& s) {
  s.Run(s.stepJob(StepJob::Step::OpenPort));
}
inline bool Read(ReceiverWindowState& s, std::string& bytes) {
  JobResult r = s.Run(s.readJob());
  bytes = std::move(r.bytes);
  return r.ok;
}
inline bool Write(ReceiverWindowState& s, const Document& image, const std::string& backup = {}) {
  const auto job = s.writeJob(image, s.writeOptions, backup);
  return job && s.Run(*job).ok;
}
inline uint32_t Compare(ReceiverWindowState& s, bool all, const Document& image) {
  return s.Run(s.compareJob(all, image, s.fullFirmware())).compare;
}
inline bool EraseDataArea(ReceiverWindowState& s) {
  return s.Run(EraseDataAreaJob{}).ok;
}
// The EEPROM button of the state's mode, or with erase "Erase Eeprom".
inline bool Eeprom(ReceiverWindowState& s, bool erase) {
  return s
      .Run(erase ? ReceiverJob(EepromJob{EepromJob::Action::Erase, {}})
                 : ReceiverJob(s.eepromJob()))
      .ok;
}
inline bool CompareEeprom(ReceiverWindowState& s) {
  return s.Run(EepromJob{EepromJob::Action::Compare, {}}).ok;
}

}  // namespace tolvarin::receiver::jobs
