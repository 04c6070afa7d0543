// One receiver operation, prepared in full before it runs: what to do, with which options,
// on which selection and copy of the image. The window's state prepares jobs from its boxes
// and the command line from its flags; RunJob is the one place a job is carried out, inline
// for the command line and on the worker thread for the window. While it runs, the job's
// engine belongs to the thread running it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/document.h"
#include "receiver/receiver_engine.h"

namespace tolvarin::receiver {

// Connect: open the port, enter service mode, change speed, test, read the receiver's ID.
struct ConnectJob {
  LinkSettings link;
  // A failed connection test leaves out the ID reads (each would wait out the silence).
  bool skipIdAfterFailedTest = false;
};
struct DisconnectJob {
  LinkSettings link;
};
struct ReadJob {
  ReadOptions options;
};
struct WriteJob {
  Document image;  // the job's own copy: nothing the user does can change it under the write
  WriteOptions options;
  SegmentStates selection{};
  std::string backupPath;  // where a read-first write keeps the receiver's previous content
};
struct CompareJob {
  Document image;
  bool fullFirmware = false;
  SegmentStates selection{};
};
struct EraseDataAreaJob {};
struct EepromJob {
  enum class Action { Read, Write, Erase, Compare };
  Action action = Action::Read;
  EepromOptions options;
};
// The advanced panel's single steps, the command box, and the lamp clicks, which take the link
// as open or connected without asking the port.
struct StepJob {
  enum class Step {
    OpenPort,
    ClosePort,
    SetSpeed,
    EnterServiceMode,
    ExitServiceMode,
    FlushCom,
    Command,
    TogglePortLamp,
    ToggleConnectedLamp
  };
  Step step = Step::OpenPort;
  LinkSettings link;
  std::string command;  // Command: the line as typed
};

using ReceiverJob = std::variant<ConnectJob, DisconnectJob, ReadJob, WriteJob, CompareJob,
                                 EraseDataAreaJob, EepromJob, StepJob>;

struct JobResult {
  bool ok = false;       // the operation completed (Connect: the receiver is connected)
  std::string bytes;     // a read's bytes, for the caller to adopt; empty when it failed
  uint32_t compare = 0;  // a compare's count and flags (kCompare...)
  EngineFacts facts;     // the engine as the job left it
};

// Carries out job on engine, on the calling thread.
JobResult RunJob(ReceiverEngine& engine, const ReceiverJob& job);

}  // namespace tolvarin::receiver
