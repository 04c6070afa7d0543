/*
 * Runs the simulator program as a child process and learns its pseudo-terminal path from its first
 * line of output. The constructor makes a temporary folder and, unless the options already give
 * --stats, adds a --stats file inside that folder, so the statistics file's path is known. Start
 * forks and execs the binary with stdout on a pipe, waits for a "PTY <path>" line, and then closes
 * the pipe. Stop sends SIGTERM, falls back to SIGKILL after the stop timeout, and rereads the
 * statistics. Snapshot signals SIGUSR1 and waits for the file's snapshot counter to rise.
 */
#include "receiver_sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tolvarin::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starting under the sanitizers can take a moment on a busy machine.
constexpr std::chrono::seconds kStartTimeout{20};
// Also bounds how long Snapshot waits.
constexpr std::chrono::seconds kStopTimeout{10};

}  // namespace

ReceiverSimProcess::ReceiverSimProcess(std::vector<std::string> options)
    : options_(std::move(options)) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolvarin-sim-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure tempDir_ stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(tmpl.data())) tempDir_ = tmpl;
  bool hasStats = false;
  // The i + 1 bound guarantees a value after --stats; if --stats appears twice, the last one wins.
  for (size_t i = 0; i + 1 < options_.size(); ++i)
    if (options_[i] == "--stats") {
      hasStats = true;
      statsPath_ = options_[i + 1];
    }
  if (!hasStats) {
    statsPath_ = TempFile("stats.txt");
    options_.push_back("--stats");
    options_.push_back(statsPath_);
  }
}

ReceiverSimProcess::~ReceiverSimProcess() {
  Stop();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

std::string ReceiverSimProcess::TempFile(const std::string& name) const {
  return tempDir_ + "/" + name;
}

std::string ReceiverSimProcess::BinaryPath() {
  // An executable found under TOLVARIN_BUILD_DIR takes precedence over the path fixed at build
  // time.
  if (const char* dir = std::getenv("TOLVARIN_BUILD_DIR"); dir && *dir) {
    const std::string p = std::string(dir) + "/tools/receiver_sim/tolvarin-receiver-sim";
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return TOLVARIN_RECEIVER_SIM;
}

bool ReceiverSimProcess::Start() {
  // A running child is kept; this returns true without restarting it.
  if (pid_ > 0) return true;
  error_.clear();
  devicePath_.clear();
  const std::string binary = BinaryPath();
  std::vector<std::string> args{binary};
  args.insert(args.end(), options_.begin(), options_.end());
  std::vector<char*> argv;
  // argv points into the strings in args, which stay alive through fork and execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Both pipe ends close on exec, but the copy that dup2 makes on STDOUT_FILENO does not, so the
  // simulator keeps its output going into the pipe.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  // Taken before fork so the child can tell whether the test died before the death signal was set.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The simulator ends with the test even when the test dies without stopping it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died between fork and prctl, no death signal would ever arrive, so the child
    // quits instead.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(fds[1], STDOUT_FILENO);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  pid_ = pid;
  stdoutFd_ = fds[0];

  std::string line;
  const auto deadline = Clock::now() + kStartTimeout;
  // Output may arrive in pieces, so chunks are appended until a newline appears.
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      error_ = "no PTY line from " + binary;
      break;
    }
    pollfd pfd{stdoutFd_, POLLIN, 0};
    // A poll timeout or interruption loops back to recheck the deadline.
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
    // End of file or a read error means the child closed stdout, usually by exiting.
    if (n <= 0) {
      error_ = binary + " ended before giving its PTY line";
      break;
    }
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(stdoutFd_);
  stdoutFd_ = -1;
  if (error_.empty()) {
    // Keeps the text before the first newline; "PTY /dev/pts/5\n" gives devicePath_ "/dev/pts/5".
    line.resize(line.find('\n'));
    if (line.rfind("PTY ", 0) == 0) {
      devicePath_ = line.substr(4);
    } else {
      error_ = "unexpected first line: " + line;
    }
  }
  if (!error_.empty()) {
    // Any failure also ends the child, so no simulator is left running.
    Stop();
    return false;
  }
  return true;
}

int ReceiverSimProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = Clock::now() + kStopTimeout;
  pid_t r = 0;
  // Checks every 5 ms, without blocking, until the child exits or kStopTimeout passes.
  while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (r == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    // Marks a forced kill, so Stop returns -1 as it does for any other death by signal.
    status = -1;
  }
  pid_ = -1;
  // Read after exit, so the statistics hold the program's final values.
  ReadStats();
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool ReceiverSimProcess::Snapshot() {
  if (pid_ <= 0) return false;
  ReadStats();
  // With a counter of 2 before the signal, Snapshot succeeds once the file shows 3 or more.
  const int64_t before = stats_.count("snapshot") ? stats_.at("snapshot") : 0;
  ::kill(pid_, SIGUSR1);
  const auto deadline = Clock::now() + kStopTimeout;
  while (Clock::now() < deadline) {
    if (ReadStats() && Stat("snapshot") > before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool ReceiverSimProcess::ReadStats() {
  std::ifstream f(statsPath_);
  // A missing or unreadable file leaves the previous stats_ in place.
  if (!f) return false;
  std::map<std::string, int64_t> stats;
  std::string line;
  while (std::getline(f, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Lines without '=' are skipped, and a value with no leading digits parses as 0.
    stats[line.substr(0, eq)] = std::strtoll(line.c_str() + eq + 1, nullptr, 10);
  }
  stats_ = std::move(stats);
  return true;
}

int64_t ReceiverSimProcess::Stat(const std::string& key) const {
  const auto it = stats_.find(key);
  return it == stats_.end() ? -1 : it->second;
}

}  // namespace tolvarin::testing
