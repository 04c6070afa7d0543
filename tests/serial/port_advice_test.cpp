/*
 * Checks the advice given when opening a serial port fails or when the receiver stays silent:
 * refused permission, a busy port, a missing device and no reply. The pure cases call
 * PermissionAdvice and BusyAdvice with made-up file status, users and holders. The real cases open
 * a pseudo-terminal's slave node and compare the open's return code with the advice lines. In
 * those cases forked children hold the port or run as another user, and the pipes in between order
 * their steps. Port listings come from FakePorts roots, so what a case expects does not depend on
 * the machine's own ports.
 */
#include "serial/port_advice.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "serial/serial_port.h"
#include "support/fake_ports.h"

namespace tolvarin::serial {
namespace {

// The settings are valid for any open; the tests vary only who may open the device and who already
// holds it.
constexpr const char* kSettings = "baud=9600 parity=E data=7 stop=1";

// A pseudo-terminal's master; the slave's node is what the tests open as the port.
struct Pty {
  // If posix_openpt fails, master stays negative and slave stays empty; each test checks slave
  // before using it.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  std::string slave;
  Pty() {
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
};

// Runs child in a forked process and returns what it wrote to its pipe.
std::string InChild(const std::function<std::string()>& child) {
  // The child writes its whole result and leaves through _exit, so the test process's exit
  // handlers do not also run in the fork.
  int p[2];
  if (::pipe(p) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    const std::string out = child();
    (void)!::write(p[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(p[1]);
  // Reading stops at end of file, which comes only once the child has exited and its write end is
  // closed; waitpid then reaps it.
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  ::waitpid(pid, nullptr, 0);
  return out;
}

// The open's code and the advice for it, one line each.
std::string OpenAndAdvise(const std::string& device) {
  CommPort port;
  const int32_t code = port.Open(device, kSettings);
  // The first line is the open's return code as a decimal number, so a test checks the error code
  // and the advice together.
  std::string out = std::to_string(code) + "\n";
  for (const auto& line : OpenFailureAdvice(code, device)) out += line + "\n";
  return out;
}

// Three facts choose the wording: whether the user database lists the user in the owning group
// (dialout lists ben and anna), whether the session's own groups include gid 20, and the mode.
// carl has neither, anna without 20 is listed but has not joined in this session, and anna with 20
// has both yet is still refused.
TEST(PortAdvice, PermissionSaysWhichGroupAndWhetherTheSessionHasIt) {
  struct stat st {};
  st.st_mode = S_IFCHR | 0660;
  st.st_uid = 0;
  st.st_gid = 20;
  const GroupEntry dialout{"dialout", {"ben", "anna"}};
  const std::string dev = "/dev/ttyUSB0";
  EXPECT_EQ(PermissionAdvice(dev, st, {"carl", 1000, {1000}}, dialout),
            "Your user is not in the group dialout that owns /dev/ttyUSB0: sudo usermod -aG "
            "dialout $USER, then log out and in again.");
  EXPECT_EQ(PermissionAdvice(dev, st, {"anna", 1000, {1000, 24}}, dialout),
            "Your user was added to the group dialout that owns /dev/ttyUSB0, but this session "
            "started before that: log out and in again (or restart the computer).");
  EXPECT_EQ(PermissionAdvice(dev, st, {"anna", 1000, {1000, 20}}, dialout),
            "Your user is in the group dialout that owns /dev/ttyUSB0 and is still refused: "
            "something beyond the file's permissions (a security policy, a sandbox or "
            "container) keeps it out.");
  // A group the database does not name is given by number.
  EXPECT_EQ(PermissionAdvice(dev, st, {"carl", 1000, {1000}}, std::nullopt),
            "Your user is not in the group 20 that owns /dev/ttyUSB0: sudo usermod -aG 20 $USER, "
            "then log out and in again.");
  // Joining the group would not help: it may not read and write, or it is root's own.
  st.st_mode = S_IFCHR | 0600;
  // With mode 0600 the group has no read or write bits, so joining it cannot help; the advice
  // points to a udev rule or the administrator instead.
  EXPECT_EQ(PermissionAdvice(dev, st, {"carl", 1000, {1000}}, dialout),
            "/dev/ttyUSB0 (owner root, group dialout, mode 0600) is not open to a group of "
            "users: a udev rule with GROUP=\"dialout\", MODE=\"0660\" for it, or the "
            "administrator, can give your user access.");
  st.st_mode = S_IFCHR | 0660;
  // gid 0 gets the same not-open-to-a-group advice even though mode 0660 gives the group access.
  st.st_gid = 0;
  EXPECT_NE(PermissionAdvice(dev, st, {"carl", 1000, {1000}}, GroupEntry{"root", {}})
                .find("is not open to a group of users"),
            std::string::npos);
}

// A device node owned by a group the user is not in, opened as an unprivileged user.
TEST(PortAdvice, PermissionDeniedOnARealDevice) {
  // Only root can chown the node and then drop to another user in a child process.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open the device as another user";
  const passwd* nobody = ::getpwnam("nobody");
  const group* dialout = ::getgrnam("dialout");
  if (!nobody || !dialout) GTEST_SKIP() << "no user nobody or group dialout";
  const uid_t uid = nobody->pw_uid;
  const gid_t loginGid = nobody->pw_gid;
  const gid_t other = dialout->gr_gid;
  const group* login = ::getgrgid(loginGid);
  ASSERT_NE(login, nullptr);
  const std::string loginName = login->gr_name;
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  // With 0660, only the owner (root) and the owning group may read and write, so for nobody the
  // outcome depends on the child's groups alone.
  ASSERT_EQ(::chmod(pty.slave.c_str(), 0660), 0);

  // Not in the group at all.
  ASSERT_EQ(::chown(pty.slave.c_str(), 0, other), 0);
  const auto asNobody = [&](gid_t gid) {
    return InChild([&] {
      // setgroups and setgid come before setuid, because once the uid is no longer root the other
      // two calls would be refused.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return std::string("could not become nobody");
      return OpenAndAdvise(pty.slave);
    });
  };
  EXPECT_EQ(asNobody(loginGid),
            "13\nYour user is not in the group dialout that owns " + pty.slave +
                ": sudo usermod -aG dialout $USER, then log out and in again.\n");

  // In the group by the user database (its login group) but not in this process: as after
  // joining a group without logging in again.
  ASSERT_EQ(::chown(pty.slave.c_str(), 0, loginGid), 0);
  // The child keeps only gid other, so nobody's login group (now the node's group) is missing from
  // the process while the user database still gives it to nobody: the not-logged-in-again case.
  EXPECT_EQ(asNobody(other), "13\nYour user was added to the group " + loginName +
                                 " that owns " + pty.slave +
                                 ", but this session started before that: log out and in "
                                 "again (or restart the computer).\n");
}

// A second process holding the port: it is named, with its process number.
TEST(PortAdvice, BusyNamesTheProgramHoldingThePort) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // The holder closes its copy of the master, reports its open over ready, then blocks on done
  // until the parent closes the write end.
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    ::close(pty.master);
    CommPort port;
    const char ok = port.Open(pty.slave, kSettings) == 0 ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);  // until the test ends
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char ok = 0;
  // Waiting for the ready byte makes sure the holder has the port before the test's own open.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');

  std::string comm;
  {
    // /proc/<pid>/comm holds the process's command name and a newline, which getline drops; the
    // advice must name that same string.
    std::ifstream in("/proc/" + std::to_string(holder) + "/comm");
    std::getline(in, comm);
  }
  EXPECT_EQ(OpenAndAdvise(pty.slave),
            std::to_string(EBUSY) + "\n" + pty.slave + " is in use by " + comm + " (process " +
                std::to_string(holder) + "). Close it and try again.\n");

  ::close(done[1]);
  ::close(ready[0]);
  ::waitpid(holder, nullptr, 0);
  // Once the holder has exited and been reaped, it is no longer listed as holding the port.
  EXPECT_TRUE(PortHolders(pty.slave).empty());
}

// A program that opened the port without claiming it takes the replies: named after silence.
TEST(PortAdvice, SilenceNamesAnotherProgramThatHasThePortOpen) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  // With no other program on the port, the advice has only its two base lines and none that names
  // a program.
  EXPECT_EQ(NoReplyAdvice(pty.slave, "").size(), 2u);  // nobody else has it
  // The line's other end (as the simulated receiver holds it: the master and the device) is
  // not in the way.
  const int keep = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  // The check runs in a child while this process still holds keep and the master, and finds no
  // other program in the way.
  EXPECT_EQ(InChild([&] { return std::to_string(NoReplyAdvice(pty.slave, "").size()); }), "2");
  ::close(keep);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    ::close(pty.master);  // a program of its own, not the line's other end
    // This program only opens the slave, unlike the holder above, which opens it through CommPort.
    const int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    const char ok = fd >= 0 ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  std::string comm;
  {
    std::ifstream in("/proc/" + std::to_string(other) + "/comm");
    std::getline(in, comm);
  }
  const auto lines = NoReplyAdvice(pty.slave, "");
  // The middle line is the added one; it names the program and its process number.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], pty.slave + " is also open in " + comm + " (process " +
                          std::to_string(other) +
                          "), which may take the receiver's replies: close it and try again.");
  ::close(done[1]);
  ::close(ready[0]);
  ::waitpid(other, nullptr, 0);
}

// The adapter's vendor and product IDs go into the udev rule, so ModemManager is kept away from
// that adapter only. Without PortInfo the advice speaks of serial ports in general. Other holders
// are listed in order, and an empty list gives the wording for a holder the user cannot see.
TEST(PortAdvice, BusyWithModemManagerSaysHowToKeepItAway) {
  PortInfo ftdi;
  ftdi.usb = true;
  ftdi.vendorId = "0403";
  ftdi.productId = "6001";
  EXPECT_EQ(BusyAdvice("/dev/ttyUSB0", {{812, "ModemManager"}}, ftdi),
            "/dev/ttyUSB0 is in use by ModemManager (process 812). ModemManager looks for "
            "modems on every new adapter and lets go after a few seconds: try again. To keep it "
            "away from this adapter for good: echo 'ATTRS{idVendor}==\"0403\", "
            "ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
            "/etc/udev/rules.d/61-tolvarin-modemmanager.rules and plug it in again, or, with "
            "no modem on this "
            "computer: sudo systemctl disable --now ModemManager.");
  EXPECT_NE(BusyAdvice("/dev/ttyS0", {{812, "ModemManager"}}, std::nullopt)
                .find("To keep it away from serial ports for good, or, with no modem"),
            std::string::npos);
  EXPECT_EQ(BusyAdvice("/dev/ttyUSB0", {{90, "minicom"}, {91, "screen"}}, ftdi),
            "/dev/ttyUSB0 is in use by minicom (process 90), screen (process 91). Close them "
            "and try again.");
  EXPECT_EQ(BusyAdvice("/dev/ttyUSB0", {}, ftdi),
            "/dev/ttyUSB0 is in use by another program (one your user cannot see): close the "
            "programs that use serial ports (a terminal program, ModemManager probing a new "
            "adapter) and try again.");
}

TEST(PortAdvice, MissingDeviceAndSilentReceiverListThePortsPresent) {
  testing::FakePorts m;
  // The fake roots supply the port listings, while holder lookups still read the real /proc.
  const AdviceRoots roots{m.roots(), "/proc"};
  // With no ports present, the second line of the advice says to plug one in.
  const auto none = OpenFailureAdvice(ENOENT, "/dev/ttyUSB0", roots);
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[1],
            "No serial port is present: plug in the USB serial adapter (if it does not appear, "
            "sudo dmesg says why).");

  m.AddUsb("ttyUSB0", "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
           "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  m.AddUart("ttyS0", "4");
  EXPECT_EQ(OpenFailureAdvice(ENOENT, "/dev/ttyUSB1", roots),
            (std::vector<std::string>{"There is no device /dev/ttyUSB1.",
                                      "Serial ports present: ttyUSB0 - FTDI FT232R USB UART "
                                      "(A50285BI); ttyS0 - built-in serial port (serial)"}));

  // The port in use is not among the others, also when named by its by-id link.
  const std::string byId = m.dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  // The by-id link resolves to ttyUSB0, so the list of other ports leaves it out and shows only
  // ttyS0. A non-empty speed puts the rate in the first line and adds the hint to try lower
  // speeds.
  EXPECT_EQ(NoReplyAdvice(byId, "115200", roots),
            (std::vector<std::string>{
                "The connection test on " + byId +
                    " at 115200 bps got no proper reply: check the cable (firmly in at both "
                    "ends, the receiver's serial socket), that the receiver is switched on and "
                    "in service mode, and try a lower speed (38400 or 9600 bps).",
                "Other serial ports present: ttyS0 - built-in serial port (serial)"}));
  // With an empty speed, the first line has no rate; it asks instead whether the cable is on this
  // port.
  const auto silent = NoReplyAdvice(m.dev() + "/ttyS0", "", roots);
  EXPECT_EQ(silent[0], "No reply from a receiver on " + m.dev() +
                           "/ttyS0: check the cable (firmly in at both ends, the receiver's "
                           "serial socket), that the receiver is switched on and in service "
                           "mode, and that the cable is on this port.");
  EXPECT_EQ(silent[1], "Other serial ports present: ttyUSB0 - FTDI FT232R USB UART (A50285BI)");

  // Other failures have no advice of their own.
  EXPECT_TRUE(OpenFailureAdvice(EIO, "/dev/ttyUSB0", roots).empty());
}

}  // namespace
}  // namespace tolvarin::serial
