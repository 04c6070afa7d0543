// What to do when a serial port cannot be used: a log line or two that names the cause as this
// machine shows it (the device's group and the user's groups, the program holding the port,
// the ports that are present) and the step that fixes it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "serial/port_list.h"

struct stat;

namespace tolvarin::serial {

struct AdviceRoots {
  PortRoots ports;
  std::string proc = "/proc";
};

// After an open of device failed with the system's error code: advice for a refused
// permission, a port in use and a device that is not there; nothing for other codes.
std::vector<std::string> OpenFailureAdvice(int code, const std::string& device,
                                           const AdviceRoots& roots = {});

// After the port opened but the receiver did not answer: speed is the line speed of a failed
// connection test, empty for silence to the access code (always sent at 9600 bps).
std::vector<std::string> NoReplyAdvice(const std::string& device, const std::string& speed,
                                       const AdviceRoots& roots = {});

// ---- The pieces, for tests --------------------------------------------------------------

// Who this process is: the user's name and primary group in the user database, and the
// groups the process carries (fixed at login: a group added to the user since is not among
// them).
struct Identity {
  std::string user;
  gid_t loginGid = 0;
  std::vector<gid_t> sessionGroups;  // the effective group and the supplementary ones
};
Identity CurrentIdentity();

// A group as the group database has it now.
struct GroupEntry {
  std::string name;
  std::vector<std::string> members;
};
std::optional<GroupEntry> LookupGroup(gid_t gid);

std::string PermissionAdvice(const std::string& device, const struct stat& st,
                             const Identity& me, const std::optional<GroupEntry>& group);

struct Holder {
  int pid = 0;
  std::string program;  // the process's name
};
// The other processes that hold device open, as far as this user can see them.
std::vector<Holder> PortHolders(const std::string& device, const std::string& proc = "/proc");
// adapter: the port's USB identity, for the rule that keeps ModemManager away.
std::string BusyAdvice(const std::string& device, const std::vector<Holder>& holders,
                       const std::optional<PortInfo>& adapter);

// "Serial ports present: ttyUSB0 - FTDI FT232R USB UART (A50285BI); ttyS0 - ..." without the
// port at except (compared as the device it leads to), or the line that says there are none.
std::string PortsPresentLine(const std::vector<PortInfo>& ports, const std::string& except = {});

}  // namespace tolvarin::serial
