// The serial port layer on POSIX termios.
//
// Step names and return values follow the layer's contract; the operating
// system underneath is termios. Steps without a termios counterpart (queue sizes, time-outs)
// are kept as steps so that their names still appear in the error record, and the layer itself
// enforces what they stand for: reads never take more than the 1024-byte buffer, and reads and
// writes are bounded by 1000 ms totals measured on the monotonic clock.
#include "serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/text_format.h"
#include "serial/line_settings.h"

namespace tolvarin::serial {
namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

constexpr int32_t kBufferSize = 1024;  // the read buffer and the driver queues
constexpr Millis kReadTotal{1000};
constexpr Millis kWriteTotal{1000};
constexpr Millis kWaitTotal{2000};
// How long before the last character of a paced reply is due the read starts watching again.
constexpr Millis kPacedMargin{3};
// Poll slices while a user interface wants its events let through; also the shortest gap
// between two calls of the event pump.
constexpr Millis kPumpInterval{5};

std::string SystemText(int code) {
  std::string text = std::strerror(code);
  if (text.size() > 255) text.resize(255);
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return Trim(text);
}

// Bytes waiting in the input queue, or -1 with errno set.
int Waiting(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return -1;
  return n;
}

// Raw mode: no CR/LF translation, no echo, no signals, no software flow control unless the
// settings text asked for it, parity checked on input, reads controlled by poll().
void MakeRaw(termios& t) {
  const bool xon = (t.c_iflag & IXON) != 0;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
  if (xon) t.c_iflag |= IXON | IXOFF;
  if (t.c_cflag & PARENB) {
    t.c_iflag |= INPCK;
  } else {
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

bool SameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  if (major >= 136 && major <= 143) return true;  // Unix98 pseudo-terminal slaves
  // Past their first 2048, and in a container's own pseudo-terminal file system, the slaves
  // have other numbers; their names still say what they are.
  char name[64];
  return ::ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0;
}

// Asks a USB-serial or UART driver to pass received bytes on at once instead of holding them
// for its latency timer; drivers without the request (pseudo-terminals) are left as they are.
void RequestLowLatency(int fd) {
  serial_struct ss{};
  if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return;
  if (ss.flags & ASYNC_LOW_LATENCY) return;
  ss.flags |= ASYNC_LOW_LATENCY;
  (void)::ioctl(fd, TIOCSSERIAL, &ss);
}

int DataBits(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

char ParityLetter(tcflag_t cflag) {
  if (!(cflag & PARENB)) return 'N';
  if (cflag & CMSPAR) return (cflag & PARODD) ? 'M' : 'S';
  return (cflag & PARODD) ? 'O' : 'E';
}

// The first line setting asked for that the device did not keep, as the error detail; empty
// when every one stuck.
std::string FieldNotKept(const termios& asked, const termios& back) {
  // An input speed of 0 reads back as "the same as the output speed".
  const speed_t backIn = cfgetispeed(&back) == B0 ? cfgetospeed(&back) : cfgetispeed(&back);
  if (cfgetospeed(&back) != cfgetospeed(&asked) || backIn != cfgetispeed(&asked))
    return "speed " + std::to_string(SpeedBaud(cfgetospeed(&asked))) + " not accepted";
  if ((back.c_cflag & CSIZE) != (asked.c_cflag & CSIZE))
    return "data bits " + std::to_string(DataBits(asked.c_cflag)) + " not accepted";
  constexpr tcflag_t kParity = PARENB | PARODD | CMSPAR;
  if ((back.c_cflag & kParity) != (asked.c_cflag & kParity))
    return std::string("parity ") + ParityLetter(asked.c_cflag) + " not accepted";
  if ((back.c_cflag & CSTOPB) != (asked.c_cflag & CSTOPB))
    return std::string("stop bits ") + ((asked.c_cflag & CSTOPB) ? "2" : "1") + " not accepted";
  return {};
}

}  // namespace

std::string DevicePathFor(const std::string& deviceName, const std::string& comDevice) {
  if (deviceName.size() > 3 && deviceName.compare(0, 3, "COM") == 0) {
    long n = 0;
    if (ParseLong(deviceName.substr(3), n) && n >= 1) {
      if (!comDevice.empty()) return comDevice + std::to_string(n);
      return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  return deviceName;
}

CommPort::CommPort(EventPump pump, std::string comDevice)
    : pump_(std::move(pump)), comDevice_(std::move(comDevice)) {}

CommPort::~CommPort() {
  Close();
}

// Lets the user interface's pending events through, at most once per interval: a transfer
// loop of tens of thousands of exchanges must not spend its time in the event loop.
void CommPort::Pump() {
  if (!pump_) return;
  const auto now = Clock::now();
  if (now - lastPump_ < kPumpInterval) return;
  lastPump_ = now;
  pump_();
}

void CommPort::SleepThroughPacedRest(Clock::duration since, int32_t arrived, int32_t rest,
                                     Clock::time_point deadline) {
  // Ten bits a character (start, seven data, parity, stop); a device that delivers faster
  // than that (a USB CDC adapter, a virtual port) is never slowed down.
  const double charSeconds = 10.0 / static_cast<double>(lineBaud_);
  const double seconds = std::chrono::duration<double>(since).count();
  if (arrived > seconds / charSeconds * 1.5 + 2) return;
  // A little before the last character is due: the last stretch is read as it comes.
  auto until = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(
                   std::chrono::duration<double>(rest * charSeconds)) -
               kPacedMargin;
  if (until > deadline) until = deadline;
  while (Clock::now() < until) {
    const auto left = std::chrono::duration_cast<Millis>(until - Clock::now());
    std::this_thread::sleep_for(std::min(std::max(left, Millis(1)), kPumpInterval));
    Pump();
  }
}

// A poll slice: what is left of the wait, cut to the pump interval while events are let
// through.
Millis CommPort::Slice(Millis left) const {
  return pump_ ? std::min(left, kPumpInterval) : left;
}

void CommPort::Record(int32_t code, const std::string& source, const std::string& message) {
  error_.code = code;
  error_.source = source;
  error_.message = message;
  ++errorCount_;
}

void CommPort::RecordSystem(int code, const std::string& source, const std::string& detail) {
  std::string message = SystemText(code);
  if (!detail.empty()) message += ": " + detail;
  Record(code, source, message);
}

// The line error flags in the classic bit layout (overrun 2, parity 4, frame 8, break 16),
// from the driver's error counters where it keeps them; reading them clears them.
uint32_t CommPort::TakeErrorFlags() {
  serial_icounter_struct ic{};
  if (handle_ < 0 || ::ioctl(handle_, TIOCGICOUNT, &ic) != 0) return 0;
  uint32_t flags = 0;
  if (ic.buf_overrun != counters_.bufOverrun) flags |= 0x1;
  if (ic.overrun != counters_.overrun) flags |= 0x2;
  if (ic.parity != counters_.parity) flags |= 0x4;
  if (ic.frame != counters_.frame) flags |= 0x8;
  if (ic.brk != counters_.brk) flags |= 0x10;
  counters_ = {ic.frame, ic.overrun, ic.parity, ic.brk, ic.buf_overrun};
  return flags;
}

void CommPort::RecordTransfer(int code, const std::string& source) {
  const uint32_t flags = TakeErrorFlags();
  RecordSystem(code, source);
  error_.message += "  COMM Error Flags = " + HexPad(flags, 1);
}

// Steps 7 to 9 of an open, shared with Set.
int32_t CommPort::ApplySettings(const std::string& settings, const std::string& op) {
  pending_.clear();  // a speed change purges what was queued
  termios t{};
  if (::tcgetattr(handle_, &t) != 0) {
    const int e = errno;
    RecordSystem(e, op + " (GetCommState)");
    return e;
  }
  const termios before = t;
  // A device comes with the system's defaults, which on this system include software flow
  // control: that would swallow the bytes $11 and $13 and could send a stop character into
  // a command. The link starts without it; only the settings text turns it on.
  if (op == "CommOpen") t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);

  ModemRequest modem;
  std::string bad;
  if (!BuildLineSettings(settings, t, modem, bad)) {
    RecordSystem(EINVAL, op + " (BuildCommDCB)", "\"" + bad + "\"");
    return EINVAL;
  }
  MakeRaw(t);

  const bool pseudoTerminal = pseudoTerminal_ && !seam_.treatAsRealDevice;
  const bool speedChange = cfgetospeed(&before) != cfgetospeed(&t);
  // Let what is already queued leave at the old speed before the line changes.
  const int action = speedChange ? TCSADRAIN : TCSANOW;
  if (::tcsetattr(handle_, action, &t) != 0) {
    int e = errno;
    // A pseudo-terminal cannot do 7 bits with parity and refuses the whole request when
    // nothing else changes; it carries no real line, so its own size and parity are kept and
    // the rest applied. A real line that refuses is a failure: the receiver would not
    // understand a word sent in the wrong frame.
    termios current{};
    if (e == EINVAL && pseudoTerminal && ::tcgetattr(handle_, &current) == 0) {
      constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR;
      t.c_cflag = (t.c_cflag & ~kFrame) | (current.c_cflag & kFrame);
      if (!(t.c_cflag & PARENB)) t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
      e = SameLine(t, current) || ::tcsetattr(handle_, action, &t) == 0 ? 0 : errno;
    }
    if (e != 0) {
      RecordSystem(e, op + " (SetCommState)");
      return e;
    }
  }
  // Bytes that arrived around the change were sampled at the wrong speed.
  if (speedChange) ::tcflush(handle_, TCIFLUSH);

  if (modem.dtr || modem.rts) {
    int set = 0, clear = 0;
    if (modem.dtr) (*modem.dtr ? set : clear) |= TIOCM_DTR;
    if (modem.rts) (*modem.rts ? set : clear) |= TIOCM_RTS;
    if (set) (void)::ioctl(handle_, TIOCMBIS, &set);  // not every device has modem lines
    if (clear) (void)::ioctl(handle_, TIOCMBIC, &clear);
  }

  // A driver may take a request and quietly keep fields it cannot do; on a real line every
  // field asked for must have stuck. A pseudo-terminal
  // turns 7 bits with parity into 8 bits without and has no line of its own to check.
  termios back{};
  if (::tcgetattr(handle_, &back) == 0) {
    if (seam_.alterReadback) seam_.alterReadback(back);
    if (!pseudoTerminal) {
      const std::string notKept = FieldNotKept(t, back);
      if (!notKept.empty()) {
        RecordSystem(EINVAL, op + " (SetCommState)", notKept);
        return EINVAL;
      }
    }
  }
  lineBaud_ = SpeedBaud(cfgetospeed(&t));
  return 0;
}

int32_t CommPort::Open(const std::string& deviceName, const std::string& settings) {
  if (open_) {
    Record(-1, "CommOpen", "Port in use.");
    return -1;
  }
  const std::string path = serial::DevicePathFor(deviceName, comDevice_);
  // Non-blocking so that a modem line without carrier cannot hold the open; the waits below
  // are done with poll().
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    RecordSystem(e, "CommOpen (CreateFile)");
    return e;
  }
  // Without sharing: a second open of the device fails while we hold it. The lock holds
  // against every program that locks the device, also one running as root, and goes with the
  // descriptor when the process ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    RecordSystem(EBUSY, "CommOpen (CreateFile)");
    return EBUSY;
  }
  // The terminal's exclusive mode also keeps out programs that do not lock. A pseudo-terminal
  // whose other end stays open (a simulated receiver) would keep that mode after a client that
  // ended without closing, and refuse every later client, so it is used on real devices only.
  const bool pseudoTerminal = IsPseudoTerminal(fd);
  if (!pseudoTerminal && ::ioctl(fd, TIOCEXCL) != 0) {
    const int e = errno;
    ::close(fd);
    RecordSystem(e, "CommOpen (CreateFile)");
    return e;
  }
  handle_ = fd;
  open_ = true;
  pseudoTerminal_ = pseudoTerminal;
  foundValid_ = ::tcgetattr(fd, &found_) == 0;
  RequestLowLatency(fd);
  TakeErrorFlags();

  // Queue sizes: the driver's own queues are at least 1024 bytes; the layer never takes more
  // than its 1024-byte buffer from them. Kept as a step for its place in the sequence.

  if (::tcflush(fd, TCIOFLUSH) != 0) {
    const int e = errno;
    RecordSystem(e, "CommOpen (PurgeComm)");
    return e;
  }
  // Time-outs: 1000 ms read and write totals, no interval time-out; enforced by the layer.
  return ApplySettings(settings, "CommOpen");
}

int32_t CommPort::Set(const std::string& settings) {
  return ApplySettings(settings, "CommSet");
}

int32_t CommPort::Close() {
  pending_.clear();
  if (!open_) return 0;
  const int fd = handle_;
  // Release the exclusive claim explicitly so the next open (ours or another program's)
  // is not refused if the device outlives this descriptor.
  if (!pseudoTerminal_) (void)::ioctl(fd, TIOCNXCL);
  // Leave the line as it was found (the next program expects its own settings, the driver
  // keeps ours otherwise); what is still queued has been waited for by the exchanges.
  if (foundValid_) (void)::tcsetattr(fd, TCSANOW, &found_);
  foundValid_ = false;
  // The descriptor is gone after close() even when it reports an error, so the port is
  // closed either way; keeping a stale number could later close an unrelated descriptor.
  handle_ = -1;
  open_ = false;
  if (::close(fd) != 0) {
    const int e = errno;
    RecordSystem(e, "CommClose (CloseHandle)");
    return e;
  }
  return 0;
}

int32_t CommPort::Flush() {
  pending_.clear();
  if (::tcflush(handle_, TCIOFLUSH) != 0) {
    const int e = errno;
    RecordSystem(e, "CommFlush (PurgeComm)");
    return e;
  }
  return 0;
}

int32_t CommPort::WaitforData() {
  if (handle_ < 0) {
    RecordSystem(EBADF, "WaitforData (ClearCommError)");
    return -1;
  }
  const auto deadline = Clock::now() + kWaitTotal;
  bool polled = !pending_.empty();  // what was taken earlier is waiting already
  for (;;) {
    // Sleep until input arrives (at once when some is already waiting), then take what is
    // there: the count is what was taken.
    const auto now = Clock::now();
    pollfd pfd{handle_, POLLIN, 0};
    int r = 0;
    if (!polled) {
      const auto slice = Slice(
          now >= deadline ? Millis(0)
                          : std::chrono::duration_cast<Millis>(deadline - now) + Millis(1));
      r = ::poll(&pfd, 1, static_cast<int>(slice.count()));
      if (r < 0 && errno != EINTR) {
        RecordSystem(errno, "WaitforData (ClearCommError)");
        return -1;
      }
    }
    polled = false;
    if (r > 0 || !pending_.empty()) {
      char buffer[kBufferSize];
      const auto room = static_cast<size_t>(kBufferSize) - std::min<size_t>(pending_.size(), kBufferSize);
      const ssize_t n = room > 0 ? ::read(handle_, buffer, room) : 0;
      if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
          pending_.empty()) {
        RecordSystem(errno, "WaitforData (ClearCommError)");
        return -1;
      }
    }
    if (!pending_.empty()) return static_cast<int32_t>(pending_.size());
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // The other end has gone: the line will stay silent, so stop waiting now.
      RecordSystem((pfd.revents & POLLNVAL) ? EBADF : EIO, "WaitforData (ClearCommError)");
      return -1;
    }
    if (now >= deadline) return -1;
    Pump();
  }
}

int32_t CommPort::Read(std::string& data, int32_t length) {
  data.clear();
  Pump();
  // What WaitforData took is the count; only without it is the driver asked.
  const int waiting = !pending_.empty() ? static_cast<int>(pending_.size()) : Waiting(handle_);
  if (waiting < 0) {
    RecordSystem(errno, "CommRead (ClearCommError)");
    return -1;
  }
  if (waiting == 0) return 0;

  // Ask for the full reply length so that the read waits for the rest of it, but never
  // take more than the buffer holds: the rest stays queued for the next read.
  const int32_t want = std::min(std::max<int32_t>(waiting, length), kBufferSize);
  char buffer[kBufferSize];
  const auto taken = static_cast<int32_t>(std::min<size_t>(pending_.size(), static_cast<size_t>(want)));
  pending_.copy(buffer, static_cast<size_t>(taken));
  pending_.erase(0, static_cast<size_t>(taken));
  int32_t got = taken;
  const auto deadline = Clock::now() + kReadTotal;
  // Once the reply is seen arriving at the line's own pace, the rest is slept through instead
  // of waking for every character: a paced 256-byte read reply is over 500 characters.
  // What WaitforData took counts as the first batch.
  Clock::time_point firstBatch = Clock::now();
  int32_t firstCount = taken > 0 ? taken : -1;
  bool judged = false;
  while (got < want) {
    ssize_t n = ::read(handle_, buffer + got, static_cast<size_t>(want - got));
    if (n > 0) {
      got += static_cast<int32_t>(n);
      if (got < want && !judged && lineBaud_ > 0) {
        const auto now = Clock::now();
        if (firstCount < 0) {
          firstBatch = now;
          firstCount = got;
        } else {
          judged = true;
          SleepThroughPacedRest(now - firstBatch, got - firstCount, want - got, deadline);
        }
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // The other end has gone or the device failed. A reply cut off here is no reply: the
      // part that arrived is not passed on as if it were one.
      RecordTransfer(errno, "CommRead (ReadFile)");
      return -1;
    }
    // In raw mode a read with nothing waiting returns 0 at once; poll() does the waiting.
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto slice = Slice(std::chrono::duration_cast<Millis>(deadline - now) + Millis(1));
    pollfd pfd{handle_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(slice.count()));
    if (r < 0 && errno != EINTR) {
      RecordTransfer(errno, "CommRead (ReadFile)");
      return -1;
    }
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // A hang-up: take what is still queued, then fail instead of polling a dead line.
      n = ::read(handle_, buffer + got, static_cast<size_t>(want - got));
      if (n > 0) {
        got += static_cast<int32_t>(n);
        continue;
      }
      RecordTransfer((pfd.revents & POLLNVAL) ? EBADF : EIO, "CommRead (ReadFile)");
      return -1;
    }
    Pump();
  }
  data.assign(buffer, static_cast<size_t>(got));
  return got;
}

int32_t CommPort::Write(const std::string& data) {
  size_t done = 0;
  const auto deadline = Clock::now() + kWriteTotal;
  while (done < data.size()) {
    const ssize_t n = ::write(handle_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      RecordTransfer(errno, "CommWrite (WriteFile)");
      Pump();
      return -1;
    }
    // The output queue is full: wait for room within the write time-out; what has not gone
    // by then is not sent, and the count says so.
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto slice = Slice(std::chrono::duration_cast<Millis>(deadline - now) + Millis(1));
    pollfd pfd{handle_, POLLOUT, 0};
    const int r = ::poll(&pfd, 1, static_cast<int>(slice.count()));
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
      RecordTransfer((pfd.revents & POLLNVAL) ? EBADF : EIO, "CommWrite (WriteFile)");
      Pump();
      return -1;
    }
    Pump();
  }
  Pump();
  return static_cast<int32_t>(done);
}

int32_t CommPort::ErrorText(std::string& text) const {
  text = "Error (" + std::to_string(error_.code) + "): " + error_.source + " - " + error_.message;
  return error_.code;
}

}  // namespace tolvarin::serial
