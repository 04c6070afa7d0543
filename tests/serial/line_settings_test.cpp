// The settings text onto termios fields, without a device.
#include "serial/line_settings.h"

#include <gtest/gtest.h>

namespace tolvarin::serial {
namespace {

// The line before each case: 9600 bps, 8 bits, no parity, one stop bit, no flow control.
termios Start() {
  termios t{};
  t.c_cflag = CS8 | CREAD | CLOCAL;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

constexpr tcflag_t kParity = PARENB | PARODD | CMSPAR;

TEST(LineSettings, TextsThatApply) {
  struct Case {
    const char* text;
    speed_t speed;
    tcflag_t size, parity;
    bool twoStop, xon, rtsCts;
    std::optional<bool> dtr, rts;
  };
  const Case cases[] = {
      {"baud=38400 parity=E data=7 stop=1", B38400, CS7, PARENB, false, false, false, {}, {}},
      {"BAUD=57600 Parity=o", B57600, CS8, PARENB | PARODD, false, false, false, {}, {}},
      {"parity=m", B9600, CS8, kParity, false, false, false, {}, {}},
      {"parity=s data=5 stop=2", B9600, CS5, PARENB | CMSPAR, true, false, false, {}, {}},
      {"  baud=115200\tdata=6  ", B115200, CS6, 0, false, false, false, {}, {}},
      {"", B9600, CS8, 0, false, false, false, {}, {}},
      {"9600,e,7,1", B9600, CS7, PARENB, false, false, false, {}, {}},
      {"19200,N,8,2", B19200, CS8, 0, true, false, false, {}, {}},
      {"4800,,7", B4800, CS7, 0, false, false, false, {}, {}},
      {"2400,o", B2400, CS8, PARENB | PARODD, false, false, false, {}, {}},
      {"xon=on octs=on", B9600, CS8, 0, false, true, true, {}, {}},
      {"dtr=on rts=off", B9600, CS8, 0, false, false, false, true, false},
      {"dtr=hs rts=hs", B9600, CS8, 0, false, false, true, true, true},
      {"dtr=off to=on odsr=off idsr=on", B9600, CS8, 0, false, false, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    termios t = Start();
    ModemRequest modem;
    std::string bad = "untouched";
    ASSERT_TRUE(BuildLineSettings(c.text, t, modem, bad));
    EXPECT_EQ(bad, "untouched");
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & kParity, c.parity);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
    EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xon);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
    EXPECT_EQ(modem.dtr, c.dtr);
    EXPECT_EQ(modem.rts, c.rts);
  }
}

TEST(LineSettings, TextsThatAreRefusedNameTheItem) {
  struct Case {
    const char* text;
    const char* bad;
  };
  const Case cases[] = {
      {"baud=12345 parity=E data=7 stop=1", "baud=12345"},
      {"baud=9600 parity=X", "parity=X"},
      {"baud=9600 data=9", "data=9"},
      {"baud=9600 stop=1.5", "stop=1.5"},
      {"speed=9600", "speed=9600"},
      {"9600", "9600"},
      {"baud=", "baud="},
      {"baud=1234567890", "baud=1234567890"},
      {"baud=-9600", "baud=-9600"},
      {"xon=yes", "xon=yes"},
      {"rts=maybe", "rts=maybe"},
      {"9600,x,8,1", "9600,x,8,1"},
      {"9600,n,8,1,,", "9600,n,8,1,,"},
      {"fast,n,8,1", "fast,n,8,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    termios t = Start();
    ModemRequest modem;
    std::string bad;
    EXPECT_FALSE(BuildLineSettings(c.text, t, modem, bad));
    EXPECT_EQ(bad, c.bad);
  }
}

TEST(LineSettings, SpeedsBothWays) {
  EXPECT_EQ(SpeedCode(115200), std::optional<speed_t>(B115200));
  EXPECT_EQ(SpeedCode(50), std::optional<speed_t>(B50));
  EXPECT_EQ(SpeedCode(4000000), std::optional<speed_t>(B4000000));
  EXPECT_EQ(SpeedCode(14400), std::nullopt);
  EXPECT_EQ(SpeedBaud(B38400), 38400);
  EXPECT_EQ(SpeedBaud(B0), 0);
}

}  // namespace
}  // namespace tolvarin::serial
