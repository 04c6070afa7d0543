// The service-mode command lines the tool sends and the decoding of the replies it reads.
// Pure text work: nothing here touches the port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvarin::receiver {

inline constexpr uint32_t kFlashBase = 0x7FE00000;
inline constexpr int64_t kBlockBytes = 65536;
inline constexpr int64_t kEepromSize = 2048;
inline constexpr int64_t kEepromChunk = 128;
inline constexpr int kFlashReadBytes = 256;

inline constexpr const char* kAccessCode = "NORQUAL";
inline constexpr const char* kExitCommand = "100";
inline constexpr const char* kTestCommand = "09E";
inline constexpr const char* kTestReply = "09";
inline constexpr const char* kFlashAck = "022";
// The flash chip's reset ($F0): back to reading, out of any command sequence left unfinished.
inline constexpr const char* kFlashResetCommand = "02207FE00000000000F0";
inline constexpr const char* kEepromAck = "060";
inline constexpr const char* kModelPrefixList = "DCI,DCX,DSI,DST,DSX,DTV,DTX,INS";

// Reply lengths asked for: header, hex digits and the closing CR.
inline constexpr int kFlashReadReply = 3 + 512 + 1;
inline constexpr int kEepromReadReply = 7 + 256 + 1;
inline constexpr int kIdentificationReply = 64;

// A flash address or 32-bit value as sent: 8 upper-case hex digits.
std::string Hex8(int64_t value);

// "baud=" + speed + " parity=E data=7 stop=1".
std::string LineSettings(const std::string& speed);
// The memory write that switches the receiver's line speed; empty for "9600" (no command).
std::string SpeedCommand(const std::string& speed);

std::string FlashReadCommand(uint32_t address);      // 256 bytes
std::string FlashWordReadCommand(uint32_t address);  // one 32-bit word
// The word's bytes travel most significant first: DataArea bytes b0 b1 b2 b3 go as b3 b2 b1 b0.
std::string WordHex(std::string_view word);
std::string FlashWriteCommand(uint32_t address, std::string_view word);
// A bus write to the flash ("0220" + address + value): one cycle of the chip's command set.
bool IsFlashWriteCommand(std::string_view command);

std::string EepromReadCommand(uint32_t address);
std::string EepromWriteCommand(uint32_t address, std::string_view data);

// A 256-byte flash read reply: 3 header characters (not checked), 512 hex digits, CR. Each
// 8-digit word is stored least significant byte first. Anything short, unterminated or not
// hex is refused, so a damaged reply can never shift or corrupt the image it is read into.
bool DecodeFlashRead(std::string_view reply, std::string& bytes);
// A 128-byte EEPROM read reply: 7 header characters, 256 hex digits in byte order, CR.
bool DecodeEepromRead(std::string_view reply, std::string& bytes);

// The model check on the identification line: the first three characters, upper-cased, occur
// in the model prefix list, or the line names one of the two known board numbers.
bool ModelAccepted(const std::string& identificationLine);

// The identification line as kept: CR and LF removed, blanks trimmed.
std::string CleanLine(std::string_view reply);

// Log time suffix: " (1 min,15 sec)", " (60 sec)", empty for 0 or less.
std::string TimeSuffix(double seconds);

}  // namespace tolvarin::receiver
