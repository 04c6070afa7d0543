/*
 * Turns a failed open, or a receiver that stays silent, into one to three log lines built from
 * what this machine shows. OpenFailureAdvice picks the case from the error code: a refusal stats
 * the device and compares its group with the process's identity, a busy port scans the proc tree
 * for other holders, and a missing device lists the ports that are present. NoReplyAdvice adds
 * holders and other ports to its cable and speed hints. Devices are always compared as canonical
 * paths, so a by-id link matches its tty, and every root comes from AdviceRoots so tests can point
 * them elsewhere.
 */
#include "serial/port_advice.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/text_format.h"

namespace tolvarin::serial {
namespace fs = std::filesystem;
namespace {

// A path that cannot be resolved (a device that is gone) is returned as given, so comparisons
// still work on the text itself.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  return ec ? path : p.string();
}

std::optional<PortInfo> PortAt(const std::vector<PortInfo>& ports, const std::string& device) {
  const std::string real = Canonical(device);
  for (const auto& p : ports)
    if (Canonical(p.device) == real) return p;
  return std::nullopt;
}

// Four octal digits, lowest three bits into the last place; 0660 fills places 3..0 with 0, 6, 6, 0
// to give "0660".
std::string Octal(mode_t mode) {
  std::string s = "0000";
  for (int i = 3; i >= 0; --i, mode >>= 3) s[static_cast<size_t>(i)] = static_cast<char>('0' + (mode & 7));
  return s;
}

// With no database entry, or a failed lookup, the numeric uid is the name and loginGid is left as
// the caller set it.
std::string UserName(uid_t uid, gid_t* loginGid = nullptr) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found)
    return std::to_string(uid);
  if (loginGid) *loginGid = found->pw_gid;
  return found->pw_name;
}

}  // namespace

// loginGid starts as the effective group and is replaced by the passwd primary group when one is
// found; the effective group is pushed first because getgroups need not include it.
Identity CurrentIdentity() {
  Identity me;
  me.loginGid = ::getegid();
  me.user = UserName(::geteuid(), &me.loginGid);
  me.sessionGroups.push_back(::getegid());
  // A first call with 0 only returns the count; the second may return fewer if the groups changed
  // in between, so only the first got entries are kept.
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    if (got > 0) me.sessionGroups.insert(me.sessionGroups.end(), groups.begin(), groups.begin() + got);
  }
  return me;
}

std::optional<GroupEntry> LookupGroup(gid_t gid) {
  std::vector<char> buf(65536);
  group gr{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
  GroupEntry g{found->gr_name, {}};
  // gr_mem is a null-terminated array, and may itself be null.
  for (char** m = found->gr_mem; m && *m; ++m) g.members.emplace_back(*m);
  return g;
}

std::string PermissionAdvice(const std::string& device, const struct stat& st,
                             const Identity& me, const std::optional<GroupEntry>& group) {
  const std::string name = group ? group->name : std::to_string(st.st_gid);
  // A device is only open to a group when both group read and write bits are set and the group is
  // not root; mode 0620 gives 0620 & 0060 = 0020, so this message is chosen.
  if ((st.st_mode & 0060) != 0060 || st.st_gid == 0)
    return device + " (owner " + UserName(st.st_uid) + ", group " + name + ", mode " +
           Octal(st.st_mode & 07777) +
           ") is not open to a group of users: a udev rule with GROUP=\"dialout\", "
           "MODE=\"0660\" for it, or the administrator, can give your user access.";
  // Membership as the databases say now (primary group or listed member), against the groups the
  // process carries: neither means add the user, the database alone means log in again, the
  // session means the refusal comes from elsewhere.
  const bool inDatabase =
      me.loginGid == st.st_gid ||
      (group && std::find(group->members.begin(), group->members.end(), me.user) !=
                    group->members.end());
  const bool inSession = std::find(me.sessionGroups.begin(), me.sessionGroups.end(),
                                   st.st_gid) != me.sessionGroups.end();
  if (!inDatabase && !inSession)
    return "Your user is not in the group " + name + " that owns " + device +
           ": sudo usermod -aG " + name + " $USER, then log out and in again.";
  if (!inSession)
    return "Your user was added to the group " + name + " that owns " + device +
           ", but this session started before that: log out and in again (or restart the "
           "computer).";
  return "Your user is in the group " + name + " that owns " + device +
         " and is still refused: something beyond the file's permissions (a security policy, "
         "a sandbox or container) keeps it out.";
}

std::vector<Holder> PortHolders(const std::string& device, const std::string& proc) {
  std::vector<Holder> holders;
  struct stat target {};
  if (::stat(device.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
  // A pseudo-terminal's own end (a simulated receiver holds it, often with the device too) is
  // the line's other side, not a program in the way.
  struct statfs where {};
  constexpr decltype(where.f_type) kDevPts = 0x1cd1;
  const bool pseudoTerminal = ::statfs(device.c_str(), &where) == 0 && where.f_type == kDevPts;
  // Its number is its name in the devpts folder.
  const std::string ptyIndex = pseudoTerminal ? fs::path(Canonical(device)).filename().string() : "";
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  // Scan errors end the loop quietly; a process that vanishes or whose fd folder this user cannot
  // read just shows no descriptors.
  for (fs::directory_iterator it(proc, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    // Only numeric entries are processes, and this process is skipped because it may hold the
    // device itself.
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        pid == self)
      continue;
    bool holds = false, otherEnd = false;
    std::error_code ec2;
    for (fs::directory_iterator fd(it->path() / "fd", ec2), fdEnd; !ec2 && fd != fdEnd;
         fd.increment(ec2)) {
      struct stat st {};
      // stat follows the fd link to the node it opened; character devices are compared by their
      // device number.
      if (::stat(fd->path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
      if (st.st_rdev == target.st_rdev) holds = true;
      // For a descriptor with this device number, its fdinfo tty-index line says which
      // pseudo-terminal it serves; one equal to the device's own index marks the line's other
      // side.
      if (pseudoTerminal && ::major(st.st_rdev) == 5 && ::minor(st.st_rdev) == 2) {
        std::ifstream info(it->path() / "fdinfo" / fd->path().filename());
        for (std::string line; std::getline(info, line);)
          if (line.rfind("tty-index:", 0) == 0) {
            // Ten is the length of "tty-index:"; spaces and tabs after it are skipped before the
            // index is compared.
            const size_t at = line.find_first_not_of(" \t", 10);
            if (at != std::string::npos && line.substr(at) == ptyIndex) otherEnd = true;
          }
      }
    }
    // A process that holds the device and also its other end is the simulated receiver, not
    // something in the way.
    if (!holds || otherEnd) continue;
    std::ifstream comm(it->path() / "comm");
    std::string program;
    std::getline(comm, program);
    // comm holds the program name; getline drops the newline and Trim removes the rest. pid is all
    // digits, checked above.
    holders.push_back({std::stoi(pid), Trim(program)});
  }
  // Sorted by pid so the advice lists holders in a fixed order.
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

namespace {

// "minicom (process 90), screen (process 91)"; modemManager tells whether it is among them.
std::string HolderNames(const std::vector<Holder>& holders, bool& modemManager) {
  std::string who;
  modemManager = false;
  for (const auto& h : holders) {
    who += (who.empty() ? "" : ", ") + h.program + " (process " + std::to_string(h.pid) + ")";
    if (h.program == "ModemManager") modemManager = true;
  }
  return who;
}

// The udev rule is offered only for a USB adapter whose vendor and product ids are both known;
// otherwise the text stays general.
std::string KeepModemManagerAway(const std::optional<PortInfo>& adapter) {
  std::string text = "To keep it away from ";
  if (adapter && adapter->usb && !adapter->vendorId.empty() && !adapter->productId.empty())
    text += "this adapter for good: echo 'ATTRS{idVendor}==\"" + adapter->vendorId +
            "\", ATTRS{idProduct}==\"" + adapter->productId +
            "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee "
            "/etc/udev/rules.d/61-tolvarin-modemmanager.rules and plug it in again";
  else
    text += "serial ports for good";
  return text + ", or, with no modem on this computer: sudo systemctl disable --now ModemManager.";
}

}  // namespace

std::string BusyAdvice(const std::string& device, const std::vector<Holder>& holders,
                       const std::optional<PortInfo>& adapter) {
  // A busy port with no visible holder: the holder's fd folder is out of this user's reach, as
  // with another user's process.
  if (holders.empty())
    return device + " is in use by another program (one your user cannot see): close the "
           "programs that use serial ports (a terminal program, ModemManager probing a new "
           "adapter) and try again.";
  bool modemManager = false;
  std::string text = device + " is in use by " + HolderNames(holders, modemManager) + ".";
  // "it" for one holder, "them" for several.
  if (!modemManager) return text + (holders.size() == 1 ? " Close it" : " Close them") + " and try again.";
  return text + " ModemManager looks for modems on every new adapter and lets go after a few "
                "seconds: try again. " + KeepModemManagerAway(adapter);
}

std::string PortsPresentLine(const std::vector<PortInfo>& ports, const std::string& except) {
  std::string list;
  // An empty except lists every port; otherwise the excluded device is compared by its canonical
  // path.
  const std::string skip = except.empty() ? std::string() : Canonical(except);
  for (const auto& p : ports) {
    if (!skip.empty() && Canonical(p.device) == skip) continue;
    list += (list.empty() ? "" : "; ") + p.caption();
  }
  if (!list.empty()) return (except.empty() ? "Serial ports present: " : "Other serial ports present: ") + list;
  return except.empty() ? "No serial port is present: plug in the USB serial adapter (if it "
                          "does not appear, sudo dmesg says why)."
                        : "No other serial port is present.";
}

std::vector<std::string> OpenFailureAdvice(int code, const std::string& device,
                                           const AdviceRoots& roots) {
  switch (code) {
    case EACCES:
    case EPERM: {
      struct stat st {};
      // When the device cannot even be stat'ed there is nothing to say about its permissions, so
      // no advice.
      if (::stat(device.c_str(), &st) != 0) return {};
      return {PermissionAdvice(device, st, CurrentIdentity(), LookupGroup(st.st_gid))};
    }
    case EBUSY:
    // A refused non-blocking lock reports EWOULDBLOCK; both codes get the same busy advice.
    case EWOULDBLOCK:
      return {BusyAdvice(device, PortHolders(device, roots.proc),
                         PortAt(ListPorts(roots.ports), device))};
    case ENOENT:
    case ENODEV:
    case ENXIO:
      // Two lines: that the device is missing, then which ports are there instead.
      return {"There is no device " + device + ".", PortsPresentLine(ListPorts(roots.ports))};
    default:
      return {};
  }
}

std::vector<std::string> NoReplyAdvice(const std::string& device, const std::string& speed,
                                       const AdviceRoots& roots) {
  const std::string checks =
      ": check the cable (firmly in at both ends, the receiver's serial socket), that the "
      "receiver is switched on and in service mode";
  std::string text;
  // The speed is compared as text: "9600" gets no lower speed, "38400" gets 9600, any other value
  // both lower speeds.
  if (speed.empty()) {
    // Silence to the access code: most often the cable is on another port.
    text = "No reply from a receiver on " + device + checks + ", and that the cable is on this port.";
  } else {
    // The receiver answered at 9600 bps; the faster line is the usual suspect.
    text = "The connection test on " + device + " at " + speed + " bps got no proper reply" +
           checks +
           (speed == "9600"    ? ", and try again."
            : speed == "38400" ? ", and try a lower speed (9600 bps)."
                               : ", and try a lower speed (38400 or 9600 bps).");
  }
  // The port list is read once and serves both the adapter lookup for the ModemManager rule and
  // the closing line.
  const auto ports = ListPorts(roots.ports);
  std::vector<std::string> lines{text};
  // A program that opened the port without claiming it (ModemManager probing, a terminal
  // program) reads what the receiver sends before this program can.
  const auto holders = PortHolders(device, roots.proc);
  if (!holders.empty()) {
    bool modemManager = false;
    const std::string who = HolderNames(holders, modemManager);
    lines.push_back(device + " is also open in " + who + ", which may take the receiver's "
                    "replies: " + (modemManager ? KeepModemManagerAway(PortAt(ports, device))
                                                : std::string("close it and try again.")));
  }
  // Always last: the ports other than this device, or the line that says there are none.
  lines.push_back(PortsPresentLine(ports, device));
  return lines;
}

}  // namespace tolvarin::serial
