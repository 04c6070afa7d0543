// The one path every receiver operation takes, whoever asked for it.
#include "receiver/receiver_job.h"

namespace tolvarin::receiver {

// Visitor for std::visit with one overload per ReceiverJob alternative. Each overload calls the
// engine on the calling thread through the reference `e`, which it does not own.
struct JobRunner {
  ReceiverEngine& e;

  // Only `ok` is set; `bytes` and `compare` keep their defaults.
  static JobResult Done(bool ok) {
    JobResult r;
    r.ok = ok;
    return r;
  }

  // Connect, Disconnect and the steps pass the job's link to the engine before calling it; the
  // other jobs leave the link as it is.
  JobResult operator()(const ConnectJob& j) const {
    e.setLink(j.link);
    return Done(e.Connect(j.skipIdAfterFailedTest));
  }
  JobResult operator()(const DisconnectJob& j) const {
    e.setLink(j.link);
    return Done(e.Disconnect());
  }
  JobResult operator()(const ReadJob& j) const {
    JobResult r;
    r.ok = e.ReadCommand(j.options, r.bytes);
    return r;
  }
  JobResult operator()(const WriteJob& j) const {
    return Done(e.WriteCommand(j.image, j.options, j.selection, j.backupPath));
  }
  JobResult operator()(const CompareJob& j) const {
    JobResult r;
    r.compare = e.CompareCommand(j.image, j.fullFirmware, j.selection);
    // Any difference count or flag makes the job fail; a compare that reports kCompareAborted
    // (0x80) also gives ok false.
    r.ok = r.compare == 0;
    return r;
  }
  JobResult operator()(const EraseDataAreaJob&) const { return Done(e.EraseDataArea()); }
  // Write and Erase differ only in the second argument. Only Read uses the options
  // (`verifyReads`). The return after the switch covers an action value outside the enum.
  JobResult operator()(const EepromJob& j) const {
    switch (j.action) {
      case EepromJob::Action::Read:
        return Done(e.EepromCommand(false, false, j.options.verifyReads));
      case EepromJob::Action::Write:
        return Done(e.EepromCommand(true, false));
      case EepromJob::Action::Erase:
        return Done(e.EepromCommand(true, true));
      case EepromJob::Action::Compare:
        return Done(e.CompareEeprom());
    }
    return Done(false);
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
      case Step::TogglePortLamp:
        e.TogglePortOpen();
        break;
      case Step::ToggleConnectedLamp:
        e.ToggleConnected();
        break;
    }
    // A step always reports ok; what it did shows only in the facts that RunJob adds.
    return Done(true);
  }
};

JobResult RunJob(ReceiverEngine& engine, const ReceiverJob& job) {
  // Facts are taken after every job, failed ones included, so the caller always sees the engine's
  // state as the job left it.
  JobResult result = std::visit(JobRunner{engine}, job);
  result.facts = engine.facts();
  return result;
}

}  // namespace tolvarin::receiver
