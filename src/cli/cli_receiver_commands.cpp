// Receiver commands: each connects, runs one operation, leaves service mode and closes the
// port. Log lines go to stdout as the Receiver I/O log shows them; a progress bar goes to
// stderr when it is a terminal; Ctrl-C (or SIGTERM, SIGHUP) ends the operation the way Abort
// does.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/port_name.h"
#include "cli/cli.h"
#include "core/block_table.h"
#include "core/firmware_id.h"
#include "core/file_io.h"
#include "core/setting_keys.h"
#include "core/text_format.h"
#include "core/write_error.h"
#include "receiver/backup_path.h"
#include "receiver/firmware_disclaimer.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_job.h"
#include "receiver/receiver_window_state.h"

namespace tolvarin::cli {
namespace {

using receiver::ReceiverEngine;
using receiver::ReceiverWindowState;

// Ctrl-C, and also the end of a session (SIGHUP: the terminal or SSH link went away) or a
// polite kill (SIGTERM, as from timeout): each would otherwise leave the receiver in service
// mode, which then takes a power cycle. The exit status is 128 + the signal's number.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The engines of the links running now, one slot each: a signal stops every one of them.
constexpr size_t kMaxLinks = 16;
std::atomic<ReceiverEngine*> g_engines[kMaxLinks];
volatile std::sig_atomic_t g_interrupted = 0;  // the signal that stopped the operation

extern "C" void OnInterrupt(int sig) {
  g_interrupted = sig;
  for (auto& slot : g_engines)
    if (ReceiverEngine* e = slot.load()) e->RequestAbort();
  // A second one ends the program at once.
  std::signal(sig, SIG_DFL);
}

// Routes the stop signals to the running engines for as long as it lives.
class SignalRoute {
 public:
  SignalRoute() {
    g_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &sa, &old_[i]);
    // With its reader gone (a closed pipe, a dropped session) the log must not end the program
    // before it has left service mode.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
  }
  ~SignalRoute() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
      sigaction(kStopSignals[i], &old_[i], nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
  }
  SignalRoute(const SignalRoute&) = delete;
  SignalRoute& operator=(const SignalRoute&) = delete;

 private:
  struct sigaction old_[std::size(kStopSignals)]{};
  struct sigaction oldPipe_ {};
};

// Puts an engine in its slot for as long as it lives; a signal that came before still stops
// it.
class EngineSlot {
 public:
  EngineSlot(size_t slot, ReceiverEngine& e) : slot_(slot) {
    g_engines[slot_].store(&e);
    if (g_interrupted) e.RequestAbort();
  }
  ~EngineSlot() { g_engines[slot_].store(nullptr); }
  EngineSlot(const EngineSlot&) = delete;
  EngineSlot& operator=(const EngineSlot&) = delete;

 private:
  size_t slot_;
};

// One receiver: the signals and slot 0.
class InterruptGuard {
 public:
  explicit InterruptGuard(ReceiverEngine& e) : slot_(0, e) {}

 private:
  SignalRoute route_;
  EngineSlot slot_;
};

// Log lines on stdout; a progress bar with percent, rate and time left on a terminal stderr.
class ConsoleObserver : public receiver::ReceiverObserver {
 public:
  ConsoleObserver() : bar_(::isatty(STDERR_FILENO) == 1) {}

  void logLineAdded(const std::string& line, bool) override {
    ClearBar();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  void operationChanged(bool running, const std::string&) override {
    start_ = std::chrono::steady_clock::now();
    if (!running) ClearBar();
    // Beginning an operation clears the abort flag: a Ctrl-C that came before must still
    // stop it.
    if (running && g_interrupted)
      if (ReceiverEngine* e = g_engines[0].load()) e->RequestAbort();
  }
  void progressChanged(const receiver::Progress& p) override {
    if (!bar_) return;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = secs > 0.2 ? static_cast<double>(p.done) / secs : 0;
    std::string left = "--:--";
    if (const int64_t s = secs > 0.2 ? receiver::SecondsLeft(p, secs) : -1; s >= 0)
      left = std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
    const int width = 30;
    const int filled = std::max(0, std::min(width, p.percent * width / 100));
    std::fprintf(stderr, "\r[%s%s] %3d%% %9s %8.1f KB/s %s left ",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '.').c_str(), p.percent,
                 p.caption.c_str(), rate / 1024.0, left.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  void ClearBar() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%80s\r", "");
    drawn_ = false;
  }
  bool bar_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

const char* kCommonOptions =
    "  --port PORT     a device (/dev/ttyUSB0 or ttyUSB0), a /dev/serial/by-id name (with or\n"
    "                  without its folder; 'tolvarin-cli ports' lists them), or COM1 to COM256\n"
    "                  (COM1 is /dev/ttyS0 unless the ComDevice setting names another prefix);\n"
    "                  default: the port stored by the Receiver I/O window. Given more than\n"
    "                  once (read, write, compare, eeprom-read, eeprom-write), every port's\n"
    "                  receiver at the same time; a read's OUT then names each port's file\n"
    "                  with {port} or {n} (its place, 1, 2 ...) and may add {id}\n"
    "  --speed BPS     9600, 38400 or 115200 (default: the stored speed, else 115200)\n";

struct Sub {
  const char* name;
  const char* args;
  const char* summary;
  const char* options;
  std::set<std::string> flags;
  size_t positionals;
};

const Sub kSubs[] = {
    {"read",
     "OUT.bin",
     "read the data area (or the full firmware) into OUT.bin",
     "  --full          read the full 2 MB firmware instead of the 512 KB data area\n"
     "  --smart         Smart I/O: a block that starts with 256 bytes of $00 or $FF is taken\n"
     "                  as empty and not read further\n"
     "  --verify-read   read every 256-byte chunk until two reads agree (at most five reads),\n"
     "                  so a reply damaged on the line cannot go into OUT.bin unnoticed\n"
     "  --reference IMAGE  with --verify-read: a copy of what the receiver should hold (512 KB,\n"
     "                  or 2 MB with --full); a chunk equal to it is read once, only chunks\n"
     "                  that differ are read again\n",
     {"--full", "--smart", "--verify-read"},
     1},
    {"write",
     "IMAGE",
     "write the blocks of IMAGE that hold data to the receiver",
     "  An IMAGE shorter than 512 KB, not of the Philips family, or without a TCS and a TPT\n"
     "  block is refused unless --yes.\n"
     "  --no-verify     do not read back each word written\n"
     "  --all-space     run over every word of each block, not only up to its last byte\n"
     "                  other than $FF (words of $FF are never programmed either way)\n"
     "  --full          a 2 MB IMAGE: write the firmware too (its ID is checked against the\n"
     "                  receiver's; a mismatch is refused unless --yes)\n"
     "  --changed-only  read each selected segment first: segments already equal to IMAGE are\n"
     "                  not erased or written, and what was read is saved as a backup;\n"
     "                  each chunk read is confirmed (equal to IMAGE, or two reads agree),\n"
     "                  and one that cannot be stops the write before anything is erased\n"
     "  --backup FILE   where --changed-only saves the backup (default: a time-stamped file in\n"
     "                  ~/.local/share/Ostmere/Tolvarin/backups/)\n",
     {"--no-verify", "--all-space", "--full", "--changed-only"},
     1},
    {"compare",
     "IMAGE",
     "compare the receiver's flash with IMAGE (exit 0 when equal)",
     "  --full          a 2 MB IMAGE: compare the firmware too\n",
     {"--full"},
     1},
    {"erase-data-area", "", "erase the first 512 KB of the flash (asks; --yes answers)", "", {}, 0},
    {"eeprom-read",
     "OUT",
     "read the 2048-byte EEPROM into OUT",
     "  --verify-read   read every 128-byte chunk until two reads agree (at most five reads)\n",
     {"--verify-read"},
     1},
    {"eeprom-write", "IN", "write the 2048-byte file IN into the EEPROM", "", {}, 1},
    {"eeprom-erase", "", "fill the EEPROM with $00 (asks; --yes answers)", "", {}, 0},
    {"eeprom-compare",
     "FILE",
     "compare the EEPROM with a 2048-byte FILE (exit 0 when equal)",
     "",
     {},
     1},
};

std::string SubUsage(const Sub& s) {
  std::string u = std::string("Usage: tolvarin-cli [--yes] receiver ") + s.name +
                  " [--port PORT] [--speed BPS]";
  for (const auto& f : s.flags) u += " [" + f + "]";
  if (*s.args) u += std::string(" ") + s.args;
  u += std::string("\n\n") + s.summary + ".\nConnects in service mode, runs, leaves service mode " +
       "and closes the port. Ctrl-C, SIGTERM and SIGHUP abort.\n\nOptions:\n" + kCommonOptions +
       s.options;
  return u;
}

std::string ReceiverUsage() {
  std::string u =
      "Usage: tolvarin-cli [--yes] receiver SUBCOMMAND [OPTIONS] [FILE]\n\n"
      "Talks to the receiver in its service mode over a serial port.\n\nSubcommands:\n";
  for (const auto& s : kSubs) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-16s %s\n", s.name, s.summary);
    u += line;
  }
  return u + "\nOptions of every subcommand:\n" + kCommonOptions +
         "\n'tolvarin-cli receiver SUBCOMMAND --help' explains one.\n";
}

int SubUsageError(const Sub& s, const std::string& text) {
  std::fprintf(stderr, "tolvarin-cli receiver %s: %s\n%s", s.name, text.c_str(),
               SubUsage(s).c_str());
  return kUsage;
}

// A refused overwrite before anything is sent: the read would be thrown away.
bool MayWrite(Context& c, const std::string& path) {
  if (!FileExists(path) || c.assumeYes) return true;
  Fail(kFailed, path + " already exists; give --yes to overwrite it");
  return false;
}

// "COM1" to "COM256" in capitals, any other name as it stands.
std::string PortNameFromFlag(const std::string& flag) {
  const PortChoice port = PortChoiceFromName(flag);
  if (!port.devicePath.empty()) return port.devicePath;
  return "COM" + (port.portOption == 4 ? port.com4Box : std::to_string(port.portOption));
}

// The image a write or compare sends: loaded, of the size --full asks for, and through the
// questions Write Sat asks before an image goes to a receiver.
bool LoadImageToSend(AppSession& s, const std::string& name, const std::string& file, bool full) {
  if (s.app.LoadBin(file) != Outcome::Done) return false;
  if (full && s.app.document().data.size() != kFirmwareSize) {
    Fail(kFailed, "--full needs an image of exactly 2097152 bytes");
    return false;
  }
  return name != "write" || s.app.CheckImageForReceiver() == Outcome::Done;
}

int RunMulti(Context& c, const Sub& sub, const Args& a, const std::vector<std::string>& ports,
             const std::string& reference);

int RunSub(Context& c, const Sub& sub, const std::vector<std::string>& rest) {
  const Args a(rest, {"--port", "--speed", "--backup", "--reference"}, sub.flags);
  if (a.help()) {
    std::fputs(SubUsage(sub).c_str(), stdout);
    return kOk;
  }
  if (!a.ok()) return SubUsageError(sub, a.error());
  if (a.positional().size() != sub.positionals)
    return SubUsageError(
        sub, sub.positionals ? std::string("needs ") + sub.args : std::string("takes no file"));
  if (a.has("--backup") && !(std::string(sub.name) == "write" && a.has("--changed-only")))
    return SubUsageError(sub, "--backup goes with write --changed-only");
  if (a.has("--reference") && !(std::string(sub.name) == "read" && a.has("--verify-read")))
    return SubUsageError(sub, "--reference goes with read --verify-read");
  const std::string speed = a.value("--speed");
  if (a.has("--speed") && speed != "9600" && speed != "38400" && speed != "115200")
    return SubUsageError(sub, "--speed must be 9600, 38400 or 115200");
  // The reference of a verified read is read once, before any port opens, for every link.
  std::string reference;
  if (a.has("--reference")) {
    const std::string path = a.value("--reference");
    const size_t size = a.has("--full") ? kFirmwareSize : kDataAreaSize;
    std::string error;
    if (!ReadFileBytes(path, reference, error, static_cast<int64_t>(size) + 1))
      return Fail(kFailed, path + ": " + error);
    if (reference.size() != size)
      return Fail(kFailed, "--reference needs an image of exactly " + std::to_string(size) +
                               " bytes, the size read; " + path + " is not");
  }
  if (const auto ports = a.values("--port"); ports.size() > 1)
    return RunMulti(c, sub, a, ports, reference);
  const std::string name = sub.name;
  const std::string file = sub.positionals ? a.positional()[0] : std::string();
  const bool writeMode = name == "write" || name == "compare" || name == "erase-data-area" ||
                         name == "eeprom-write" || name == "eeprom-erase" ||
                         name == "eeprom-compare";

  AppSession s(c, AppSession::Stores::Settings, AppSession::Images::Copied);
  const Document& image = s.app.document();
  if ((name == "write" || name == "compare") && !LoadImageToSend(s, name, file, a.has("--full")))
    return kFailed;
  if (name == "read" || name == "eeprom-read") {
    if (!MayWrite(c, file)) return kFailed;
    // A destination that cannot take the file is found now, not after the transfer has
    // taken minutes only to be thrown away.
    std::string error;
    if (!CanWriteFile(file, error)) {
      ReportWriteError(s.svc, file, error);
      return kFailed;
    }
  }

  ReceiverEngine engine(s.svc);
  engine.setKnownIdLocations(s.app.knownIdLocations());
  // The receiver-ID positions the engine found go back to the session, which stores them.
  struct KeepIdLocations {
    AppController& app;
    const ReceiverEngine& engine;
    ~KeepIdLocations() { app.knownIdLocations() = engine.knownIdLocations(); }
  } keepIds{s.app, engine};
  ReceiverWindowState rs(s.svc, engine);
  engine.setObserver(&rs);
  ConsoleObserver observer;
  rs.setObserver(&observer);
  rs.Open(writeMode, image);
  // The port and speed the flags name, else those the Receiver I/O window stored.
  receiver::LinkSettings link = rs.linkSettings();
  if (a.has("--port")) link.portName = PortNameFromFlag(a.value("--port"));
  if (a.has("--speed")) link.speed = speed;
  const bool full = a.has("--full");
  if (full && writeMode) {
    // The disclaimer informs (on stderr, once per machine, as the window shows it); the ID
    // check comes with the Write itself. The firmware segments join the selection.
    receiver::ShowFirmwareDisclaimerOnce(s.svc);
    rs.SetFullFirmwareOption(true, image);
  }
  std::optional<receiver::WriteJob> writeJob;
  if (name == "write") {
    receiver::WriteOptions options;
    options.fullFirmware = full;
    options.verifyWrites = !a.has("--no-verify");
    options.ignoreEmptySpace = !a.has("--all-space");
    options.readFirst = a.has("--changed-only");
    writeJob = rs.writeJob(image, options, a.value("--backup"));
    if (!writeJob) return Fail(kFailed, "no folder for the backup; name one with --backup");
  }

  InterruptGuard guard(engine);
  // Unattended, a receiver that failed the connection test is not given an operation: each
  // of its exchanges would only wait out the silence, and a write would erase regardless.
  const receiver::JobResult connect = rs.Run(receiver::ConnectJob{link, true});
  if (!connect.ok) return kFailed;
  int status = kFailed;
  std::optional<receiver::ReceiverJob> job;
  if (name == "read") {
    job = receiver::ReadJob{{full, a.has("--smart"), a.has("--verify-read"), std::move(reference)}};
  } else if (name == "write") {
    job = std::move(*writeJob);
  } else if (name == "compare") {
    job = rs.compareJob(true, image, full);
  } else if (name == "erase-data-area") {
    job = receiver::EraseDataAreaJob{};
  } else if (name == "eeprom-read") {
    job = receiver::EepromJob{receiver::EepromJob::Action::Read, {a.has("--verify-read")}};
  } else if (name == "eeprom-write") {
    job = receiver::EepromJob{receiver::EepromJob::Action::Write, {}};
  } else if (name == "eeprom-erase") {
    job = receiver::EepromJob{receiver::EepromJob::Action::Erase, {}};
  } else if (name == "eeprom-compare") {
    job = receiver::EepromJob{receiver::EepromJob::Action::Compare, {}};
  }
  if (!connect.facts.connectionTestPassed) {
    Fail(kFailed, s.svc.T(msg::kErrorTestingConnection));
  } else if (g_interrupted) {
    rs.LogItem(s.svc.T(msg::kAborted));
  } else if (job) {
    // The EEPROM's file is chosen by the operation, as in the window.
    if (name == "eeprom-read" || name == "eeprom-write" || name == "eeprom-compare")
      c.ui.queueFile(file);
    const receiver::JobResult r = rs.Run(*job);
    if (name == "read") {
      if (r.ok) {
        std::string error;
        if (WriteFileReplacing(file, r.bytes, error))
          status = kOk;
        else
          ReportWriteError(s.svc, file, error);
      }
    } else if (name == "write") {
      if (r.ok && r.facts.eraseFailures == 0) status = kOk;
      if (r.facts.eraseFailures > 0)
        Fail(kFailed, std::to_string(r.facts.eraseFailures) +
                          " sector erase(s) did not complete; check the log before using the "
                          "receiver");
    } else if (name == "erase-data-area") {
      if (r.ok)
        status = kOk;
      else if (r.facts.eraseFailures > 0)
        Fail(kFailed, "the data area was not erased completely");
    } else if (r.ok) {
      status = kOk;
    }
  }
  if (rs.facts().connected) rs.Run(receiver::DisconnectJob{link});
  if (rs.facts().portOpen) rs.Run(receiver::StepJob{receiver::StepJob::Step::ClosePort, link, {}});
  if (g_interrupted) return 128 + g_interrupted;
  return status;
}

// ---- Several receivers at once ---------------------------------------------------------------

// The port as a file name part: /dev/ttyUSB0 -> ttyUSB0, /dev/pts/3 -> pts-3.
std::string PortLabel(const std::string& device) {
  std::string l = device;
  for (const char* prefix : {"/dev/serial/by-id/", "/dev/"})
    if (l.rfind(prefix, 0) == 0) {
      l.erase(0, std::string(prefix).size());
      break;
    }
  for (char& ch : l)
    if (ch == '/') ch = '-';
  return l;
}

// A receiver ID as a file name part: what a file name cannot hold becomes '_'.
std::string IdLabel(const std::string& id) {
  std::string l;
  for (const char ch : id)
    l += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.') ? ch : '_';
  return l.empty() ? "unknown" : l;
}

std::string Expand(std::string pattern, const std::string& port, const std::string& id,
                   size_t n) {
  const std::pair<std::string, std::string> fields[] = {
      {"{port}", port}, {"{id}", id}, {"{n}", std::to_string(n)}};
  for (const auto& [key, value] : fields)
    for (size_t at = pattern.find(key); at != std::string::npos;
         at = pattern.find(key, at + value.size()))
      pattern.replace(at, key.size(), value);
  return pattern;
}

// A settings view of one link: it reads the shared settings under a lock and keeps what the
// link's state would store to itself, since several links storing their port would overwrite
// each other.
class LinkSettingsView : public SettingsStore {
 public:
  LinkSettingsView(SettingsStore& shared, std::mutex& lock) : shared_(shared), lock_(lock) {}
  std::string get(const std::string& name) override {
    if (auto it = own_.find(name); it != own_.end()) return it->second;
    const std::lock_guard<std::mutex> hold(lock_);
    return shared_.get(name);
  }
  void set(const std::string& name, const std::string& value) override { own_[name] = value; }

 private:
  SettingsStore& shared_;
  std::mutex& lock_;
  std::map<std::string, std::string> own_;
};

// A link's questions and messages, named by its port. Questions take the safe answer unless
// --yes, so no link waits for the user while the others run.
class LinkUi : public ConsoleUi {
 public:
  LinkUi(bool assumeYes, std::string label) : ConsoleUi(assumeYes), label_(std::move(label)) {}
  void message(const std::string& text, Icon icon, const std::string& title) override {
    ConsoleUi::message(label_ + ": " + text, icon, title);
  }
  Answer ask(const std::string& text, Buttons buttons, Icon icon, Answer byDefault,
             const std::string& title) override {
    const Answer a = ConsoleUi::ask(label_ + ": " + text, buttons, icon, byDefault, title);
    if (a == Answer::No) {
      // What the link said No to is the reason its operation did not happen.
      const std::string said = ForTerminal(text);
      refusal_ = said.substr(0, said.find('\n'));
      if (refusal_.size() > 60) refusal_ = refusal_.substr(0, 57) + "...";
    }
    return a;
  }
  const std::string& refusal() const { return refusal_; }

 private:
  std::string label_;
  std::string refusal_;
};

// The shared console of several links: log lines prefixed with their port on stdout, and on a
// terminal stderr one progress line per port below them.
class MultiConsole {
 public:
  explicit MultiConsole(const std::vector<std::string>& labels)
      : labels_(labels), bars_(labels.size()), tty_(::isatty(STDERR_FILENO) == 1) {}

  void Log(size_t i, const std::string& line) {
    const std::lock_guard<std::mutex> hold(lock_);
    ClearBars();
    std::string out = labels_[i] + ": " + line + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    DrawBars();
  }
  void Bar(size_t i, const std::string& bar) {
    if (!tty_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    ClearBars();
    bars_[i] = bar;
    DrawBars();
  }
  void Finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    ClearBars();
    for (auto& b : bars_) b.clear();
  }
  bool tty() const { return tty_; }

 private:
  void ClearBars() {
    if (drawn_ == 0) return;
    std::fprintf(stderr, "\033[%dA\033[J", drawn_);
    drawn_ = 0;
  }
  void DrawBars() {
    bool any = false;
    for (const auto& b : bars_) any = any || !b.empty();
    if (!tty_ || !any) return;
    for (size_t i = 0; i < bars_.size(); ++i) {
      std::fprintf(stderr, "%-12.12s %s\n", labels_[i].c_str(), bars_[i].c_str());
      ++drawn_;
    }
    std::fflush(stderr);
  }
  std::vector<std::string> labels_;
  std::vector<std::string> bars_;
  bool tty_;
  int drawn_ = 0;
  std::mutex lock_;
};

class LinkObserver : public receiver::ReceiverObserver {
 public:
  LinkObserver(MultiConsole& console, size_t index, ReceiverEngine& engine)
      : console_(console), index_(index), engine_(engine) {}
  void logLineAdded(const std::string& line, bool) override {
    console_.Log(index_, line);
  }
  void operationChanged(bool running, const std::string&) override {
    start_ = std::chrono::steady_clock::now();
    if (running) done_ = total_ = 0;
    if (!running) console_.Bar(index_, {});  // a finished link's line is left blank
    if (running && g_interrupted) engine_.RequestAbort();
  }
  void progressChanged(const receiver::Progress& p) override {
    done_ = p.done;
    total_ = p.total;
    if (!console_.tty()) return;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string left = "--:--";
    if (const int64_t sl = secs > 0.2 ? receiver::SecondsLeft(p, secs) : -1; sl >= 0)
      left = std::to_string(sl / 60) + ":" + (sl % 60 < 10 ? "0" : "") + std::to_string(sl % 60);
    const int width = 20;
    const int filled = std::max(0, std::min(width, p.percent * width / 100));
    char bar[160];
    std::snprintf(bar, sizeof bar, "[%s%s] %3d%% %9s %s left",
                  std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(width - filled), '.').c_str(), p.percent,
                  p.caption.c_str(), left.c_str());
    console_.Bar(index_, bar);
  }
  // Bytes transferred: all the operation covers once it has completed.
  int64_t bytes(bool completed) const { return completed && total_ > 0 ? total_ : done_; }

 private:
  MultiConsole& console_;
  size_t index_;
  ReceiverEngine& engine_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t done_ = 0;
  int64_t total_ = 0;
};

// What one link is to do, fixed before the links start.
struct LinkPlan {
  size_t index = 0;  // 0-based; {n} is index + 1
  std::string device;
  std::string label;
  std::string out;     // read, eeprom-read: the expanded OUT ({id} still in it when used)
  std::string backup;  // write --changed-only
};

struct LinkOutcome {
  std::string id;
  std::string result = "failed: not started";
  bool ok = false;
  int64_t bytes = 0;
  double seconds = 0;
  std::string knownIdLocations;
};

struct MultiRun {
  Context& c;
  const Sub& sub;
  const Args& a;
  const Document& image;
  std::string startIds;
  const std::string& reference;  // of a verified read; empty for none
  std::mutex settingsLock;
  MultiConsole* console = nullptr;

  void RunLink(const LinkPlan& plan, LinkOutcome& out) {
    const auto begin = std::chrono::steady_clock::now();
    struct Clock {
      std::chrono::steady_clock::time_point begin;
      LinkOutcome& out;
      ~Clock() {
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      }
    } clock{begin, out};
    const std::string name = sub.name;
    const bool writeMode = name != "read" && name != "eeprom-read";
    const bool full = a.has("--full");
    LinkUi ui(c.assumeYes, plan.label);
    LinkSettingsView settings(c.settings, settingsLock);
    const Services svc(ui, c.texts, settings);
    ReceiverEngine engine(svc);
    engine.setKnownIdLocations(startIds);
    ReceiverWindowState rs(svc, engine);
    engine.setObserver(&rs);
    LinkObserver observer(*console, plan.index, engine);
    rs.setObserver(&observer);
    rs.Open(writeMode, image);
    receiver::LinkSettings link = rs.linkSettings();
    link.portName = plan.device;
    if (a.has("--speed")) link.speed = a.value("--speed");
    if (full && writeMode) rs.SetFullFirmwareOption(true, image);
    std::optional<receiver::ReceiverJob> job;
    if (name == "read") {
      job = receiver::ReadJob{{full, a.has("--smart"), a.has("--verify-read"), reference}};
    } else if (name == "write") {
      receiver::WriteOptions options;
      options.fullFirmware = full;
      options.verifyWrites = !a.has("--no-verify");
      options.ignoreEmptySpace = !a.has("--all-space");
      options.readFirst = a.has("--changed-only");
      auto w = rs.writeJob(image, options, plan.backup);
      if (!w) {
        out.result = "failed: no folder for the backup";
        return;
      }
      job = std::move(*w);
    } else if (name == "compare") {
      job = rs.compareJob(true, image, full);
    } else if (name == "eeprom-read") {
      job = receiver::EepromJob{receiver::EepromJob::Action::Read, {a.has("--verify-read")}};
    } else if (name == "eeprom-write") {
      job = receiver::EepromJob{receiver::EepromJob::Action::Write, {}};
    }

    EngineSlot slot(plan.index, engine);
    const receiver::JobResult connect = rs.Run(receiver::ConnectJob{link, true});
    out.id = connect.facts.receiverId;
    const bool reads = !writeMode;
    // A read's file, named now that the receiver's ID is known; the file a write takes as
    // it stands.
    const std::string file =
        reads ? Expand(plan.out, plan.label, IdLabel(out.id), plan.index + 1) : plan.out;
    if (g_interrupted) {
      rs.LogItem(svc.T(msg::kAborted));
      out.result = "Aborted";
    } else if (!connect.ok) {
      out.result = "failed: not connected";
    } else if (!connect.facts.connectionTestPassed) {
      out.result = "failed: " + svc.T(msg::kErrorTestingConnection);
    } else if (std::string error;
               reads && plan.out.find("{id}") != std::string::npos &&
               ((FileExists(file) && !c.assumeYes) || !CanWriteFile(file, error))) {
      out.result = error.empty() ? "failed: " + file + " already exists"
                                 : "failed: cannot write " + file + ": " + error;
    } else if (job) {
      if (name == "eeprom-read" || name == "eeprom-write") ui.queueFile(file);
      const receiver::JobResult r = rs.Run(*job);
      out.bytes = observer.bytes(r.ok);
      if (name == "read" && r.ok) {
        out.bytes = static_cast<int64_t>(r.bytes.size());
        std::string error;
        if (WriteFileReplacing(file, r.bytes, error))
          out.ok = true;
        else
          out.result = "failed: cannot write " + file + ": " + error;
      } else if (name == "write" && r.facts.eraseFailures > 0) {
        out.result = "failed: " + std::to_string(r.facts.eraseFailures) +
                     " sector erase(s) did not complete";
      } else if (r.ok) {
        out.ok = true;
      } else if (name == "compare" && !(r.compare & receiver::kCompareAborted) &&
                 !g_interrupted) {
        out.result = "failed: differs";
      } else {
        out.result = "Aborted";
      }
      if (out.ok)
        out.result = "Done";
      else if (out.result == "Aborted" && !g_interrupted && !ui.refusal().empty())
        out.result = "failed: " + ui.refusal();
    }
    if (rs.facts().connected) rs.Run(receiver::DisconnectJob{link});
    if (rs.facts().portOpen)
      rs.Run(receiver::StepJob{receiver::StepJob::Step::ClosePort, link, {}});
    out.knownIdLocations = engine.knownIdLocations();
  }
};

std::string FormatSeconds(double s) {
  char buf[32];
  const int64_t whole = static_cast<int64_t>(s);
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%d", static_cast<long long>(whole / 60),
                static_cast<long long>(whole % 60), static_cast<int>((s - whole) * 10));
  return buf;
}

int RunMulti(Context& c, const Sub& sub, const Args& a, const std::vector<std::string>& ports,
             const std::string& reference) {
  const std::string name = sub.name;
  if (name != "read" && name != "write" && name != "compare" && name != "eeprom-read" &&
      name != "eeprom-write")
    return SubUsageError(sub, "takes one --port");
  if (ports.size() > kMaxLinks)
    return SubUsageError(sub, "at most " + std::to_string(kMaxLinks) + " ports at once");
  std::vector<LinkPlan> plans;
  for (size_t i = 0; i < ports.size(); ++i) {
    LinkPlan p;
    p.index = i;
    p.device = PortNameFromFlag(ports[i]);
    p.label = PortLabel(p.device);
    for (const auto& other : plans)
      if (other.device == p.device || other.label == p.label)
        return SubUsageError(sub, "--port " + ports[i] + " is given twice");
    plans.push_back(p);
  }
  const std::string file = sub.positionals ? a.positional()[0] : std::string();
  const bool reads = name == "read" || name == "eeprom-read";
  // Two receivers must never write one file: the OUT pattern names each port's own.
  if (reads && file.find("{port}") == std::string::npos &&
      file.find("{n}") == std::string::npos)
    return SubUsageError(sub, "with several ports OUT must contain {port} or {n} (and may "
                              "contain {id}), so that no two ports write the same file");
  const std::string backup = a.value("--backup");
  if (a.has("--backup") && backup.find("{port}") == std::string::npos &&
      backup.find("{n}") == std::string::npos)
    return SubUsageError(sub, "with several ports --backup must contain {port} or {n}");

  AppSession s(c, AppSession::Stores::Settings, AppSession::Images::Copied);
  const Document& image = s.app.document();
  if ((name == "write" || name == "compare") && !LoadImageToSend(s, name, file, a.has("--full")))
    return kFailed;
  if (a.has("--full") && name != "read" && name != "eeprom-read")
    receiver::ShowFirmwareDisclaimerOnce(s.svc);
  std::string defaultBackup;
  if (name == "write" && a.has("--changed-only") && !a.has("--backup")) {
    defaultBackup = DefaultBackupPath();
    if (defaultBackup.empty())
      return Fail(kFailed, "no folder for the backup; name one with --backup");
  }
  for (auto& p : plans) {
    if (reads) {
      p.out = Expand(file, p.label, "{id}", p.index + 1);
      // Without the receiver's ID in it, each file is known now and checked before any port
      // opens.
      if (p.out.find("{id}") == std::string::npos) {
        if (!MayWrite(c, p.out)) return kFailed;
        std::string error;
        if (!CanWriteFile(p.out, error)) {
          ReportWriteError(s.svc, p.out, error);
          return kFailed;
        }
      }
    } else {
      p.out = file;
    }
    if (a.has("--backup")) {
      p.backup = Expand(backup, p.label, "{id}", p.index + 1);
    } else if (!defaultBackup.empty()) {
      const size_t dot = defaultBackup.rfind(".bin");
      p.backup = defaultBackup.substr(0, dot) + "-" + p.label + ".bin";
    }
  }

  std::vector<std::string> labels;
  for (const auto& p : plans) labels.push_back(p.label);
  MultiConsole console(labels);
  MultiRun run{c, sub, a, image, s.app.knownIdLocations(), reference, {}, &console};
  std::vector<LinkOutcome> outcomes(plans.size());
  {
    SignalRoute route;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < plans.size(); ++i)
      threads.emplace_back([&run, &plans, &outcomes, i] { run.RunLink(plans[i], outcomes[i]); });
    for (auto& t : threads) t.join();
    console.Finish();
    // The receiver-ID positions every link found, merged into the session's once.
    std::string ids = s.app.knownIdLocations();
    for (const auto& o : outcomes)
      if (!o.knownIdLocations.empty()) ids = MergeKnownLocations(run.startIds, o.knownIdLocations, ids);
    s.app.knownIdLocations() = ids;

    // Columns as wide as their longest entry, so a long reason keeps Bytes and Time in line.
    int portWidth = 20, idWidth = 16, resultWidth = 40;
    for (size_t i = 0; i < plans.size(); ++i) {
      portWidth = std::max(portWidth, static_cast<int>(plans[i].device.size()));
      idWidth = std::max(idWidth, static_cast<int>(outcomes[i].id.size()));
      resultWidth = std::max(resultWidth, static_cast<int>(outcomes[i].result.size()));
    }
    std::printf("\n%-*s %-*s %-*s %10s %9s\n", portWidth, "Port", idWidth, "Receiver ID",
                resultWidth, "Result", "Bytes", "Time");
    bool allOk = true;
    for (size_t i = 0; i < plans.size(); ++i) {
      const LinkOutcome& o = outcomes[i];
      allOk = allOk && o.ok;
      std::printf("%-*s %-*s %-*s %10lld %9s\n", portWidth, plans[i].device.c_str(), idWidth,
                  o.id.empty() ? "-" : o.id.c_str(), resultWidth, o.result.c_str(),
                  static_cast<long long>(o.bytes), FormatSeconds(o.seconds).c_str());
    }
    std::fflush(stdout);
    if (g_interrupted) return 128 + g_interrupted;
    return allOk ? kOk : kFailed;
  }
}

int RunReceiver(Context& c, const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs(ReceiverUsage().c_str(), stderr);
    return kUsage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(ReceiverUsage().c_str(), stdout);
    return kOk;
  }
  for (const auto& sub : kSubs)
    if (args[0] == sub.name) return RunSub(c, sub, {args.begin() + 1, args.end()});
  std::fprintf(stderr, "tolvarin-cli receiver: unknown subcommand '%s'\n%s", args[0].c_str(),
               ReceiverUsage().c_str());
  return kUsage;
}

}  // namespace

std::vector<Command> ReceiverCommands() {
  return {{"receiver", "read, write, compare and erase the receiver's flash and EEPROM",
           ReceiverUsage(), RunReceiver}};
}

}  // namespace tolvarin::cli
