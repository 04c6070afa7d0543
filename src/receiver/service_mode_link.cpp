// The link: opening and closing the port, entering and leaving service mode, the speed
// change, the connection test, Connect, Disconnect and the single-step commands.
#include "core/text_format.h"
#include "receiver/protocol.h"
#include "receiver/receiver_session.h"
#include "serial/serial_port.h"

namespace tolvarin::receiver {

int32_t ReceiverSession::Send(const std::string& line) {
  return serial::CommWrite(GetPortNr(), line + "\r");
}

std::string ReceiverSession::ReadResponse(int32_t maximum, bool quiet) {
  std::string data;
  const int32_t n = serial::CommRead(GetPortNr(), data, maximum);
  if (n >= 1) return data;
  if (!quiet) LogItem(n < 0 ? T(msg::kErrorReadingResponse) : T(msg::kNoResponseData));
  return {};
}

bool ReceiverSession::ReadWriteFlash(const std::string& command, const std::string& expected) {
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorWritingCommand));
    return false;
  }
  if (serial::WaitforData(GetPortNr()) == -1) LogItem(T(msg::kTimeOut));
  const std::string reply = ReadResponse(static_cast<int32_t>(expected.size()) + 1, false);
  return reply == expected + "\r";
}

bool ReceiverSession::OpenPort(const std::string& speed) {
  const std::string name = GetPortName();
  serial::SetEventPump(&ws_.ui);
  if (serial::CommOpen(GetPortNr(), name, LineSettings(speed)) != 0) {
    std::string text;
    serial::CommErrorText(text);
    LogItem(name + ": " + text);
    portFrameEnabled = true;
    return false;
  }
  portOpen_ = true;
  currentSpeed_ = speed;
  SetLights(true);
  LogItem(name + ": " + T(msg::kPortOpen));
  portFrameEnabled = false;
  return true;
}

void ReceiverSession::ClosePort() {
  serial::CommClose(GetPortNr());
  connected_ = false;
  portOpen_ = false;
  SetLights(true);
  portFrameEnabled = speedFrameEnabled = true;
}

std::string ReceiverSession::EnterServiceMode(bool enableOperations) {
  if (Send(kAccessCode) != 8) {
    LogItem(T(msg::kServiceModeNotEntered));
    return {};
  }
  LogItem(T(msg::kEnteringServiceMode));
  serial::WaitforData(GetPortNr());
  const std::string reply = ReadResponse(kIdentificationReply, false);
  if (reply.empty()) {
    ClosePort();
    return {};
  }
  identificationLine_ = CleanLine(reply);
  // A new service-mode link: the ID of the receiver met before is not this one's.
  receiverId_.clear();
  receiverCaption_ = identificationLine_;
  connected_ = true;
  SetLights(enableOperations);
  if (!ModelAccepted(identificationLine_))
    ws_.ui.message(T(msg::kReceiverNotRecognised) + kCrLf + T(msg::kOnlyPhilipsSupported), Icon::Exclamation);
  return identificationLine_;
}

bool ReceiverSession::ExitServiceMode() {
  if (Send(kExitCommand) != 4) {
    serial::CommFlush(GetPortNr());
    LogItem(T(msg::kErrorExitingServiceMode));
    return false;
  }
  LogItem(T(msg::kExitServiceMode));
  if (serial::WaitforData(GetPortNr()) != -1) {
    const std::string reply = ReadResponse(4, false);
    if (!reply.empty()) LogItem(reply);
  }
  receiverCaption_.clear();
  connected_ = false;
  SetLights(true);
  return true;
}

void ReceiverSession::ChangeSpeed(bool logReply) {
  const std::string speed = GetSelectedSpeed();
  if (speed == "9600") return;
  currentSpeed_ = speed;
  const std::string command = SpeedCommand(speed);
  if (Send(command) != static_cast<int32_t>(command.size()) + 1) {
    LogItem(T(msg::kErrorChangingSpeed));
    return;
  }
  LogItem(T(msg::kChangeSpeedTo) + " " + speed);
  serial::WaitforData(GetPortNr());
  const std::string reply = ReadResponse(1, true);
  if (!reply.empty() && logReply) LogItem(reply);
  serial::CommSet(GetPortNr(), LineSettings(speed));
  SetLights(true);
}

bool ReceiverSession::TestConnection() {
  if (ReadWriteFlash(kTestCommand, kTestReply)) {
    LogItem(T(msg::kConnectionTestedOk) + " " + GetSelectedSpeed());
    return true;
  }
  LogItem(T(msg::kErrorTestingConnection));
  return false;
}

bool ReceiverSession::Connect() {
  if (connected_) {
    ws_.ui.message(T(msg::kAlreadyConnected), Icon::None);
    return false;
  }
  if (portOpen_) {
    ws_.ui.message(T(msg::kPortAlreadyOpen), Icon::None);
    return false;
  }
  if (!OpenPort("9600")) return false;
  const std::string line = EnterServiceMode(false);
  if (line.empty()) {
    ClosePort();
    return false;
  }
  ChangeSpeed(false);
  TestConnection();
  receiverId_ = GetReceiverId(line);
  receiverCaption_ = line + " (" + receiverId_ + ")";
  SetLights(true);
  speedFrameEnabled = false;
  return connected_;
}

bool ReceiverSession::Disconnect() {
  if (!connected_) {
    ws_.ui.message(T(msg::kNotConnected), Icon::None);
    return false;
  }
  const std::string name = GetPortName();
  if (!ExitServiceMode()) return false;
  ClosePort();
  LogItem(name + ": " + T(msg::kPortClosed));
  return true;
}

void ReceiverSession::OpenPortButton() {
  if (portOpen_) {
    ws_.ui.message(T(msg::kPortAlreadyOpen), Icon::None);
    return;
  }
  OpenPort(GetSelectedSpeed());
}

void ReceiverSession::FlushCom() {
  serial::CommFlush(GetPortNr());
}

void ReceiverSession::ManualCommand(const std::string& text) {
  LogItem("> " + text);
  if (Send(text) == static_cast<int32_t>(text.size()) + 1) {
    serial::WaitforData(GetPortNr());
    const std::string reply = ReadResponse(64, false);
    if (!reply.empty()) LogItem("< " + reply);
  } else {
    LogItem(T(msg::kErrorWritingCommand));
  }
}

}  // namespace tolvarin::receiver
