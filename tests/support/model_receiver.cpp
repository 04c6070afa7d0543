#include "support/model_receiver.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "receiver_sim/receiver_model.h"

namespace tolvarin::testing {

using sim::Clock;

struct ModelReceiver::Line {
  std::mutex m;
  std::unique_ptr<sim::Receiver> receiver;  // null once taken off the line
  bool checkSpeed = false;
};

namespace {

// The model receivers on their lines, by device path.
std::mutex g_linesMutex;
std::map<std::string, std::weak_ptr<ModelReceiver::Line>> g_lines;
int g_nextLine = 1;

bool Number(const std::string& text, int64_t& v) {
  std::string s = text;
  int base = 10;
  if (s.size() > 1 && s[0] == '$') {
    s = s.substr(1);
    base = 16;
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s = s.substr(2);
    base = 16;
  }
  char* end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, base);
  return !s.empty() && *end == '\0' && errno == 0 && v >= 0;
}

bool FlashOffset(const std::string& text, uint32_t& offset) {
  int64_t v = 0;
  if (!Number(text, v)) return false;
  if (v >= sim::kFlashBase) v -= sim::kFlashBase;
  if (v >= sim::kFlashSize) return false;
  offset = static_cast<uint32_t>(v);
  return true;
}

bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return true;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

long BaudOf(const std::string& settings) {
  // "baud=115200 parity=N ..." or "115200,n,8,1"
  const size_t at = settings.find("baud=");
  const std::string number = at == std::string::npos ? settings : settings.substr(at + 5);
  return std::strtol(number.c_str(), nullptr, 10);
}

// The engine's end of a model receiver's line. Replies come whole and at once; a line with
// no reply leaves nothing to wait for.
class ModelTransport : public receiver::Transport {
 public:
  void setComDevice(std::string comDevice) override { comDevice_ = std::move(comDevice); }
  void setEventPump(serial::EventPump) override {}
  int32_t Open(const std::string& deviceName, const std::string& settings) override {
    const std::string path = serial::DevicePathFor(deviceName, comDevice_);
    {
      std::lock_guard<std::mutex> lock(g_linesMutex);
      const auto it = g_lines.find(path);
      line_ = it == g_lines.end() ? nullptr : it->second.lock();
    }
    if (!line_) return Fail(ENOENT, "CommOpen (CreateFile)", "No such file or directory");
    const long baud = BaudOf(settings);
    if (baud != 9600 && baud != 38400 && baud != 115200)
      return Fail(EINVAL, "CommOpen (BuildCommDCB)", "Invalid argument");
    speed_ = baud;
    pending_.clear();
    partial_.clear();
    return 0;
  }
  int32_t Set(const std::string& settings) override {
    if (!line_) return Fail(EBADF, "CommSet", "Bad file descriptor");
    speed_ = BaudOf(settings);
    return 0;
  }
  int32_t Close() override {
    line_.reset();
    pending_.clear();
    return 0;
  }
  int32_t Flush() override {
    pending_.clear();
    return 0;
  }
  bool isOpen() const override { return line_ != nullptr; }
  int32_t Write(const std::string& data) override {
    if (!line_) return Fail(EBADF, "CommWrite", "Bad file descriptor");
    std::lock_guard<std::mutex> lock(line_->m);
    sim::Receiver* r = line_->receiver.get();
    if (!r) return Fail(EIO, "CommWrite", "Input/output error");
    r->CountBytes(static_cast<int64_t>(data.size()), 0);
    if (line_->checkSpeed && speed_ != r->speed()) {
      // Characters at another speed than the receiver listens at arrive as garbage.
      r->CountGarbled(static_cast<int64_t>(data.size()));
      partial_.clear();
      return static_cast<int32_t>(data.size());
    }
    for (char c : data) {
      if (c == '\r') {
        const std::string reply = r->HandleLine(partial_, Clock::now());
        r->CountBytes(0, static_cast<int64_t>(reply.size()));
        pending_ += reply;
        partial_.clear();
      } else if (c != '\n') {
        partial_ += c;
      }
    }
    return static_cast<int32_t>(data.size());
  }
  int32_t WaitforData() override {
    if (!line_) return Fail(EBADF, "CommWaitforData", "Bad file descriptor");
    return pending_.empty() ? -1 : static_cast<int32_t>(pending_.size());
  }
  int32_t Read(std::string& data, int32_t length) override {
    data.clear();
    if (!line_) return Fail(EBADF, "CommRead", "Bad file descriptor");
    const size_t n = std::min(pending_.size(), static_cast<size_t>(std::max(length, 0)));
    data = pending_.substr(0, n);
    pending_.erase(0, n);
    return static_cast<int32_t>(n);
  }
  int32_t ErrorText(std::string& text) const override {
    text = "Error (" + std::to_string(error_.code) + "): " + error_.source + " - " + error_.message;
    return error_.code;
  }
  const serial::CommErrorRecord& error() const override { return error_; }
  uint64_t errorCount() const override { return errorCount_; }

 private:
  int32_t Fail(int code, const std::string& source, const std::string& message) {
    error_ = {code, source, message};
    ++errorCount_;
    return -1;
  }
  std::shared_ptr<ModelReceiver::Line> line_;
  std::string comDevice_;
  long speed_ = 9600;
  std::string partial_;  // the command line not yet ended by its CR
  std::string pending_;  // reply bytes not yet taken
  serial::CommErrorRecord error_;
  uint64_t errorCount_ = 0;
};

}  // namespace

ModelReceiver::ModelReceiver(std::vector<std::string> options) : options_(std::move(options)) {}

ModelReceiver::~ModelReceiver() {
  if (running()) Stop();
}

bool ModelReceiver::running() const {
  return line_ != nullptr;
}

bool ModelReceiver::Start() {
  if (running()) Stop();
  sim::ReceiverOptions o;
  std::string image, eeprom, fwId;
  bool haveFwId = false, checkSpeed = false;
  uint32_t fwIdOffset = 1540476;
  for (size_t i = 0; i < options_.size(); ++i) {
    const std::string& a = options_[i];
    const bool hasValue = i + 1 < options_.size();
    const std::string v = hasValue ? options_[i + 1] : std::string();
    auto bad = [&] {
      error_ = "bad option " + a + (hasValue ? " " + v : std::string());
      return false;
    };
    int64_t n = 0;
    uint32_t offset = 0;
    if (a == "--no-access") {
      o.noAccess = true;
      continue;
    }
    if (a == "--check-speed" || a == "--pace") {
      checkSpeed = true;
      continue;
    }
    if (!hasValue) return bad();
    ++i;
    if (a == "--image") {
      if (!ReadAll(v, image) || image.size() > sim::kFlashSize) return bad();
    } else if (a == "--eeprom") {
      if (!ReadAll(v, eeprom) || eeprom.size() > sim::kEepromSize) return bad();
    } else if (a == "--id-line") {
      o.idLine = v;
    } else if (a == "--fw-id") {
      fwId = v;
      haveFwId = true;
    } else if (a == "--fw-id-offset") {
      if (!FlashOffset(v, fwIdOffset)) return bad();
    } else if (a == "--erase-ms") {
      if (!Number(v, n)) return bad();
      o.eraseTime = std::chrono::milliseconds(n);
    } else if (a == "--silent-after") {
      if (!Number(v, n)) return bad();
      o.silentAfter = n;
    } else if (a == "--corrupt-reply" || a == "--short-reply" || a == "--fail-autoselect") {
      if (!Number(v, n)) return bad();
      (a == "--corrupt-reply" ? o.corruptReplies
       : a == "--short-reply" ? o.shortReplies
                              : o.failedProgramSetups)
          .insert(n);
    } else if (a == "--stuck-word" || a == "--stuck-sector") {
      if (!FlashOffset(v, offset)) return bad();
      if (a == "--stuck-word")
        o.stuckWords.insert(offset & ~3u);
      else
        o.stuckSectors.insert(offset);
    } else if (a == "--dump-flash") {
      dumpFlash_ = v;
    } else if (a == "--dump-eeprom") {
      dumpEeprom_ = v;
    } else {
      return bad();
    }
  }
  auto receiver = std::make_unique<sim::Receiver>(o);
  receiver->flash().replace(0, image.size(), image);
  receiver->eeprom().replace(0, eeprom.size(), eeprom);
  if (haveFwId) {
    const std::string marker = "BEGINNING_ID" + fwId + std::string(1, '\0');
    if (fwIdOffset + marker.size() > sim::kFlashSize) {
      error_ = "--fw-id does not fit at that offset";
      return false;
    }
    receiver->flash().replace(fwIdOffset, marker.size(), marker);
  }
  line_ = std::make_shared<Line>();
  line_->receiver = std::move(receiver);
  line_->checkSpeed = checkSpeed;
  std::lock_guard<std::mutex> lock(g_linesMutex);
  devicePath_ = "/model/receiver" + std::to_string(g_nextLine++);
  g_lines[devicePath_] = line_;
  return true;
}

int ModelReceiver::Stop() {
  if (!line_) return -1;
  {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.erase(devicePath_);
  }
  std::unique_ptr<sim::Receiver> r;
  {
    std::lock_guard<std::mutex> lock(line_->m);
    r = std::move(line_->receiver);
  }
  line_.reset();
  r->Settle(Clock::now() + std::chrono::hours(1));
  stats_ = r->Stats();
  if (!dumpFlash_.empty()) WriteAll(dumpFlash_, r->flash());
  if (!dumpEeprom_.empty()) WriteAll(dumpEeprom_, r->eeprom());
  return 0;
}

int64_t ModelReceiver::Stat(const std::string& key) const {
  const auto it = stats_.find(key);
  return it == stats_.end() ? -1 : it->second;
}

std::unique_ptr<receiver::Transport> ModelReceiver::MakeTransport() {
  return std::make_unique<ModelTransport>();
}

}  // namespace tolvarin::testing
