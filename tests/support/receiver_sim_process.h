// Starts the receiver simulator as a child process for tests and benchmarks, gives its
// pseudo-terminal, and stops it again, reading its statistics.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolvarin::testing {

class ReceiverSimProcess {
 public:
  // options: the simulator's command-line options; a --stats file in a private temporary
  // folder is added unless options name one.
  explicit ReceiverSimProcess(std::vector<std::string> options = {});
  ~ReceiverSimProcess();
  ReceiverSimProcess(const ReceiverSimProcess&) = delete;
  ReceiverSimProcess& operator=(const ReceiverSimProcess&) = delete;

  // Starts the program and reads its "PTY ..." line; false (see error()) when it did not come.
  bool Start();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& devicePath() const { return devicePath_; }
  const std::string& error() const { return error_; }
  // A file name in the process's temporary folder (for --dump-flash and the like).
  std::string TempFile(const std::string& name) const;

  // SIGTERM, wait for the exit, then read the statistics. Returns the exit status (-1 when it
  // did not run or died from a signal).
  int Stop();
  // Asks the running program for a fresh statistics file (SIGUSR1) and reads it.
  bool Snapshot();

  // The statistics last read, key=value.
  const std::map<std::string, int64_t>& stats() const { return stats_; }
  int64_t Stat(const std::string& key) const;

  // Where the simulator binary is: $TOLVARIN_BUILD_DIR/tools/receiver_sim/..., else the path
  // this build put it at.
  static std::string BinaryPath();

 private:
  bool ReadStats();

  std::vector<std::string> options_;
  std::string tempDir_;
  std::string statsPath_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string devicePath_;
  std::string error_;
  std::map<std::string, int64_t> stats_;
};

}  // namespace tolvarin::testing
