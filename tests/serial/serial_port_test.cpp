// The serial port layer against real pseudo-terminals: the test holds the master side and
// plays the far end of the line.
#include "serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "support/scripted_ui.h"
#include "test_support.h"

namespace tolvarin::serial {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kLine = "baud=9600 parity=E data=7 stop=1";

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    path_ = ::ptsname(master_);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
  ~Pty() { CloseMaster(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  void Send(const std::string& s) const {
    ASSERT_EQ(::write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // What the layer wrote, collected until nothing more comes for a moment.
  std::string Receive(std::chrono::milliseconds quiet = 100ms) const {
    std::string out;
    pollfd pfd{master_, POLLIN, 0};
    while (::poll(&pfd, 1, static_cast<int>(quiet.count())) > 0 && (pfd.revents & POLLIN)) {
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(master_, &t);  // the master reports the client's side
    return t;
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

class SerialPortTest : public ::testing::Test {
 protected:
  std::string ErrorText(int i) {
    std::string text;
    ports[i].ErrorText(text);
    return text;
  }
  Pty pty;
  CommPort ports[5];  // 1 to 4 in use, so that several can be open at once
};

TEST_F(SerialPortTest, OpenAppliesTheLineSettingsInRawMode) {
  ASSERT_EQ(ports[1].Open(pty.path(), "baud=38400 parity=E data=7 stop=1"), 0) << ErrorText(1);
  termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_cflag & CSTOPB);

  // Only the named fields change; the stop bits stay as the open set them.
  ASSERT_EQ(ports[1].Set("baud=115200"), 0) << ErrorText(1);
  t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  ASSERT_EQ(ports[1].Set("stop=2"), 0) << ErrorText(1);
  t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  // The short form, and key words in any case.
  ASSERT_EQ(ports[1].Set("9600,n,8,1"), 0) << ErrorText(1);
  EXPECT_EQ(cfgetospeed(&(t = pty.Settings())), static_cast<speed_t>(B9600));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  ASSERT_EQ(ports[1].Set("BAUD=57600 Parity=o"), 0) << ErrorText(1);
  EXPECT_EQ(cfgetospeed(&(t = pty.Settings())), static_cast<speed_t>(B57600));
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
  // The system's defaults for a fresh device include software flow control, which would
  // swallow $11 and $13.
  termios t = pty.Settings();
  t.c_iflag |= IXON | IXOFF;
  ASSERT_EQ(::tcsetattr(pty.master(), TCSANOW, &t), 0);
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0) << ErrorText(1);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ASSERT_EQ(ports[1].Write(all), 256);
  EXPECT_EQ(pty.Receive(), all);
  pty.Send(all);
  ASSERT_GT(ports[1].WaitforData(), 0);
  std::string data;
  EXPECT_EQ(ports[1].Read(data, 256), 256);
  EXPECT_EQ(data, all);
}

TEST_F(SerialPortTest, AnOpenPortIsInUseAndStaysUsable) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  Pty other;
  EXPECT_EQ(ports[1].Open(other.path(), kLine), -1);
  EXPECT_EQ(ports[1].error().code, -1);
  EXPECT_EQ(ports[1].error().source, "CommOpen");
  EXPECT_EQ(ports[1].error().message, "Port in use.");
  std::string text;
  EXPECT_EQ(ports[1].ErrorText(text), -1);
  EXPECT_EQ(text, "Error (-1): CommOpen - Port in use.");
  // Nothing was touched: the first device is still the one in use.
  EXPECT_EQ(ports[1].Write("09E\r"), 4);
  EXPECT_EQ(pty.Receive(), "09E\r");
  EXPECT_EQ(other.Receive(10ms), "");
}

TEST_F(SerialPortTest, AnOpenDeviceIsNotShared) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  EXPECT_EQ(ports[2].Open(pty.path(), kLine), EBUSY);
  EXPECT_EQ(ports[2].error().source, "CommOpen (CreateFile)");
  EXPECT_EQ(ports[2].error().message, std::strerror(EBUSY));
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);  // nor is it to another program
  ::close(other);
  EXPECT_EQ(ports[2].Close(), 0);  // the refused port was left closed
  ASSERT_EQ(ports[1].Close(), 0);
  ASSERT_EQ(ports[2].Open(pty.path(), kLine), 0) << ErrorText(2);
  ASSERT_EQ(ports[2].Close(), 0);

  // A client that ends without closing must not lock out the next one while the far end
  // keeps the pseudo-terminal alive (as the receiver simulator does).
  const int keeper = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keeper, 0);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(ports[3].Open(pty.path(), kLine) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int exclusive = -1;
  ASSERT_EQ(::ioctl(keeper, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(ports[3].Open(pty.path(), kLine), 0) << ErrorText(3);
  ::close(keeper);
}

TEST_F(SerialPortTest, MissingDeviceGivesTheSystemErrorAndLeavesThePortClosed) {
  EXPECT_EQ(ports[2].Open("/dev/tolvarin-no-such-device", kLine), ENOENT);
  EXPECT_EQ(ports[2].error().source, "CommOpen (CreateFile)");
  EXPECT_EQ(ports[2].error().message, std::strerror(ENOENT));
  EXPECT_EQ(ErrorText(2), "Error (" + std::to_string(ENOENT) + "): CommOpen (CreateFile) - " +
                              std::strerror(ENOENT));
  EXPECT_EQ(ports[2].Open(pty.path(), kLine), 0) << ErrorText(2);
}

TEST_F(SerialPortTest, SettingsTheLayerCannotApplyAreRefusedClearly) {
  struct Case {
    const char* settings;
    const char* item;
  };
  const Case cases[] = {{"baud=12345 parity=E data=7 stop=1", "baud=12345"},
                        {"baud=9600 parity=X", "parity=X"},
                        {"baud=9600 data=9", "data=9"},
                        {"baud=9600 stop=1.5", "stop=1.5"},
                        {"speed=9600", "speed=9600"},
                        {"9600", "9600"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(ports[1].Open(pty.path(), c.settings), EINVAL);
    EXPECT_EQ(ports[1].error().source, "CommOpen (BuildCommDCB)");
    EXPECT_EQ(ports[1].error().message,
              std::string(std::strerror(EINVAL)) + ": \"" + c.item + "\"");
    // The device was opened, so the port stays in use until it is closed.
    EXPECT_EQ(ports[1].Open(pty.path(), kLine), -1);
    EXPECT_EQ(ports[1].Close(), 0);
  }
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  EXPECT_EQ(ports[1].Set("baud=7"), EINVAL);
  EXPECT_EQ(ports[1].error().source, "CommSet (BuildCommDCB)");
  termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));  // unchanged
}

TEST_F(SerialPortTest, ANonTerminalIsRefusedAtOpen) {
  testing::TempDir dir;
  testing::WriteFile(dir.file("plain"), "x");
  const int32_t code = ports[3].Open(dir.file("plain"), kLine);
  EXPECT_EQ(code, ENOTTY);
  EXPECT_EQ(ports[3].error().source, "CommOpen (CreateFile)");
}

TEST_F(SerialPortTest, ClosingAPortNeverOpenedOrClosedAlreadySucceeds) {
  EXPECT_EQ(ports[3].Close(), 0);  // never opened
  ASSERT_EQ(ports[3].Open(pty.path(), kLine), 0);
  EXPECT_EQ(ports[3].Close(), 0);
  EXPECT_EQ(ports[3].Close(), 0);
  EXPECT_EQ(ports[3].Open(pty.path(), kLine), 0);  // free again
}

TEST_F(SerialPortTest, OperationsOnAClosedPortFailWithoutWaiting) {
  const auto start = Clock::now();
  EXPECT_EQ(ports[4].WaitforData(), -1);
  EXPECT_EQ(ports[4].error().source, "WaitforData (ClearCommError)");
  EXPECT_EQ(ports[4].error().code, EBADF);
  std::string data;
  EXPECT_EQ(ports[4].Read(data, 4), -1);
  EXPECT_EQ(ports[4].error().source, "CommRead (ClearCommError)");
  EXPECT_EQ(ports[4].error().message, std::strerror(EBADF));  // the flags belong to transfers only
  EXPECT_EQ(ports[4].Write("09E\r"), -1);
  EXPECT_EQ(ports[4].error().source, "CommWrite (WriteFile)");
  EXPECT_EQ(ports[4].error().message, std::string(std::strerror(EBADF)) + "  COMM Error Flags = 0");
  EXPECT_EQ(ports[4].Flush(), EBADF);
  EXPECT_EQ(ports[4].error().source, "CommFlush (PurgeComm)");
  EXPECT_EQ(ports[4].Set(kLine), EBADF);
  EXPECT_EQ(ports[4].error().source, "CommSet (GetCommState)");
  EXPECT_LT(Seconds(Clock::now() - start), 0.5);
}

TEST_F(SerialPortTest, ReadWithNothingWaitingReturnsAtOnce) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  std::string data = "old";
  const auto start = Clock::now();
  EXPECT_EQ(ports[1].Read(data, 64), 0);
  EXPECT_EQ(data, "");
  EXPECT_LT(Seconds(Clock::now() - start), 0.05);
}

TEST_F(SerialPortTest, ReadWaitsForTheRestOfTheReply) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  pty.Send("0123456789");
  std::thread late([&] {
    std::this_thread::sleep_for(200ms);
    pty.Send(std::string(54, 'x'));
  });
  ASSERT_EQ(ports[1].WaitforData(), 10);
  std::string data;
  const auto start = Clock::now();
  const int32_t n = ports[1].Read(data, 64);
  const double took = Seconds(Clock::now() - start);
  late.join();
  EXPECT_EQ(n, 64);
  EXPECT_EQ(data, "0123456789" + std::string(54, 'x'));
  EXPECT_GT(took, 0.15);
  EXPECT_LT(took, 0.6);  // returns when the reply is complete, not at the time-out

  // When the rest never comes, the read gives what arrived after the one-second total.
  pty.Send("0123456789");
  ASSERT_EQ(ports[1].WaitforData(), 10);
  const auto again = Clock::now();
  EXPECT_EQ(ports[1].Read(data, 64), 10);
  EXPECT_EQ(data, "0123456789");
  EXPECT_NEAR(Seconds(Clock::now() - again), 1.0, 0.25);
}

TEST_F(SerialPortTest, ReadsNeverTakeMoreThanTheBufferAndKeepTheRestQueued) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  std::string sent;
  for (int i = 0; i < 1500; ++i) sent += static_cast<char>('A' + i % 26);
  pty.Send(sent);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(ports[1].WaitforData(), 1024);  // what the 1024-byte driver queue would hold
  std::string a, b;
  EXPECT_EQ(ports[1].Read(a, 4), 1024);  // everything waiting, up to the buffer
  EXPECT_EQ(ports[1].WaitforData(), 476);
  EXPECT_EQ(ports[1].Read(b, 4096), 476);
  EXPECT_EQ(a + b, sent);
}

TEST_F(SerialPortTest, AWriteTheLineCannotTakeEndsAfterOneSecondWithTheCountSent) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  std::string data;
  for (int i = 0; i < (1 << 20); ++i) data += static_cast<char>('A' + i % 26);
  const auto start = Clock::now();
  const int32_t n = ports[1].Write(data);  // the far end does not read
  EXPECT_NEAR(Seconds(Clock::now() - start), 1.0, 0.25);
  ASSERT_GT(n, 0);
  ASSERT_LT(n, static_cast<int32_t>(data.size()));
  EXPECT_EQ(pty.Receive(), data.substr(0, static_cast<size_t>(n)));  // nothing beyond the count
}

TEST_F(SerialPortTest, WaitOnASilentLineTimesOutAfterTwoSecondsWithoutBurningTheProcessor) {
  ScriptedUi ui;
  ports[1].setEventPump([&ui] { ui.letPendingEventsThrough(); });
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  EXPECT_EQ(ports[1].WaitforData(), -1);
  const double wall = Seconds(Clock::now() - start);
  ::getrusage(RUSAGE_SELF, &after);
  auto cpu = [](const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  EXPECT_GE(wall, 2.0);
  EXPECT_LT(wall, 2.5);
  EXPECT_LT(cpu(after) - cpu(before), 0.3 * wall);
  // Events are let through while waiting, but not more than every few milliseconds.
  EXPECT_GT(ui.pendingEventCalls(), 20);
  EXPECT_LT(ui.pendingEventCalls(), 1000);
}

TEST_F(SerialPortTest, WaitReturnsTheWaitingCountAsSoonAsDataArrives) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  std::thread late([&] {
    std::this_thread::sleep_for(100ms);
    pty.Send("09\r");
  });
  const auto start = Clock::now();
  EXPECT_EQ(ports[1].WaitforData(), 3);
  EXPECT_LT(Seconds(Clock::now() - start), 0.5);
  late.join();
}

TEST_F(SerialPortTest, AHangUpEndsTheWaitAsAFailure) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  pty.CloseMaster();
  const auto start = Clock::now();
  EXPECT_EQ(ports[1].WaitforData(), -1);
  EXPECT_LT(Seconds(Clock::now() - start), 0.5);
  EXPECT_EQ(ports[1].error().source, "WaitforData (ClearCommError)");
  EXPECT_EQ(ports[1].error().code, EIO);
  EXPECT_EQ(ports[1].Write("09E\r"), -1);
  EXPECT_EQ(ports[1].error().source, "CommWrite (WriteFile)");
  EXPECT_EQ(ports[1].error().message, std::string(std::strerror(EIO)) + "  COMM Error Flags = 0");
  EXPECT_EQ(ports[1].Close(), 0);

  // A hang-up in the middle of a reply fails the read at once; the fragment is no reply.
  Pty second;
  ASSERT_EQ(ports[1].Open(second.path(), kLine), 0);
  second.Send("02");
  ASSERT_EQ(ports[1].WaitforData(), 2);
  std::thread hangUp([&] {
    std::this_thread::sleep_for(100ms);
    second.CloseMaster();
  });
  std::string data = "old";
  const auto read = Clock::now();
  EXPECT_EQ(ports[1].Read(data, 4), -1);
  EXPECT_LT(Seconds(Clock::now() - read), 0.5);
  hangUp.join();
  EXPECT_EQ(data, "");
  EXPECT_EQ(ports[1].error().source, "CommRead (ReadFile)");
  EXPECT_EQ(ports[1].error().message, std::string(std::strerror(EIO)) + "  COMM Error Flags = 0");
}

TEST_F(SerialPortTest, ASpeedChangeDiscardsInputThatArrivedAtTheOldSpeed) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  pty.Send("abc");
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(ports[1].Set(kLine), 0);  // same speed: nothing is lost
  EXPECT_EQ(ports[1].WaitforData(), 3);
  ASSERT_EQ(ports[1].Set("baud=115200 parity=E data=7 stop=1"), 0);
  std::string data;
  EXPECT_EQ(ports[1].Read(data, 3), 0);
}

TEST_F(SerialPortTest, FlushDiscardsBothQueues) {
  ASSERT_EQ(ports[1].Open(pty.path(), kLine), 0);
  pty.Send("stale");
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ports[1].Flush(), 0);
  std::string data;
  EXPECT_EQ(ports[1].Read(data, 5), 0);
}

TEST_F(SerialPortTest, ComNamesMapToDevices) {
  struct Case {
    const char* comDevice;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"", "COM1", "/dev/ttyS0"},
      {"", "COM4", "/dev/ttyS3"},
      {"", "COM12", "/dev/ttyS11"},
      {"/dev/ttyUSB", "COM1", "/dev/ttyUSB1"},
      {"/tmp/rx", "COM7", "/tmp/rx7"},
      {"", "/dev/pts/3", "/dev/pts/3"},
      {"/dev/ttyUSB", "/dev/ttyACM0", "/dev/ttyACM0"},
      {"", "COM", "COM"},
      {"", "COMx", "COMx"},
      {"", "COM0", "COM0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DevicePathFor(c.name, c.comDevice), c.path) << c.comDevice << " " << c.name;
  }
}

TEST_F(SerialPortTest, ComNameReachesALinkedDevice) {
  testing::TempDir dir;
  ASSERT_EQ(::symlink(pty.path().c_str(), dir.file("rx2").c_str()), 0);
  ports[2].setComDevice(dir.file("rx"));
  ASSERT_EQ(ports[2].Open("COM2", kLine), 0) << ErrorText(2);
  EXPECT_EQ(ports[2].Write("NORQUAL\r"), 8);
  EXPECT_EQ(pty.Receive(), "NORQUAL\r");
}

// A port object of its own: its error record, event pump and "COM" prefix are its alone, and
// another port's record is left as it was.
TEST_F(SerialPortTest, APortObjectKeepsItsOwnErrorPumpAndComDevice) {
  testing::TempDir dir;
  ASSERT_EQ(::symlink(pty.path().c_str(), dir.file("rx3").c_str()), 0);
  int pumped = 0;
  CommPort port([&] { ++pumped; }, dir.file("rx"));
  CommPort other;
  ASSERT_EQ(ports[1].Open("/dev/tolvarin-no-such-device", kLine), ENOENT);
  const CommErrorRecord otherBefore = ports[1].error();

  ASSERT_EQ(port.Open("COM3", kLine), 0);  // the prefix reaches the linked device
  EXPECT_EQ(port.Write("NORQUAL\r"), 8);
  EXPECT_EQ(pty.Receive(), "NORQUAL\r");
  EXPECT_EQ(port.Open("COM3", kLine), -1);
  EXPECT_EQ(port.error().source, "CommOpen");
  EXPECT_EQ(other.Open("COM3", kLine), ENOENT);  // no prefix: /dev/ttyS2 is not there here
  EXPECT_EQ(other.error().source, "CommOpen (CreateFile)");
  std::string text;
  EXPECT_EQ(port.ErrorText(text), -1);
  EXPECT_EQ(text, "Error (-1): CommOpen - Port in use.");
  EXPECT_EQ(ports[1].error().code, otherBefore.code);
  EXPECT_EQ(ports[1].error().source, otherBefore.source);

  // The pump is called while the port waits, at most every few milliseconds.
  pumped = 0;
  EXPECT_EQ(port.WaitforData(), -1);
  EXPECT_GT(pumped, 20);
  EXPECT_LT(pumped, 1000);
  EXPECT_EQ(port.Close(), 0);
  EXPECT_FALSE(port.isOpen());
}

// A real line that cannot take the settings, or quietly keeps other ones, fails the open:
// the receiver would not understand a word sent in a frame it does not expect. Only a
// pseudo-terminal, which carries no real line, keeps its own size and parity.
TEST_F(SerialPortTest, ARealLineMustKeepEverySettingAskedFor) {
  struct Case {
    const char* settings;
    std::function<void(termios&)> readback;
    const char* detail;  // empty: the refusal's own text
  };
  const Case cases[] = {
      {"baud=9600 parity=E data=7 stop=1", nullptr, ""},
      {"baud=38400 parity=N data=8 stop=1", [](termios& t) { cfsetospeed(&t, B9600); },
       "speed 38400 not accepted"},
      {"baud=9600 parity=N data=8 stop=1",
       [](termios& t) { t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7; },
       "data bits 8 not accepted"},
      {"baud=9600 parity=N data=8 stop=1", [](termios& t) { t.c_cflag |= PARENB; },
       "parity N not accepted"},
      {"baud=9600 parity=N data=8 stop=2",
       [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); }, "stop bits 2 not accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    CommPort port;
    port.setLineSeamForTests({true, c.readback});
    EXPECT_EQ(port.Open(pty.path(), c.settings), EINVAL);
    EXPECT_EQ(port.error().source, "CommOpen (SetCommState)");
    if (*c.detail) {
      EXPECT_EQ(port.error().message, std::string(std::strerror(EINVAL)) + ": " + c.detail);
    }
    EXPECT_EQ(port.Close(), 0);
  }
  // The same settings on the line as it is: accepted, and CommSet checks them the same way.
  CommPort port;
  port.setLineSeamForTests({true, nullptr});
  ASSERT_EQ(port.Open(pty.path(), "baud=9600 parity=N data=8 stop=1"), 0);
  port.setLineSeamForTests({true, [](termios& t) { t.c_cflag |= CSTOPB; }});
  EXPECT_EQ(port.Set("baud=9600 parity=N data=8 stop=1"), EINVAL);
  EXPECT_EQ(port.error().source, "CommSet (SetCommState)");
  EXPECT_EQ(port.error().message,
            std::string(std::strerror(EINVAL)) + ": stop bits 1 not accepted");

  EXPECT_EQ(port.Close(), 0);

  // As the pseudo-terminal it is, 7 bits with even parity open on its own frame.
  CommPort pseudo;
  EXPECT_EQ(pseudo.Open(pty.path(), kLine), 0) << pseudo.error().message;
}

}  // namespace
}  // namespace tolvarin::serial
