// The line to the receiver as the engine uses it: send a command line, wait for the reply and
// take it, with the opening, speed and flushing of the line around that. On a serial port in
// the program (SerialTransport); tests put the simulated receiver straight behind it.
//
// A transport belongs to one engine and is used only on the thread running that engine's job.
#pragma once

#include <cstdint>
#include <string>

#include "serial/serial_port.h"

namespace tolvarin::receiver {

class Transport {
 public:
  virtual ~Transport() = default;

  // What "COM" + n opens (see serial::DevicePathFor).
  virtual void setComDevice(std::string comDevice) = 0;
  // Lets the user interface's events through while a wait lasts; empty on a worker thread.
  virtual void setEventPump(serial::EventPump pump) = 0;

  // deviceName and settings as serial::CommPort::Open takes them; 0 when open.
  virtual int32_t Open(const std::string& deviceName, const std::string& settings) = 0;
  // New line settings (the speed) on the open line.
  virtual int32_t Set(const std::string& settings) = 0;
  virtual int32_t Close() = 0;
  // Drops what was received and not yet taken.
  virtual int32_t Flush() = 0;
  virtual bool isOpen() const = 0;

  // Bytes sent (a command line with its CR), -1 on failure.
  virtual int32_t Write(const std::string& data) = 0;
  // Bytes of a reply waiting (> 0), or -1 when none came in time or on failure.
  virtual int32_t WaitforData() = 0;
  // Up to length bytes of the reply into data: the count, 0 when nothing waits, -1 on failure.
  virtual int32_t Read(std::string& data, int32_t length) = 0;

  // The last failure: its code, and "Error (" + code + "): " + source + " - " + message.
  virtual int32_t ErrorText(std::string& text) const = 0;
  virtual const serial::CommErrorRecord& error() const = 0;
  // Grows by one with every failure recorded.
  virtual uint64_t errorCount() const = 0;
};

// The receiver on a serial port.
class SerialTransport : public Transport {
 public:
  explicit SerialTransport(serial::EventPump pump = {}) : port_(std::move(pump)) {}
  void setComDevice(std::string comDevice) override { port_.setComDevice(std::move(comDevice)); }
  void setEventPump(serial::EventPump pump) override { port_.setEventPump(std::move(pump)); }
  int32_t Open(const std::string& deviceName, const std::string& settings) override {
    return port_.Open(deviceName, settings);
  }
  int32_t Set(const std::string& settings) override { return port_.Set(settings); }
  int32_t Close() override { return port_.Close(); }
  int32_t Flush() override { return port_.Flush(); }
  bool isOpen() const override { return port_.isOpen(); }
  int32_t Write(const std::string& data) override { return port_.Write(data); }
  int32_t WaitforData() override { return port_.WaitforData(); }
  int32_t Read(std::string& data, int32_t length) override { return port_.Read(data, length); }
  int32_t ErrorText(std::string& text) const override { return port_.ErrorText(text); }
  const serial::CommErrorRecord& error() const override { return port_.error(); }
  uint64_t errorCount() const override { return port_.errorCount(); }

 private:
  serial::CommPort port_;
};

}  // namespace tolvarin::receiver
