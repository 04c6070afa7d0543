// tolvarin-receiver-sim: a simulated receiver in service mode on a pseudo-terminal.
// See README.md beside this file for the options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "receiver_model.h"
#include "simulator_options.h"

namespace {

using tolvarin::sim::Clock;
using tolvarin::sim::LoadMemories;
using tolvarin::sim::OptionsResult;
using tolvarin::sim::ParseSimulatorOptions;
using tolvarin::sim::Receiver;
using tolvarin::sim::SimulatorOptions;

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_snapshot = 0;

void OnStop(int) {
  g_stop = 1;
}
void OnSnapshot(int) {
  g_snapshot = 1;
}

const char* const kUsage =
    "usage: tolvarin-receiver-sim [options]\n"
    "  --link PATH            symbolic link to the pseudo-terminal\n"
    "  --image FILE           flash contents (up to 2 MB; the rest reads $FF)\n"
    "  --eeprom FILE          EEPROM contents (up to 2048 bytes; the rest reads $FF)\n"
    "  --id-line TEXT         reply to the access code (default \"DSX6072 V1.23\")\n"
    "  --id-more TEXT         a further identification line, after a pause of 3 characters\n"
    "  --fw-id TEXT           put \"BEGINNING_ID\" TEXT NUL into the flash\n"
    "  --fw-id-offset N       0-based flash offset for --fw-id (default 1540476)\n"
    "  --erase-ms N           time a sector erase takes (default 50)\n"
    "  --pace                 every character costs 10 bit times at the line speed\n"
    "  --check-speed          ignore input while the client's speed differs (on with --pace)\n"
    "  --silent-after N       answer nothing after N command lines\n"
    "  --corrupt-reply N      change one character of the reply to line N (repeatable)\n"
    "  --short-reply N        send only the first half of the reply to line N (repeatable)\n"
    "  --stuck-word ADDR      a word that does not program (repeatable)\n"
    "  --stuck-sector ADDR    the sector holding ADDR does not erase (repeatable)\n"
    "  --fail-autoselect N    the N-th program set-up does not reach the chip and its\n"
    "                         acknowledgement comes back damaged (repeatable)\n"
    "  --no-access            no answer to the access code\n"
    "  --stats FILE           statistics on exit and on SIGUSR1\n"
    "  --dump-flash FILE      final flash image on exit\n"
    "  --dump-eeprom FILE     final EEPROM image on exit\n"
    "  --verbose              log every line and reply on stderr\n";

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "tolvarin-receiver-sim: " << message << "\n";
  std::exit(2);
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void WriteAll(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) {
      std::cerr << "tolvarin-receiver-sim: cannot write " << path << "\n";
      return;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0)
    std::cerr << "tolvarin-receiver-sim: cannot write " << path << "\n";
}

long SpeedOf(speed_t code) {
  switch (code) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    default:
      return 0;
  }
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c < 0x20 || c > 0x7E) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

SimulatorOptions ParseArgs(int argc, char** argv) {
  SimulatorOptions c;
  std::string error;
  switch (ParseSimulatorOptions(std::vector<std::string>(argv + 1, argv + argc), c, error)) {
    case OptionsResult::Ok:
      break;
    case OptionsResult::Help:
      std::cout << kUsage;
      std::exit(0);
    case OptionsResult::Unknown:
      std::cerr << kUsage;
      Fail(error);
    case OptionsResult::Bad:
      Fail(error);
  }
  return c;
}

int64_t g_snapshots = 0;

void WriteStats(const SimulatorOptions& c, const Receiver& r) {
  if (c.statsFile.empty()) return;
  std::ostringstream s;
  for (const auto& [key, value] : r.Stats()) s << key << "=" << value << "\n";
  s << "snapshot=" << ++g_snapshots << "\n";
  WriteAll(c.statsFile, s.str());
}

}  // namespace

int main(int argc, char** argv) {
  SimulatorOptions config = ParseArgs(argc, argv);
  Receiver receiver(config.receiver);
  if (std::string error; !LoadMemories(config, receiver, error)) Fail(error);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    Fail(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  const char* name = ::ptsname(master);
  if (!name) Fail("no pseudo-terminal name");
  const std::string slavePath = name;
  // Holding the client's end open ourselves keeps the pseudo-terminal alive while no client
  // has it open, so a client may close and reopen it any number of times.
  const int keeper = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keeper < 0) Fail("cannot open " + slavePath + ": " + std::strerror(errno));
  termios t{};
  ::tcgetattr(keeper, &t);
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(keeper, TCSANOW, &t);
  termios mt{};
  ::tcgetattr(master, &mt);
  ::cfmakeraw(&mt);
  ::tcsetattr(master, TCSANOW, &mt);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  if (!config.link.empty()) {
    struct stat st {};
    if (::lstat(config.link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) Fail(config.link + " exists and is not a symbolic link");
      ::unlink(config.link.c_str());
    }
    if (::symlink(slavePath.c_str(), config.link.c_str()) != 0)
      Fail("cannot link " + config.link + ": " + std::strerror(errno));
  }

  sigset_t block, empty;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGUSR1);
  sigaddset(&block, SIGHUP);
  sigemptyset(&empty);
  ::sigprocmask(SIG_BLOCK, &block, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = OnSnapshot;
  ::sigaction(SIGUSR1, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Paced characters fall due every few tens of microseconds at the higher speeds; the
  // default timer slack would add about 50 us to each of them.
  ::prctl(PR_SET_TIMERSLACK, 1UL);

  std::cout << "PTY " << slavePath << std::endl;

  // A character costs 10 bit times (start, 7 data, parity, stop).
  auto charTime = [](long speed) {
    return std::chrono::nanoseconds(10'000'000'000LL / (speed > 0 ? speed : 9600));
  };
  struct PendingLine {
    std::string text;
    Clock::time_point due;
  };
  struct PendingChar {
    char c;
    Clock::time_point due;
  };
  std::deque<PendingLine> lines;
  std::deque<PendingChar> tx;
  std::string rx;
  bool overlong = false;
  Clock::time_point rxFree{}, txFree{};
  constexpr size_t kMaxLine = 1024;

  while (!g_stop) {
    const auto now = Clock::now();
    // Lines whose last character has arrived are answered in order.
    while (!lines.empty() && lines.front().due <= now) {
      const std::string line = std::move(lines.front().text);
      lines.pop_front();
      const long speedBefore = receiver.speed();
      const std::string reply = receiver.HandleLine(line, now);
      if (config.verbose)
        std::cerr << "< " << Printable(line) << (reply.empty() ? "" : "\n> " + Printable(reply))
                  << std::endl;
      auto at = std::max(now, txFree);
      for (char c : reply) {
        if (config.pace) at += charTime(speedBefore);
        tx.push_back({c, at});
      }
      if (!config.idMore.empty() && line == "NORQUAL" && !reply.empty()) {
        at += 3 * charTime(speedBefore);
        for (char c : config.idMore + "\r") {
          if (config.pace) at += charTime(speedBefore);
          tx.push_back({c, at});
        }
      }
      txFree = at;
    }
    // Send what is due, a bounded chunk at a time: a client that does not read leaves a long
    // queue here, and each attempt must not cost the whole queue.
    bool refused = false;
    while (!refused && !tx.empty() && tx.front().due <= now) {
      std::string out;
      for (size_t i = 0; i < tx.size() && i < 1024 && tx[i].due <= now; ++i) out += tx[i].c;
      const ssize_t n = ::write(master, out.data(), out.size());
      if (n > 0) {
        tx.erase(tx.begin(), tx.begin() + n);
        receiver.CountBytes(0, n);
      }
      refused = n != static_cast<ssize_t>(out.size());
    }
    if (g_snapshot) {
      g_snapshot = 0;
      receiver.Settle(Clock::now());
      WriteStats(config, receiver);
    }

    // Sleep until input arrives, a character or line falls due, or a signal comes. Characters
    // already due are waiting for room in the client's input queue (a client that does not
    // read): try again a little later. The master reports itself writable while its queue
    // still refuses the write, so waiting for POLLOUT would turn into a tight loop.
    Clock::time_point wake = Clock::time_point::max();
    if (!lines.empty()) wake = std::min(wake, lines.front().due);
    if (!tx.empty())
      wake =
          std::min(wake, refused ? Clock::now() + std::chrono::milliseconds(10) : tx.front().due);
    pollfd pfd{master, POLLIN, 0};
    timespec ts{};
    timespec* timeout = nullptr;
    if (wake != Clock::time_point::max()) {
      const auto left = std::max(wake - Clock::now(), Clock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = ns / 1'000'000'000;
      ts.tv_nsec = ns % 1'000'000'000;
      timeout = &ts;
    }
    const int r = ::ppoll(&pfd, 1, timeout, &empty);
    if (r <= 0 || !(pfd.revents & POLLIN)) continue;

    char buf[4096];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) continue;
    const auto arrived = Clock::now();
    receiver.CountBytes(n, 0);
    if (config.checkSpeed) {
      // Characters sent at another speed than the receiver listens at arrive as garbage.
      termios client{};
      if (::tcgetattr(master, &client) == 0 && SpeedOf(cfgetospeed(&client)) != receiver.speed()) {
        receiver.CountGarbled(n);
        rx.clear();  // the line in progress is lost with them
        continue;
      }
    }
    // Each character has arrived one character time after the one before it; a line is due
    // when its own CR has arrived.
    Clock::time_point done = config.pace ? std::max(arrived, rxFree) : arrived;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (config.pace) done += charTime(receiver.speed());
      if (c == '\r') {
        if (overlong) {
          lines.push_back({std::string(1, '\x01'), done});  // answered as an unknown line
        } else {
          lines.push_back({rx, done});
        }
        rx.clear();
        overlong = false;
      } else if (c == '\n') {
        // A terminal program may send CR LF; the line feed carries nothing.
      } else if (rx.size() < kMaxLine) {
        rx += c;
      } else {
        overlong = true;
      }
    }
    if (config.pace) rxFree = done;
  }

  receiver.Settle(Clock::now() + std::chrono::hours(1));
  WriteStats(config, receiver);
  if (!config.dumpFlash.empty()) WriteAll(config.dumpFlash, receiver.flash());
  if (!config.dumpEeprom.empty()) WriteAll(config.dumpEeprom, receiver.eeprom());
  if (!config.link.empty()) {
    char target[4096];
    const ssize_t len = ::readlink(config.link.c_str(), target, sizeof target - 1);
    if (len > 0 && std::string(target, static_cast<size_t>(len)) == slavePath)
      ::unlink(config.link.c_str());
  }
  ::close(keeper);
  ::close(master);
  return 0;
}
