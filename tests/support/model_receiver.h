// The simulated receiver inside the test's own process, behind the engine's transport: the
// same receiver model and options as the simulator program, without a process, a
// pseudo-terminal or the line's waits. A receiver that does not answer is known at once
// instead of after the port's two seconds.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "receiver/transport.h"

namespace tolvarin::testing {

class ModelReceiver {
 public:
  // options: the simulator program's options, read as the program reads them, except those
  // only the program has (--help, --link, --id-more, --stats, --verbose). --pace checks the
  // speed only: replies come at once.
  explicit ModelReceiver(std::vector<std::string> options = {});
  ~ModelReceiver();
  ModelReceiver(const ModelReceiver&) = delete;
  ModelReceiver& operator=(const ModelReceiver&) = delete;

  // Builds the receiver and puts it on the line named devicePath(); false (see error()) on a
  // bad option or an unreadable file.
  bool Start();
  bool running() const;
  const std::string& devicePath() const { return devicePath_; }
  const std::string& error() const { return error_; }

  // Takes the receiver off the line (a transport on it then fails as on a vanished device),
  // finishes its erases, writes the dumps and keeps the statistics. Returns 0.
  int Stop();
  int64_t Stat(const std::string& key) const;

  // A transport that opens this receiver's line by its device path, and any other model
  // receiver's by its own.
  static std::unique_ptr<receiver::Transport> MakeTransport();

  struct Line;  // the receiver on its line, shared with the transports that opened it

 private:
  std::vector<std::string> options_;
  std::shared_ptr<Line> line_;
  std::string devicePath_;
  std::string error_;
  std::string dumpFlash_, dumpEeprom_;
  std::map<std::string, int64_t> stats_;
};

}  // namespace tolvarin::testing
