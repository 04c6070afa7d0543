// The serial port layer. One CommPort object owns one open device, its line settings and its
// own last-error record; the event pump and the "COM" device prefix are handed to it rather
// than kept process-wide, so a session on a worker thread has a port nobody else touches.
// Operations return status codes or counts and never throw; details go to the error record.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>


namespace tolvarin::serial {

struct CommErrorRecord {
  int32_t code = 0;
  std::string source;   // "CommOpen (CreateFile)" and so on
  std::string message;  // the system's text, "Port in use.", ...
};

// "COM" + n is comDevice + n when comDevice is set (e.g. "/dev/ttyUSB"), else
// "/dev/ttyS" + (n - 1); any other name is used as a device path.
std::string DevicePathFor(const std::string& deviceName, const std::string& comDevice);

// Lets pending user-interface events through while the port waits; may be empty.
using EventPump = std::function<void()>;

// How a test makes a pseudo-terminal look like a real line. Nothing else sets it.
struct LineSeamForTests {
  bool treatAsRealDevice = false;
  // Changes what the device reads back after the line settings were applied.
  std::function<void(termios&)> alterReadback;
};

class CommPort {
 public:
  explicit CommPort(EventPump pump = {}, std::string comDevice = {});
  ~CommPort();  // closes the device
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  void setEventPump(EventPump pump) { pump_ = std::move(pump); }
  void setComDevice(std::string comDevice) { comDevice_ = std::move(comDevice); }
  const std::string& comDevice() const { return comDevice_; }
  void setLineSeamForTests(LineSeamForTests seam) { seam_ = std::move(seam); }

  // deviceName is "COM" + n or a device path; settings is the text
  // "baud=9600 parity=E data=7 stop=1" (or the short form "9600,e,7,1").
  int32_t Open(const std::string& deviceName, const std::string& settings);
  int32_t Set(const std::string& settings);
  int32_t Close();
  int32_t Flush();
  // Bytes waiting (> 0), or -1 after 2 s of silence or on failure.
  int32_t WaitforData();
  // Bytes read into data; 0 when nothing is waiting; -1 on failure.
  int32_t Read(std::string& data, int32_t length);
  // Bytes written; -1 on failure.
  int32_t Write(const std::string& data);
  // The last error code; text = "Error (" + code + "): " + source + " - " + message.
  int32_t ErrorText(std::string& text) const;
  const CommErrorRecord& error() const { return error_; }
  // Grows by one with every error recorded.
  uint64_t errorCount() const { return errorCount_; }
  bool isOpen() const { return open_; }

 private:
  struct LineCounters {
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
  };
  void Pump();
  void Record(int32_t code, const std::string& source, const std::string& message);
  void RecordSystem(int code, const std::string& source, const std::string& detail = {});
  void RecordTransfer(int code, const std::string& source);
  uint32_t TakeErrorFlags();
  int32_t ApplySettings(const std::string& settings, const std::string& op);
  std::chrono::milliseconds Slice(std::chrono::milliseconds left) const;
  // Sleeps through the rest of a reply that arrives at the line's pace (arrived characters
  // within since), in slices with the event pump between them.
  void SleepThroughPacedRest(std::chrono::steady_clock::duration since, int32_t arrived,
                             int32_t rest, std::chrono::steady_clock::time_point deadline);

  EventPump pump_;
  std::string comDevice_;
  LineSeamForTests seam_;
  int handle_ = -1;
  bool open_ = false;
  bool pseudoTerminal_ = false;
  LineCounters counters_;  // error counts last seen, for the error flags
  CommErrorRecord error_;
  uint64_t errorCount_ = 0;
  std::chrono::steady_clock::time_point lastPump_{};
  long lineBaud_ = 0;  // the line's speed as last applied
  // What WaitforData has already taken from the device and no read has handed on yet: taking
  // it there saves asking the driver for its queue count (one system call an exchange).
  std::string pending_;
  // The device's line settings as found, put back when it is closed.
  termios found_{};
  bool foundValid_ = false;
};

}  // namespace tolvarin::serial
