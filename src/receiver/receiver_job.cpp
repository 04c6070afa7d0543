// The one path every receiver operation takes, whoever asked for it.
#include "receiver/receiver_job.h"

namespace tolvarin::receiver {

struct JobRunner {
  ReceiverEngine& e;

  JobResult operator()(const ConnectJob& j) const {
    e.setLink(j.link);
    return {e.Connect(j.skipIdAfterFailedTest), {}, 0};
  }
  JobResult operator()(const DisconnectJob& j) const {
    e.setLink(j.link);
    return {e.Disconnect(), {}, 0};
  }
  JobResult operator()(const ReadJob& j) const {
    JobResult r;
    r.ok = e.ReadCommand(j.options, r.bytes);
    return r;
  }
  JobResult operator()(const WriteJob& j) const {
    return {e.WriteCommand(j.image, j.options, j.selection, j.backupPath), {}, 0};
  }
  JobResult operator()(const CompareJob& j) const {
    const uint32_t r = e.CompareCommand(j.image, j.fullFirmware, j.selection);
    return {r == 0, {}, r};
  }
  JobResult operator()(const EraseDataAreaJob&) const { return {e.EraseDataArea(), {}, 0}; }
  JobResult operator()(const EepromJob& j) const {
    switch (j.action) {
      case EepromJob::Action::Read:
        return {e.EepromCommand(false, false, j.options.verifyReads), {}, 0};
      case EepromJob::Action::Write:
        return {e.EepromCommand(true, false), {}, 0};
      case EepromJob::Action::Erase:
        return {e.EepromCommand(true, true), {}, 0};
      case EepromJob::Action::Compare:
        return {e.CompareEeprom(), {}, 0};
    }
    return {};
  }
  JobResult operator()(const StepJob& j) const {
    using Step = StepJob::Step;
    e.setLink(j.link);
    switch (j.step) {
      case Step::OpenPort:
        e.OpenPortButton();
        break;
      case Step::ClosePort:
        e.ClosePort();
        break;
      case Step::SetSpeed:
        e.ChangeSpeed(true);
        break;
      case Step::EnterServiceMode:
        e.EnterServiceMode(true);
        break;
      case Step::ExitServiceMode:
        e.ExitServiceMode();
        break;
      case Step::FlushCom:
        e.FlushCom();
        break;
      case Step::Command:
        e.ManualCommand(j.command);
        break;
    }
    return {true, {}, 0};
  }
};

JobResult RunJob(ReceiverEngine& engine, const ReceiverJob& job) {
  return std::visit(JobRunner{engine}, job);
}

}  // namespace tolvarin::receiver
