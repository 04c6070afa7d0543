// ports: the serial ports of this machine, to choose the one the receiver's cable is on.
#include <cstdio>

#include "cli/cli.h"
#include "serial/port_list.h"

namespace tolvarin::cli {
namespace {

// Prints the port list to stdout; self supplies the usage text for --help and for usage errors.
int PortsCmd(const Command& self, Context&, const std::vector<std::string>& argv) {
  // No option takes a value, and --csv is the only flag.
  Args a(argv, {}, {"--csv"});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  // Any positional argument is refused, since this command reads no file.
  if (!a.positional().empty()) return UsageError(self, "takes no file");
  const auto ports = serial::ListPorts();
  // With --csv the output is comma-separated lines under a header; otherwise it is a table for
  // reading.
  const std::string text = a.has("--csv") ? serial::PortCsv(ports) : serial::PortTable(ports);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kOk;
}

}  // namespace

std::vector<Command> PortCommands() {
  std::vector<Command> v;
  v.push_back({"ports",
               "list the serial ports present (USB adapters first)",
               "Usage: tolvarin-cli ports [--csv]\n"
               "Lists the serial ports of this computer: USB serial adapters (/dev/ttyUSB*,\n"
               "/dev/ttyACM*) with their maker, model, serial number and driver, and built-in\n"
               "ports (/dev/ttyS*) that have a UART. Below a USB adapter stands its\n"
               "/dev/serial/by-id name, which stays the same in every USB socket. Any of\n"
               "these names goes to receiver --port: the device (/dev/ttyUSB0 or ttyUSB0),\n"
               "the by-id path or its last part.\n"
               "  --csv   one line per port: device,by_id,vendor,model,serial,vendor_id,\n"
               "          product_id,driver (with a header line)\n",
               {}});
  // The lambda holds a copy of the entry taken before run is set, so PortsCmd gets the name and
  // texts without the entry referring to itself.
  v[0].run = [c = v[0]](Context& ctx, const std::vector<std::string>& a) {
    return PortsCmd(c, ctx, a);
  };
  return v;
}

}  // namespace tolvarin::cli
