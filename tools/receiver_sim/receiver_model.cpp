/*
 * Models the receiver's side of service mode. HandleLine numbers each command line, applies the
 * configured silence, settles any erase whose time is up and passes the line to Dispatch, then
 * damages or shortens the reply if the options name that line. Dispatch recognises each command by
 * its fixed prefix and length; flash writes go through WriteWord, a state machine of unlock and
 * command cycles, and flash reads go through ReadFlashHex and FlashByte. An erase only starts a
 * timer: Settle fills the sector with $FF later, and until then reads of the erasing area return
 * status bits instead of data. Events increment named counters that Stats returns together with
 * per-sector erase counts.
 */
#include "receiver_model.h"

#include <cstdio>

namespace tolvarin::sim {
namespace {

// Compared against the raw line before case folding, and accepted whether or not the receiver is
// already in service.
const char* const kAccessCode = "NORQUAL";
// Both speed commands are matched whole against the upper-cased line; no field inside them is
// parsed.
const char* const kSpeed38400 = "0210200040000051";
const char* const kSpeed115200 = "021020004000001B";

// Word addresses $555 and $2AA of the chip, seen as byte offsets on the 32-bit bus.
constexpr uint32_t kUnlockA = 0x555;
constexpr uint32_t kUnlockB = 0x2AA;

// Parses count hex digits of either case starting at pos into value. It fails without touching
// value if the range runs past the end or holds a non-hex character. For example, "0221FF7FE00000"
// read at 6 for 8 digits gives 0x7FE00000; eight digits fill exactly 32 bits.
bool HexValue(const std::string& s, size_t pos, size_t count, uint32_t& value) {
  if (pos + count > s.size()) return false;
  uint32_t v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = s[i];
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    v = (v << 4) | d;
  }
  value = v;
  return true;
}

// Upper case and zero-padded to digits, so Hex(0x3A, 2) is "3A" and Hex(kFlashBase, 8) is
// "7FE00000".
std::string Hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// The word address the chip decodes from a bus address (its low address lines).
uint32_t ChipWord(uint32_t offset) {
  // Drops the two byte-lane bits and keeps 11 bits: bus offset 0x1554 gives word 0x555 and 0xAA8
  // gives 0x2AA, and higher offsets alias onto the same words.
  return (offset >> 2) & 0x7FF;
}

// One character of a reply changed, deterministically: the middle one before the CR, in a
// long reply moved along by the line number, so that damage to repeated reads of one address
// differs as noise on a line does; a hex digit stays a hex digit so the reply still decodes,
// only to the wrong value.
void Corrupt(std::string& reply, int64_t line) {
  if (reply.empty()) return;
  // The trailing CR is left out of body, so the CR itself is never the changed character.
  const size_t body = reply.back() == '\r' && reply.size() > 1 ? reply.size() - 1 : reply.size();
  const size_t along = body > 64 ? static_cast<size_t>(line % 7) : 0;
  char& c = reply[(body - 1) / 2 + along];
  // Digits and A to F step to a neighbouring hex digit, so the reply still decodes; any other
  // character becomes '?'.
  if (c >= '0' && c <= '8') {
    c = static_cast<char>(c + 1);
  } else if (c == '9') {
    c = '0';
  } else if (c == 'F') {
    c = 'E';
  } else if (c >= 'A' && c <= 'E') {
    c = static_cast<char>(c + 1);
  } else {
    c = '?';
  }
}

}  // namespace

// Built once, on first call. The four boot sectors end at 0x20000 (0x8000+0x4000+0x4000+0x10000),
// then 15 sectors of 128 KB fill the 2 MB, 19 sectors in all. They are in address order, which the
// sector indexes used by SectorIndex, erases_ and Stats depend on.
const std::vector<Sector>& SectorMap() {
  static const std::vector<Sector> map = [] {
    std::vector<Sector> m{{0x0000, 0x8000}, {0x8000, 0x4000}, {0xC000, 0x4000}, {0x10000, 0x10000}};
    for (uint32_t s = 0x20000; s < kFlashSize; s += 0x20000) m.push_back({s, 0x20000});
    return m;
  }();
  return map;
}

// Linear search; an offset at or beyond kFlashSize matches no sector and gives -1.
int SectorIndex(uint32_t offset) {
  const auto& map = SectorMap();
  for (size_t i = 0; i < map.size(); ++i)
    if (offset >= map[i].start && offset < map[i].start + map[i].size) return static_cast<int>(i);
  return -1;
}

// Both memories start erased to $FF, and erases_ holds one counter for each sector of the map.
Receiver::Receiver(ReceiverOptions options)
    : options_(std::move(options)),
      flash_(kFlashSize, '\xFF'),
      eeprom_(kEepromSize, '\xFF'),
      erases_(SectorMap().size(), 0) {
  // Every counter name is inserted at zero, so Stats lists it even if it is never hit.
  for (const char* key : {"cmd_access",
                          "cmd_exit",
                          "cmd_speed_38400",
                          "cmd_speed_115200",
                          "cmd_test",
                          "cmd_read_flash_256",
                          "cmd_read_flash_4",
                          "cmd_write_word",
                          "cmd_read_eeprom",
                          "cmd_write_eeprom",
                          "lines",
                          "unknown_lines",
                          "ignored_outside_service",
                          "silenced_lines",
                          "words_programmed",
                          "words_programmed_ff",
                          "writes_without_setup",
                          "writes_while_busy",
                          "writes_outside_flash",
                          "reads_outside_flash",
                          "stuck_word_hits",
                          "stuck_sector_hits",
                          "chip_erases",
                          "corrupted_replies",
                          "short_replies",
                          "failed_program_setups",
                          "eeprom_bytes_written"})
    counts_[key] = 0;
}

// Does nothing unless an erase is running and its deadline has passed. It then erases one sector,
// or all of them for a chip erase, and leaves the busy state. A sector holding any stuck-sector
// offset keeps its contents and counts one hit for that erase instead.
void Receiver::Settle(Clock::time_point now) {
  if (!Busy() || now < eraseDone_) return;
  const auto& map = SectorMap();
  auto eraseSector = [&](size_t i) {
    bool stuck = false;
    for (uint32_t off : options_.stuckSectors)
      if (SectorIndex(off) == static_cast<int>(i)) stuck = true;
    if (stuck) {
      ++counts_["stuck_sector_hits"];
      return;
    }
    // This form of replace overwrites exactly the sector's range with $FF and leaves the string's
    // length unchanged.
    flash_.replace(map[i].start, map[i].size, map[i].size, '\xFF');
  };
  if (chipErase_) {
    for (size_t i = 0; i < map.size(); ++i) eraseSector(i);
  } else {
    eraseSector(static_cast<size_t>(erasing_));
  }
  erasing_ = -1;
  chipErase_ = false;
}

// offset is relative to the chip; past the chip it reads as 0.
uint8_t Receiver::FlashByte(uint32_t offset) const {
  if (offset >= kFlashSize) return 0;
  if (Busy() && (chipErase_ || SectorIndex(offset) == erasing_)) {
    // Status polling while the embedded erase runs: DQ6 toggles from one read to the next,
    // DQ7 reads 0; never the erased value.
    return (offset & 1) == 0 && toggle_ ? 0x40 : 0x00;
  }
  return static_cast<uint8_t>(flash_[offset]);
}

// Bytes from the address on, four at a time, each group sent as a 32-bit word with its last
// byte first.
std::string Receiver::ReadFlashHex(uint32_t address, uint32_t bytes) {
  std::string hex;
  hex.reserve(bytes * 2);
  // Bytes below kFlashBase read as 00, and the whole request counts once as a read outside the
  // flash.
  const bool inFlash = address >= kFlashBase;
  if (!inFlash) ++counts_["reads_outside_flash"];
  for (uint32_t i = 0; i < bytes; i += 4) {
    for (int k = 3; k >= 0; --k) {
      const uint32_t a = address + i + static_cast<uint32_t>(k);
      // For stored bytes 11 22 33 44 this group is sent as "44332211".
      const uint8_t b = a >= kFlashBase ? FlashByte(a - kFlashBase) : 0;
      hex += Hex(b, 2);
    }
  }
  // Toggled once per read command, not per byte: successive status reads of the erasing area
  // return 0x40 and then 0x00 on even offsets, while odd offsets always read 0.
  if (Busy()) toggle_ = !toggle_;
  return hex;
}

// Command cycles use only the low 16 bits of value and the chip word address; the full 32-bit
// value matters only as the data of a program cycle.
void Receiver::WriteWord(uint32_t address, uint32_t value, Clock::time_point now) {
  if (address < kFlashBase) {
    ++counts_["writes_outside_flash"];
    return;
  }
  const uint32_t offset = address - kFlashBase;
  const uint32_t low = value & 0xFFFF;
  if (Busy()) {
    // The chip ignores commands while its embedded erase runs.
    ++counts_["writes_while_busy"];
    return;
  }
  // Reset to read mode; in a program cycle the write is the data, whatever its value.
  if (low == 0xF0 && state_ != FlashState::Program) {
    state_ = FlashState::Read;
    return;
  }
  const uint32_t word = ChipWord(offset);
  // Program is AA to 555, 55 to 2AA, A0 to 555, then the data. Erase is AA, 55, 80 to 555, then
  // AA, 55, followed by 30 to any address in a sector or 10 to 555 for the whole chip. Any write
  // off this sequence drops back to Read.
  switch (state_) {
    case FlashState::Read:
      if (word == kUnlockA && low == 0xAA) {
        state_ = FlashState::Unlock1;
      } else {
        // Only a stray write in Read is counted; a wrong step later in a sequence resets without
        // counting.
        ++counts_["writes_without_setup"];
      }
      return;
    case FlashState::Unlock1:
      state_ = word == kUnlockB && low == 0x55 ? FlashState::Unlock2 : FlashState::Read;
      return;
    case FlashState::Unlock2:
      if (word == kUnlockA && low == 0xA0) {
        state_ = FlashState::Program;
        // programSetups_ counts every A0 set-up from 1, including failed ones. A listed set-up
        // returns to Read, so the following data write is not programmed, and this line's reply is
        // damaged.
        if (options_.failedProgramSetups.count(++programSetups_)) {
          ++counts_["failed_program_setups"];
          state_ = FlashState::Read;
          damageReply_ = true;
        }
      } else if (word == kUnlockA && low == 0x80) {
        state_ = FlashState::Erase1;
      } else {
        state_ = FlashState::Read;
      }
      return;
    case FlashState::Program: {
      state_ = FlashState::Read;
      ++counts_["words_programmed"];
      if (value == 0xFFFFFFFF) ++counts_["words_programmed_ff"];
      // A stuck word is matched by its 4-byte-aligned offset and left unchanged, yet it still
      // counts as programmed.
      if (options_.stuckWords.count(offset & ~3u)) {
        ++counts_["stuck_word_hits"];
        return;
      }
      // Programming can only clear bits.
      for (uint32_t k = 0; k < 4 && offset + k < kFlashSize; ++k) {
        auto& b = flash_[offset + k];
        b = static_cast<char>(static_cast<uint8_t>(b) & ((value >> (8 * k)) & 0xFF));
      }
      return;
    }
    case FlashState::Erase1:
      state_ = word == kUnlockA && low == 0xAA ? FlashState::Erase2 : FlashState::Read;
      return;
    case FlashState::Erase2:
      state_ = word == kUnlockB && low == 0x55 ? FlashState::Erase3 : FlashState::Read;
      return;
    case FlashState::Erase3:
      state_ = FlashState::Read;
      // 30 starts a sector erase at whatever address it goes to, without checking the word; only
      // the deadline is set here.
      if (low == 0x30) {
        erasing_ = SectorIndex(offset);
        // An offset past the chip leaves erasing_ at -1, so the receiver never becomes busy.
        if (erasing_ < 0) return;
        ++erases_[static_cast<size_t>(erasing_)];
        eraseDone_ = now + options_.eraseTime;
        toggle_ = false;
      } else if (word == kUnlockA && low == 0x10) {
        ++counts_["chip_erases"];
        chipErase_ = true;
        // Here erasing_ 0 only marks the receiver busy, and chipErase_ makes every offset read as
        // status. The time allowed is one eraseTime per sector, 19 × 50 ms = 950 ms by default.
        erasing_ = 0;
        eraseDone_ = now + options_.eraseTime * static_cast<int>(SectorMap().size());
        toggle_ = false;
      }
      return;
  }
}

std::string Receiver::HandleLine(const std::string& line, Clock::time_point now) {
  // Every line is numbered, including silenced ones, so the numbers in the options count each line
  // the client sent.
  const int64_t n = ++lineNumber_;
  ++counts_["lines"];
  if (options_.silentAfter >= 0 && n > options_.silentAfter) {
    ++counts_["silenced_lines"];
    return {};
  }
  // Settling first lets a command that arrives after the deadline see the erased data.
  Settle(now);
  // Cleared for each line, so only a failed set-up within this line's write damages its reply.
  damageReply_ = false;
  std::string reply = Dispatch(line, now);
  if (!reply.empty() && (options_.corruptReplies.count(n) || damageReply_)) {
    Corrupt(reply, n);
    ++counts_["corrupted_replies"];
  }
  // Shortening runs after corruption: "022\r" becomes "02", losing its CR.
  if (!reply.empty() && options_.shortReplies.count(n)) {
    reply.resize(reply.size() / 2);
    ++counts_["short_replies"];
  }
  return reply;
}

std::string Receiver::Dispatch(const std::string& text, Clock::time_point now) {
  if (text == kAccessCode) {
    ++counts_["cmd_access"];
    if (options_.noAccess) return {};
    inService_ = true;
    return options_.idLine + "\r";
  }
  if (!inService_) {
    ++counts_["ignored_outside_service"];
    return {};
  }
  // Hex digits are taken in either case.
  std::string line = text;
  for (auto& c : line)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (line == "100") {
    ++counts_["cmd_exit"];
    inService_ = false;
    speed_ = 9600;  // the caller sends the reply first, at the old speed
    return "100\r";
  }
  if (line == kSpeed38400 || line == kSpeed115200) {
    const bool fast = line == kSpeed115200;
    ++counts_[fast ? "cmd_speed_115200" : "cmd_speed_38400"];
    speed_ = fast ? 115200 : 38400;
    // The bare "0" has no CR, and the new speed_ applies from the next line; main paces this reply
    // at the speed it read before the call.
    return "0";
  }
  if (line == "09E") {
    ++counts_["cmd_test"];
    return "09\r";
  }
  uint32_t a = 0, v = 0;
  // Read: a 6-character prefix, then an 8-digit bus address; the reply echoes "022" before the
  // data.
  if (line.size() == 14 && line.compare(0, 6, "0221FF") == 0 && HexValue(line, 6, 8, a)) {
    ++counts_["cmd_read_flash_256"];
    return "022" + ReadFlashHex(a, 256) + "\r";
  }
  if (line.size() == 14 && line.compare(0, 6, "022104") == 0 && HexValue(line, 6, 8, a)) {
    ++counts_["cmd_read_flash_4"];
    return "022" + ReadFlashHex(a, 4) + "\r";
  }
  // Write: "0220", an 8-digit address and an 8-digit value, 20 characters in all. The
  // acknowledgement is the same whatever WriteWord did with the write.
  if (line.size() == 20 && line.compare(0, 4, "0220") == 0 && HexValue(line, 4, 8, a) &&
      HexValue(line, 12, 8, v)) {
    ++counts_["cmd_write_word"];
    WriteWord(a, v, now);
    return "022\r";
  }
  // EEPROM read: "061", a 4-digit address and a 2-digit count from 1 to $80, all within the 2048
  // bytes. The line "061001002" reads the bytes at $0010 and $0011 and answers "0610010" followed
  // by their four hex digits.
  if (line.size() == 9 && line.compare(0, 3, "061") == 0 && HexValue(line, 3, 4, a) &&
      HexValue(line, 7, 2, v) && v >= 1 && v <= 0x80 && a + v <= kEepromSize) {
    ++counts_["cmd_read_eeprom"];
    std::string reply = line.substr(0, 7);
    for (uint32_t i = 0; i < v; ++i) reply += Hex(static_cast<uint8_t>(eeprom_[a + i]), 2);
    return reply + "\r";
  }
  // EEPROM write: an odd length of at least 9 leaves a whole number of data bytes, at least one.
  if (line.size() >= 9 && line.size() % 2 == 1 && line.compare(0, 3, "060") == 0 &&
      HexValue(line, 3, 4, a)) {
    // For example, an 11-character line gives (11-7)/2 = 2 bytes.
    const uint32_t count = static_cast<uint32_t>(line.size() - 7) / 2;
    std::string bytes;
    // Bytes are collected first and stored only if every pair parses, so a bad digit stores
    // nothing and the line is counted as unknown.
    bool ok = count <= 0x80 && a + count <= kEepromSize;
    for (uint32_t i = 0; ok && i < count; ++i) {
      ok = HexValue(line, 7 + 2 * i, 2, v);
      bytes += static_cast<char>(v);
    }
    if (ok) {
      ++counts_["cmd_write_eeprom"];
      counts_["eeprom_bytes_written"] += count;
      eeprom_.replace(a, count, bytes);
      return "060\r";
    }
  }
  ++counts_["unknown_lines"];
  return {};
}

// Returns a copy of the counters plus derived entries: one erase count per sector keyed by its bus
// address (such as "erase_7FE00000"), their total, the byte counts from CountBytes, the current
// speed and the service flag as 0 or 1.
std::map<std::string, int64_t> Receiver::Stats() const {
  auto s = counts_;
  int64_t total = 0;
  const auto& map = SectorMap();
  for (size_t i = 0; i < map.size(); ++i) {
    s["erase_" + Hex(kFlashBase + map[i].start, 8)] = erases_[i];
    total += erases_[i];
  }
  s["erases"] = total;
  s["bytes_in"] = bytesIn_;
  s["bytes_out"] = bytesOut_;
  s["garbled_bytes"] = garbled_;
  s["speed"] = speed_;
  s["in_service"] = inService_ ? 1 : 0;
  return s;
}

}  // namespace tolvarin::sim
