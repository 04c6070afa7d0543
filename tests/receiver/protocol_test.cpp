// Command lines and reply decoding.
#include "receiver/protocol.h"

#include <gtest/gtest.h>

#include "core/text_format.h"

namespace tolvarin::receiver {
namespace {

// Builds a byte string from ints, each narrowed to char, so values up to 0xFF give the raw byte.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ReceiverProtocol, CommandLines) {
  const struct {
    std::string got, want;
  } cases[] = {
      {FlashReadCommand(0x7FF7817C), "0221FF7FF7817C"},
      {FlashWordReadCommand(0x7FE00010), "0221047FE00010"},
      {FlashWriteCommand(0x7FE00004, Bytes({0x01, 0x02, 0x03, 0xAB})), "02207FE00004AB030201"},
      {EepromReadCommand(0x780), "061078080"},
      {EepromWriteCommand(0x80, Bytes({0x00, 0xFF, 0x5A})),
       "0600080"
       "00FF5A"},
      {SpeedCommand("38400"), "0210200040000051"},
      {SpeedCommand("115200"), "021020004000001B"},
      {SpeedCommand("9600"), ""},
      {LineSettings("9600"), "baud=9600 parity=E data=7 stop=1"},
  };
  // Each builder's line is compared whole; a speed with no command, such as 9600, gives an empty
  // string.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // 128 bytes as 256 hex digits plus the 7 characters before them, as in the 0x80 case above.
  EXPECT_EQ(EepromWriteCommand(0, std::string(128, '\0')).size(), 263u);
}

TEST(ReceiverProtocol, FlashReplyIsDecodedWordByWordAndDamagedRepliesAreRefused) {
  std::string hex;
  // 64 words of eight hex digits each, 512 digits in all; the last pair numbers the word.
  for (int w = 0; w < 64; ++w) hex += "AABBCC" + HexPad(w, 2);
  std::string bytes;
  ASSERT_TRUE(DecodeFlashRead("022" + hex + "\r", bytes));
  ASSERT_EQ(bytes.size(), 256u);
  // Each word is stored lowest byte first: AABBCC00 gives 00 CC BB AA, so 64 words give 256 bytes.
  EXPECT_EQ(bytes.substr(0, 8), Bytes({0x00, 0xCC, 0xBB, 0xAA, 0x01, 0xCC, 0xBB, 0xAA}));
  // Lower-case digits are hex too.
  EXPECT_TRUE(DecodeFlashRead("022" + ToLower(hex) + "\r", bytes));

  std::string nonHex = hex;
  nonHex[100] = 'G';
  // Refused in turn: empty, header only, no closing carriage return, half the digits, one non-hex
  // digit, and a shifted header with a stray character.
  const std::string damaged[] = {"",
                                 "022",
                                 "022" + hex,
                                 "022" + hex.substr(0, 256) + "\r",
                                 "022" + nonHex + "\r",
                                 "0022" + hex.substr(1) + "X"};
  for (const auto& r : damaged) {
    EXPECT_FALSE(DecodeFlashRead(r, bytes)) << r.size();
    // A refused reply leaves the output empty, even though the earlier successful decode had
    // filled it.
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(ReceiverProtocol, EepromReplyKeepsByteOrder) {
  std::string hex;
  for (int i = 0; i < 128; ++i) hex += HexPad(i, 2);
  std::string bytes;
  // EEPROM bytes keep the order of the digits, unlike flash words: 00, 01, 02 and so on.
  ASSERT_TRUE(DecodeEepromRead("0610000" + hex + "\r", bytes));
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 3), Bytes({0, 1, 2}));
  // A reply with no data, or with only 100 of the 128 bytes, is refused.
  EXPECT_FALSE(DecodeEepromRead("0610000", bytes));
  EXPECT_FALSE(DecodeEepromRead("0610000" + hex.substr(0, 200) + "\r", bytes));
}

TEST(ReceiverProtocol, ModelCheck) {
  const struct {
    const char* line;
    bool accepted;
  } cases[] = {
      {"DSX6072 V1.23", true},  {"dsx6072", true},  {"I,D something", true},
      {"ABC 6071 board", true}, {"XYZ 6072", true}, {"ABC V1.0", false},
      {"PHILIPS", false},
  };
  // The cases accept a line that contains 6071 or 6072, in upper or lower case, or that starts
  // with I,D, and refuse the rest.
  for (const auto& c : cases) EXPECT_EQ(ModelAccepted(c.line), c.accepted) << c.line;
}

TEST(ReceiverProtocol, TimeSuffix) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, ""},           {59.6, " (60 sec)"}, {60, " (60 sec)"},        {75, " (1 min,15 sec)"},
      {2.5, " (2 sec)"}, {3.5, " (4 sec)"},   {125.2, " (2 min,5 sec)"}};
  // Seconds are rounded with halves going to the even second, so 2.5 gives 2 and 3.5 gives 4. Up
  // to 60 the time stays in seconds, and 75 gives 1 min,15 sec. Zero gives nothing.
  for (const auto& c : cases) EXPECT_EQ(TimeSuffix(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace tolvarin::receiver
