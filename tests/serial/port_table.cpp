/*
 * Gives the port functions that take a port number a table of four CommPort objects and one
 * last-error record, shared by the whole process. Each function checks the number through Entry,
 * which records the subscript fault and makes the caller return its own failure value. Otherwise
 * the call goes through OnEntry, which copies the port's error into the record only when the
 * port's error count changed. SetEventPump and SetComDevice set the same value on all four
 * entries.
 */
#include "serial/port_table.h"

#include <array>

#include "core/user_interface.h"

namespace tolvarin::serial {
namespace {

constexpr int kPortCount = 4;

// The run-time fault of an index outside the table.
constexpr int32_t kSubscriptFault = 9;
constexpr const char* kSubscriptText = "Subscript out of range";

struct PortTable {
  // The array has one extra slot, so port numbers 1 to 4 index it directly.
  std::array<CommPort, kPortCount + 1> ports;  // index 0 unused
  CommErrorRecord error;
  std::string comDevice;
};

PortTable& Table() {
  // A function-local static is built on first use, so it exists before any caller reaches it,
  // whatever the order of static initialisation.
  static PortTable table;
  return table;
}

// The entry for port, or null after recording the index fault.
CommPort* Entry(int16_t port, const char* operation) {
  if (port < 1 || port > kPortCount) {
    Table().error = {kSubscriptFault, operation, kSubscriptText};
    return nullptr;
  }
  return &Table().ports[static_cast<size_t>(port)];
}

// Runs op on the entry; an error it recorded becomes the table's last error.
template <typename Op>
auto OnEntry(CommPort& p, Op op) {
  // Comparing counts rather than errors means a repeat of the same error is still copied, and a
  // call that records none leaves the earlier error in place.
  const uint64_t before = p.errorCount();
  const auto result = op(p);
  if (p.errorCount() != before) Table().error = p.error();
  return result;
}

}  // namespace

int32_t CommOpen(int16_t port, const std::string& deviceName, const std::string& settings) {
  CommPort* p = Entry(port, "CommOpen");
  if (!p) return kSubscriptFault;
  return OnEntry(*p, [&](CommPort& c) { return c.Open(deviceName, settings); });
}

int32_t CommSet(int16_t port, const std::string& settings) {
  CommPort* p = Entry(port, "CommSet");
  if (!p) return kSubscriptFault;
  return OnEntry(*p, [&](CommPort& c) { return c.Set(settings); });
}

int32_t CommClose(int16_t port) {
  CommPort* p = Entry(port, "CommClose");
  if (!p) return kSubscriptFault;
  return OnEntry(*p, [](CommPort& c) { return c.Close(); });
}

int32_t CommFlush(int16_t port) {
  CommPort* p = Entry(port, "CommFlush");
  if (!p) return kSubscriptFault;
  return OnEntry(*p, [](CommPort& c) { return c.Flush(); });
}

int32_t WaitforData(int16_t port) {
  CommPort* p = Entry(port, "WaitforData");
  // A bad index gives -1 here and 0 from CommRead and CommWrite, while the other functions return
  // the fault code 9; the record holds the fault either way.
  if (!p) return -1;
  return OnEntry(*p, [](CommPort& c) { return c.WaitforData(); });
}

int32_t CommRead(int16_t port, std::string& data, int32_t length) {
  // data is cleared before the index check, so a refused call also leaves it empty.
  data.clear();
  CommPort* p = Entry(port, "CommRead");
  if (!p) return 0;
  return OnEntry(*p, [&](CommPort& c) { return c.Read(data, length); });
}

int32_t CommWrite(int16_t port, const std::string& data) {
  CommPort* p = Entry(port, "CommWrite");
  if (!p) return 0;
  return OnEntry(*p, [&](CommPort& c) { return c.Write(data); });
}

int32_t CommErrorText(std::string& text) {
  const CommErrorRecord& e = Table().error;
  // For a bad index this gives, for example, "Error (9): CommRead - Subscript out of range".
  text = "Error (" + std::to_string(e.code) + "): " + e.source + " - " + e.message;
  return e.code;
}

const CommErrorRecord& CommError() {
  return Table().error;
}

void SetEventPump(UserInterface* ui) {
  for (int i = 1; i <= kPortCount; ++i)
    Table().ports[static_cast<size_t>(i)].setEventPump(
        ui ? EventPump([ui] { ui->letPendingEventsThrough(); }) : EventPump());
}

void SetComDevice(const std::string& comDevice) {
  Table().comDevice = comDevice;
  for (int i = 1; i <= kPortCount; ++i)
    Table().ports[static_cast<size_t>(i)].setComDevice(comDevice);
}

std::string DevicePathFor(const std::string& deviceName) {
  // Uses the prefix most recently given to SetComDevice.
  return DevicePathFor(deviceName, Table().comDevice);
}

}  // namespace tolvarin::serial
