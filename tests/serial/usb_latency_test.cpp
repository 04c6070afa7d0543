/*
 * Checks that FindUsbLatency follows a device node's link to the tty it names and reads that tty's
 * latency_timer under the given sysfs root, and that LatencyAdvice turns the result into a command
 * naming that file. A node whose tty has no timer, or a path with nothing at it, gives no value.
 */
#include "serial/usb_latency.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace tolvarin::serial {
namespace {

TEST(UsbLatency, FoundThroughLinksAndAdvisedWithItsSysfsFile) {
  testing::TempDir dir;
  const std::string sys = dir.file("sys");
  std::filesystem::create_directories(sys + "/bus/usb-serial/devices/ttyUSB0");
  testing::WriteFile(sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n");
  testing::WriteFile(dir.file("ttyUSB0"), "");
  // Only the link is passed in, yet the expected tty is ttyUSB0, the link target's name, not
  // tolvarin-com1.
  std::filesystem::create_symlink(dir.file("ttyUSB0"), dir.file("tolvarin-com1"));

  const auto l = FindUsbLatency(dir.file("tolvarin-com1"), sys);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->tty, "ttyUSB0");
  EXPECT_EQ(l->milliseconds, 16);
  EXPECT_EQ(LatencyAdvice(*l),
            "USB serial adapter ttyUSB0: latency timer 16 ms slows every exchange; set it to 1 "
            "ms with: echo 1 | sudo tee " +
                sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer");

  // A device without a timer (a pseudo-terminal, a CDC adapter) or no device at all.
  testing::WriteFile(dir.file("ttyACM0"), "");
  // ttyACM0 exists as a node but sysfs holds no ttyACM0 entry, so no timer is found.
  EXPECT_FALSE(FindUsbLatency(dir.file("ttyACM0"), sys).has_value());
  EXPECT_FALSE(FindUsbLatency(dir.file("missing"), sys).has_value());
}

}  // namespace
}  // namespace tolvarin::serial
