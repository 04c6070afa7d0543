#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "serial/serial_port.h"

namespace tolvarin::serial {
namespace {

// The port leaves the device's line settings as it found them: another program (or a shell
// on the line) gets back what it had.
TEST(LineRestore, ClosingPutsBackTheSettingsTheDeviceHadBefore) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const int other = ::open(slave.c_str(), O_RDWR | O_NOCTTY);  // the program already there
  ASSERT_GE(other, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(other, &before), 0);
  before.c_lflag |= ICANON | ECHO;
  before.c_iflag |= ICRNL | IXON;
  cfsetispeed(&before, B4800);
  cfsetospeed(&before, B4800);
  ASSERT_EQ(::tcsetattr(other, TCSANOW, &before), 0);
  ASSERT_EQ(::tcgetattr(other, &before), 0);

  CommPort port;
  ASSERT_EQ(port.Open(slave, "baud=115200 parity=E data=7 stop=1"), 0);
  termios during{};
  ASSERT_EQ(::tcgetattr(other, &during), 0);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));

  EXPECT_EQ(port.Close(), 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(other, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));

  // A second opening finds the same settings and puts them back again.
  ASSERT_EQ(port.Open(slave, "baud=9600 parity=E data=7 stop=1"), 0);
  EXPECT_EQ(port.Close(), 0);
  ASSERT_EQ(::tcgetattr(other, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
  ::close(other);
  ::close(master);
}

}  // namespace
}  // namespace tolvarin::serial
