/*
 * Runs the simulator's receiver model inside the test process and lets the engine's transport
 * reach it through an invented device path. Start parses the simulator options, builds and loads
 * the receiver, and registers its Line in a process-wide map under a fresh path.
 * ModelTransport::Open looks that path up and keeps a shared pointer to the Line. Each Write feeds
 * the bytes to the receiver under the Line's mutex and queues the replies for Read at once. Stop
 * removes the map entry and moves the receiver out of the Line, so transports still holding the
 * Line fail with EIO; it then settles the receiver and keeps its statistics and dumps.
 */
#include "support/model_receiver.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "receiver_sim/receiver_model.h"
#include "receiver_sim/simulator_options.h"

namespace tolvarin::testing {

using sim::Clock;

// m guards receiver for both the owning ModelReceiver and every transport sharing this Line.
struct ModelReceiver::Line {
  std::mutex m;
  std::unique_ptr<sim::Receiver> receiver;  // null once taken off the line
  bool checkSpeed = false;
};

namespace {

// The model receivers on their lines, by device path.
std::mutex g_linesMutex;
// Weak pointers, so the map never keeps a Line alive; ModelReceiver holds the owning pointer.
std::map<std::string, std::weak_ptr<ModelReceiver::Line>> g_lines;
// Read and advanced only under g_linesMutex, so each Start gets a new path (/model/receiver1, then
// /model/receiver2). A restarted receiver therefore never reuses a path that a stale transport
// opened.
int g_nextLine = 1;

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "baud=38400 parity=N" becomes "38400 parity=N", and strtol gives 38400. "115200,n,8,1" gives
// 115200 because strtol stops at the comma. Text with no leading digits gives 0, which Open
// rejects.
long BaudOf(const std::string& settings) {
  // "baud=115200 parity=N ..." or "115200,n,8,1"
  const size_t at = settings.find("baud=");
  const std::string number = at == std::string::npos ? settings : settings.substr(at + 5);
  return std::strtol(number.c_str(), nullptr, 10);
}

// The engine's end of a model receiver's line. Replies come whole and at once; a line with
// no reply leaves nothing to wait for.
class ModelTransport : public receiver::Transport {
 public:
  void setComDevice(std::string comDevice) override { comDevice_ = std::move(comDevice); }
  void setEventPump(serial::EventPump) override {}
  int32_t Open(const std::string& deviceName, const std::string& settings) override {
    const std::string path = serial::DevicePathFor(deviceName, comDevice_);
    {
      std::lock_guard<std::mutex> lock(g_linesMutex);
      const auto it = g_lines.find(path);
      // lock() yields null if the registered Line has already expired.
      line_ = it == g_lines.end() ? nullptr : it->second.lock();
    }
    if (!line_) return Fail(ENOENT, "CommOpen (CreateFile)", "No such file or directory");
    const long baud = BaudOf(settings);
    // Only these three speeds open; any other value fails here with EINVAL, the way a bad DCB
    // would.
    if (baud != 9600 && baud != 38400 && baud != 115200)
      return Fail(EINVAL, "CommOpen (BuildCommDCB)", "Invalid argument");
    speed_ = baud;
    // Clears bytes left over from an earlier session on this transport.
    pending_.clear();
    partial_.clear();
    return 0;
  }
  int32_t Set(const std::string& settings) override {
    if (!line_) return Fail(EBADF, "CommSet", "Bad file descriptor");
    // Any speed is taken here; a mismatch only matters later, in Write, when checkSpeed is set.
    speed_ = BaudOf(settings);
    return 0;
  }
  int32_t Close() override {
    // Drops this transport's share of the Line; partial_ stays until the next Open clears it.
    line_.reset();
    pending_.clear();
    return 0;
  }
  int32_t Flush() override {
    pending_.clear();
    return 0;
  }
  bool isOpen() const override { return line_ != nullptr; }
  int32_t Write(const std::string& data) override {
    if (!line_) return Fail(EBADF, "CommWrite", "Bad file descriptor");
    std::lock_guard<std::mutex> lock(line_->m);
    sim::Receiver* r = line_->receiver.get();
    if (!r) return Fail(EIO, "CommWrite", "Input/output error");
    // Written bytes are counted before the speed check, so garbled writes still count as received.
    r->CountBytes(static_cast<int64_t>(data.size()), 0);
    // With checkSpeed, a transport at 9600 talking to a receiver at 115200 gets the whole write
    // counted as garbled and the unfinished command dropped. Write still reports every byte as
    // written.
    if (line_->checkSpeed && speed_ != r->speed()) {
      // Characters at another speed than the receiver listens at arrive as garbage.
      r->CountGarbled(static_cast<int64_t>(data.size()));
      partial_.clear();
      return static_cast<int32_t>(data.size());
    }
    for (char c : data) {
      // CR ends a command and LF is ignored, so "ID\r\n" and "ID\r" both hand "ID" to HandleLine
      // once.
      if (c == '\r') {
        const std::string reply = r->HandleLine(partial_, Clock::now());
        r->CountBytes(0, static_cast<int64_t>(reply.size()));
        pending_ += reply;
        partial_.clear();
      } else if (c != '\n') {
        partial_ += c;
      }
    }
    return static_cast<int32_t>(data.size());
  }
  int32_t WaitforData() override {
    if (!line_) return Fail(EBADF, "CommWaitforData", "Bad file descriptor");
    // Replies are queued whole during Write, so an empty queue means nothing will come; this
    // returns -1 without waiting.
    return pending_.empty() ? -1 : static_cast<int32_t>(pending_.size());
  }
  int32_t Read(std::string& data, int32_t length) override {
    data.clear();
    if (!line_) return Fail(EBADF, "CommRead", "Bad file descriptor");
    // A negative length reads nothing. Bytes beyond length stay queued for the next Read.
    const size_t n = std::min(pending_.size(), static_cast<size_t>(std::max(length, 0)));
    data = pending_.substr(0, n);
    pending_.erase(0, n);
    return static_cast<int32_t>(n);
  }
  int32_t ErrorText(std::string& text) const override {
    text = "Error (" + std::to_string(error_.code) + "): " + error_.source + " - " + error_.message;
    return error_.code;
  }
  const serial::CommErrorRecord& error() const override { return error_; }
  uint64_t errorCount() const override { return errorCount_; }

 private:
  // Keeps the last error for ErrorText and error(), counts it, and returns -1 for the caller to
  // pass on.
  int32_t Fail(int code, const std::string& source, const std::string& message) {
    error_ = {code, source, message};
    ++errorCount_;
    return -1;
  }
  std::shared_ptr<ModelReceiver::Line> line_;
  std::string comDevice_;
  long speed_ = 9600;
  std::string partial_;  // the command line not yet ended by its CR
  std::string pending_;  // reply bytes not yet taken
  serial::CommErrorRecord error_;
  uint64_t errorCount_ = 0;
};

}  // namespace

ModelReceiver::ModelReceiver(std::vector<std::string> options) : options_(std::move(options)) {}

ModelReceiver::~ModelReceiver() {
  // Stopping here still writes the dumps and keeps the statistics when a test never calls Stop.
  if (running()) Stop();
}

bool ModelReceiver::running() const {
  return line_ != nullptr;
}

bool ModelReceiver::Start() {
  // A second Start replaces the running receiver with a fresh one on a new path.
  if (running()) Stop();
  sim::SimulatorOptions o;
  const sim::OptionsResult parsed = sim::ParseSimulatorOptions(options_, o, error_);
  // Help is marked as given so the loop below rejects it with a message instead of failing
  // silently.
  if (parsed == sim::OptionsResult::Help)
    o.given.insert("--help");
  else if (parsed != sim::OptionsResult::Ok)
    return false;
  // What only the program on a pseudo-terminal does: its usage, a link to its line, a second
  // identification line timed on the line, its statistics file and log.
  for (const char* processOnly : {"--help", "--link", "--id-more", "--stats", "--verbose"})
    if (o.given.count(processOnly)) {
      error_ = std::string(processOnly) + " is not available in the receiver in this process";
      return false;
    }
  auto receiver = std::make_unique<sim::Receiver>(o.receiver);
  if (!sim::LoadMemories(o, *receiver, error_)) return false;
  dumpFlash_ = o.dumpFlash;
  dumpEeprom_ = o.dumpEeprom;
  line_ = std::make_shared<Line>();
  line_->receiver = std::move(receiver);
  line_->checkSpeed = o.checkSpeed;
  std::lock_guard<std::mutex> lock(g_linesMutex);
  devicePath_ = "/model/receiver" + std::to_string(g_nextLine++);
  // The map gets a weak reference only; line_ stays the sole owner besides open transports.
  g_lines[devicePath_] = line_;
  return true;
}

int ModelReceiver::Stop() {
  // -1 when nothing is running, including a second Stop.
  if (!line_) return -1;
  {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.erase(devicePath_);
  }
  std::unique_ptr<sim::Receiver> r;
  {
    std::lock_guard<std::mutex> lock(line_->m);
    // Taking the receiver under the Line's mutex lets a Write in progress finish first; later
    // writes find null and fail with EIO.
    r = std::move(line_->receiver);
  }
  line_.reset();
  // Advancing the clock by an hour lets timed work such as pending erases complete before the
  // statistics and memories are read.
  r->Settle(Clock::now() + std::chrono::hours(1));
  stats_ = r->Stats();
  if (!dumpFlash_.empty()) WriteAll(dumpFlash_, r->flash());
  if (!dumpEeprom_.empty()) WriteAll(dumpEeprom_, r->eeprom());
  return 0;
}

int64_t ModelReceiver::Stat(const std::string& key) const {
  const auto it = stats_.find(key);
  // -1 for any key missing from the statistics, including every key before the first Stop.
  return it == stats_.end() ? -1 : it->second;
}

std::unique_ptr<receiver::Transport> ModelReceiver::MakeTransport() {
  return std::make_unique<ModelTransport>();
}

}  // namespace tolvarin::testing
