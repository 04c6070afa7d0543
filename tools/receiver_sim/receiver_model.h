// The simulated receiver: service-mode command lines in, replies out, with a 2 MB flash chip
// and a 2048-byte EEPROM behind them. Knows nothing of the serial line; the program around it
// moves the bytes and paces them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tolvarin::sim {

using Clock = std::chrono::steady_clock;

inline constexpr uint32_t kFlashBase = 0x7FE00000;
inline constexpr uint32_t kFlashSize = 0x200000;
inline constexpr uint32_t kEepromSize = 2048;

struct ReceiverOptions {
  std::string idLine = "DSX6072 V1.23";
  std::chrono::milliseconds eraseTime{50};
  int64_t silentAfter = -1;          // lines answered before the receiver goes silent
  std::set<int64_t> corruptReplies;  // line numbers (from 1) whose reply is corrupted
  std::set<int64_t> shortReplies;    // line numbers whose reply is cut short
  std::set<uint32_t> stuckWords;     // flash offsets of words that do not program
  std::set<uint32_t> stuckSectors;   // flash offsets inside sectors that do not erase
  bool noAccess = false;             // the access code gets no answer
  // Program set-ups ($A0 at $555, counted from 1) that do not reach the chip: the sequence
  // falls back to reading, and the acknowledgement comes back damaged.
  std::set<int64_t> failedProgramSetups;
};

// Erase sectors: 32 KB, 16 KB, 16 KB, 64 KB, then 128 KB sectors to the end of the chip.
struct Sector {
  uint32_t start;
  uint32_t size;
};
const std::vector<Sector>& SectorMap();
int SectorIndex(uint32_t offset);

class Receiver {
 public:
  explicit Receiver(ReceiverOptions options);

  std::string& flash() { return flash_; }
  std::string& eeprom() { return eeprom_; }

  // One command line without its CR; the reply to send (empty: none).
  std::string HandleLine(const std::string& line, Clock::time_point now);

  // The line speed the receiver runs at; changes after a speed command has been answered.
  long speed() const { return speed_; }
  bool inService() const { return inService_; }

  // Finishes an erase whose time is up (also done at every command).
  void Settle(Clock::time_point now);

  // Counters by name, for the statistics file.
  std::map<std::string, int64_t> Stats() const;
  void CountBytes(int64_t in, int64_t out) {
    bytesIn_ += in;
    bytesOut_ += out;
  }
  void CountGarbled(int64_t n) { garbled_ += n; }

 private:
  enum class FlashState { Read, Unlock1, Unlock2, Program, Erase1, Erase2, Erase3 };

  std::string Dispatch(const std::string& line, Clock::time_point now);
  std::string ReadFlashHex(uint32_t address, uint32_t bytes);
  void WriteWord(uint32_t address, uint32_t value, Clock::time_point now);
  uint8_t FlashByte(uint32_t offset) const;
  bool Busy() const { return erasing_ >= 0; }

  ReceiverOptions options_;
  std::string flash_;
  std::string eeprom_;
  long speed_ = 9600;
  bool inService_ = false;
  FlashState state_ = FlashState::Read;
  int erasing_ = -1;  // sector index while an erase runs
  bool chipErase_ = false;
  Clock::time_point eraseDone_{};
  bool toggle_ = false;  // the status bit that toggles between reads while erasing
  int64_t lineNumber_ = 0;
  int64_t programSetups_ = 0;
  bool damageReply_ = false;  // the bus write of this line failed: its reply is damaged

  std::map<std::string, int64_t> counts_;
  std::vector<int64_t> erases_;
  int64_t bytesIn_ = 0, bytesOut_ = 0, garbled_ = 0;
};

}  // namespace tolvarin::sim
