// The link: opening and closing the port, entering and leaving service mode, the speed
// change, the connection test, Connect, Disconnect and the single-step commands.
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_engine.h"
#include "serial/port_advice.h"

namespace tolvarin::receiver {

int32_t ReceiverEngine::Send(const std::string& line) {
  return port_.Write(line + "\r");
}

std::string ReceiverEngine::ReadResponse(int32_t maximum, bool quiet) {
  std::string data;
  const int32_t n = port_.Read(data, maximum);
  if (n >= 1) return data;
  if (!quiet) LogItem(n < 0 ? T(msg::kErrorReadingResponse) : T(msg::kNoResponseData));
  return {};
}

namespace {

// How long the line must stay quiet after the identification line before it counts as
// complete: a few character times at the line's speed, plus the time a USB-serial adapter may
// hold back what it received (its latency timer, 16 ms unless lowered), so that a receiver that
// says more after the first line is heard out.
std::chrono::milliseconds IdentificationQuiet(const std::string& speed) {
  long baud = 0;
  for (char c : speed) {
    if (c < '0' || c > '9' || baud > 10'000'000) break;
    baud = baud * 10 + (c - '0');
  }
  if (baud <= 0) baud = 9600;
  // A character costs 10 bit times (start, 7 data bits, parity, stop).
  const long fewCharacters = 4 * 10 * 1000 / baud + 1;
  return std::chrono::milliseconds(fewCharacters + 20);
}

}  // namespace

// The identification line has no fixed length. Instead of waiting out the whole second for up
// to 64 characters, the read ends once a line has ended (CR) and nothing more has come for the
// quiet time; a reply without a CR is still read for up to the second.
std::string ReceiverEngine::ReadIdentification() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  const auto quiet = IdentificationQuiet(currentSpeed_);
  std::string reply;
  for (;;) {
    std::string part;
    // Asking for one character takes whatever is waiting, without waiting for more.
    const int32_t n = port_.Read(part, 1);
    if (n < 0) {
      LogItem(T(msg::kErrorReadingResponse));
      return {};
    }
    // Nothing at all after the wait for data: no reply, as before.
    if (n == 0 && reply.empty()) break;
    reply += part;
    const bool lineEnded = reply.find('\r') != std::string::npos;
    if ((lineEnded && n == 0) || reply.size() >= static_cast<size_t>(kIdentificationReply)) break;
    const auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(quiet, deadline - now));
  }
  if (reply.empty()) LogItem(T(msg::kNoResponseData));
  return reply;
}

bool ReceiverEngine::ReadWriteFlash(const std::string& command, const std::string& expected) {
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorWritingCommand));
    return false;
  }
  if (port_.WaitforData() == -1) LogItem(T(msg::kTimeOut));
  const std::string reply = ReadResponse(static_cast<int32_t>(expected.size()) + 1, false);
  const bool ok = reply == expected + "\r";
  // A flash write whose acknowledgement went wrong may have moved the chip along a command
  // sequence (or not): where it stands is unknown until it is reset.
  if (!ok && IsFlashWriteCommand(command)) flashResetDue_ = true;
  return ok;
}

bool ReceiverEngine::OpenPort(const std::string& speed) {
  const std::string& name = link_.portName;
  port_.setComDevice(link_.comDevice);
  const bool wasOpen = port_.isOpen();
  if (port_.Open(name, LineSettings(speed)) != 0) {
    std::string text;
    port_.ErrorText(text);
    const serial::CommErrorRecord failure = port_.error();
    // A device that opened but refused its line settings is let go, so that the next try
    // opens it afresh instead of finding the port in use.
    if (!wasOpen) port_.Close();
    // "COM1" alone does not say which device failed to open.
    const std::string device = serial::DevicePathFor(name, link_.comDevice);
    LogItem((device == name ? name : name + " (" + device + ")") + ": " + text);
    // What to do about it, where the device itself could not be opened.
    if (failure.source == "CommOpen (CreateFile)")
      for (const std::string& line : serial::OpenFailureAdvice(failure.code, device)) LogItem(line);
    SetLights(true);  // the port choices are open to change again
    return false;
  }
  portOpen_ = true;
  currentSpeed_ = speed;
  SetLights(true);
  LogItem(name + ": " + T(msg::kPortOpen));
  return true;
}

void ReceiverEngine::ClosePort() {
  port_.Close();
  connected_ = false;
  portOpen_ = false;
  SetLights(true);
}

std::string ReceiverEngine::EnterServiceMode(bool enableOperations) {
  if (Send(kAccessCode) != 8) {
    LogItem(T(msg::kServiceModeNotEntered));
    return {};
  }
  LogItem(T(msg::kEnteringServiceMode));
  port_.WaitforData();
  const std::string reply = ReadIdentification();
  if (reply.empty()) {
    for (const std::string& line :
         serial::NoReplyAdvice(serial::DevicePathFor(link_.portName, link_.comDevice), {}))
      LogItem(line);
    ClosePort();
    return {};
  }
  identificationLine_ = CleanLine(reply);
  // A session before this one may have left the flash chip inside a command sequence.
  flashResetDue_ = true;
  // A new service-mode link: the ID of the receiver met before is not this one's.
  receiverId_.clear();
  receiverCaption_ = identificationLine_;
  connected_ = true;
  SetLights(enableOperations);
  if (!ModelAccepted(identificationLine_))
    ui().message(T(msg::kReceiverNotRecognised) + kCrLf + T(msg::kOnlyPhilipsSupported),
                 Icon::Exclamation);
  return identificationLine_;
}

bool ReceiverEngine::ExitServiceMode() {
  if (Send(kExitCommand) != 4) {
    port_.Flush();
    LogItem(T(msg::kErrorExitingServiceMode));
    return false;
  }
  LogItem(T(msg::kExitServiceMode));
  if (port_.WaitforData() != -1) {
    const std::string reply = ReadResponse(4, false);
    if (!reply.empty()) LogItem(reply);
  }
  receiverCaption_.clear();
  connected_ = false;
  SetLights(true);
  return true;
}

void ReceiverEngine::ChangeSpeed(bool logReply) {
  const std::string speed = link_.speed;
  if (speed == "9600") return;
  currentSpeed_ = speed;
  const std::string command = SpeedCommand(speed);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorChangingSpeed));
    return;
  }
  LogItem(T(msg::kChangeSpeedTo) + " " + speed);
  port_.WaitforData();
  const std::string reply = ReadResponse(1, true);
  if (!reply.empty() && logReply) LogItem(reply);
  port_.Set(LineSettings(speed));
  SetLights(true);
}

bool ReceiverEngine::TestConnection() {
  const auto start = std::chrono::steady_clock::now();
  const bool passed = ReadWriteFlash(kTestCommand, kTestReply);
  lastTestSeconds_ = Elapsed(start);
  if (passed) {
    LogItem(T(msg::kConnectionTestedOk) + " " + link_.speed);
    return true;
  }
  LogItem(T(msg::kErrorTestingConnection));
  for (const std::string& line :
       serial::NoReplyAdvice(serial::DevicePathFor(link_.portName, link_.comDevice), link_.speed))
    LogItem(line);
  return false;
}

bool ReceiverEngine::Connect(bool skipIdAfterFailedTest) {
  connectionTestPassed_ = false;
  if (connected_) {
    ui().message(T(msg::kAlreadyConnected), Icon::None);
    return false;
  }
  if (portOpen_) {
    ui().message(T(msg::kPortAlreadyOpen), Icon::None);
    return false;
  }
  if (!OpenPort("9600")) return false;
  errorsSeen_ = port_.errorCount();  // what the port met before this link is not about it
  const std::string line = EnterServiceMode(false);
  if (line.empty()) {
    ClosePort();
    return false;
  }
  ChangeSpeed(false);
  connectionTestPassed_ = TestConnection();
  if (!connectionTestPassed_ && skipIdAfterFailedTest) {
    receiverCaption_ = line;
    SetLights(true);
    return connected_;
  }
  receiverId_ = GetReceiverId(line);
  receiverCaption_ = line + " (" + receiverId_ + ")";
  NoteLostLink();  // a receiver that went silent on the way is not connected
  SetLights(true);
  return connected_;
}

bool ReceiverEngine::Disconnect() {
  const std::string name = link_.portName;
  if (!connected_) {
    if (!portOpen_) {
      ui().message(T(msg::kNotConnected), Icon::None);
      return false;
    }
    // The receiver went from the line: nothing to leave, only the port to let go.
    ClosePort();
    LogItem(name + ": " + T(msg::kPortClosed));
    return true;
  }
  const bool left = ExitServiceMode();
  // A port that cannot even send the exit is let go all the same; keeping it open would only
  // fail the same way at every try.
  if (!left) NoteLostLink();
  ClosePort();
  LogItem(name + ": " + T(msg::kPortClosed));
  return left;
}

void ReceiverEngine::OpenPortButton() {
  if (portOpen_) {
    ui().message(T(msg::kPortAlreadyOpen), Icon::None);
    return;
  }
  OpenPort(link_.speed);
}

void ReceiverEngine::FlushCom() {
  port_.Flush();
}

void ReceiverEngine::ManualCommand(const std::string& text) {
  LogItem("> " + text);
  if (Send(text) == static_cast<int32_t>(text.size()) + 1) {
    port_.WaitforData();
    const std::string reply = ReadResponse(64, false);
    if (!reply.empty()) LogItem("< " + reply);
  } else {
    LogItem(T(msg::kErrorWritingCommand));
  }
  NoteLostLink();
}

}  // namespace tolvarin::receiver
