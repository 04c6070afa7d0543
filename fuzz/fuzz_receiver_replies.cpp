// The decoding of what a receiver sends back: flash and EEPROM read replies and the
// identification line. A reply taken must give exactly the bytes its hex digits spell; anything
// else must be refused without reading outside the reply.
//
// Input: the reply as it came off the line. Inputs of the two read lengths are also tried with
// a CR forced at the end, so the decoders' full path is reached.
#include <string>

#include "fuzz_support.h"
#include "receiver/protocol.h"

using namespace tolvarin;
using namespace tolvarin::receiver;

namespace {

std::string UpperHex(std::string_view s) {
  std::string out;
  for (char c : s) out.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
  return out;
}

std::string HexOf(std::string_view bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out.push_back(d[static_cast<uint8_t>(c) >> 4]);
    out.push_back(d[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

void Decode(const std::string& reply) {
  std::string bytes = "stale";
  if (DecodeFlashRead(reply, bytes)) {
    FUZZ_CHECK(bytes.size() == kFlashReadBytes);
    // Each word travels most significant byte first.
    for (size_t w = 0; w < 64; ++w)
      FUZZ_CHECK(WordHex(std::string_view(bytes).substr(w * 4, 4)) ==
                 UpperHex(std::string_view(reply).substr(3 + w * 8, 8)));
  } else {
    FUZZ_CHECK(bytes.empty());
  }
  bytes = "stale";
  if (DecodeEepromRead(reply, bytes)) {
    FUZZ_CHECK(bytes.size() == kEepromChunk);
    FUZZ_CHECK(HexOf(bytes) == UpperHex(std::string_view(reply).substr(7, 256)));
  } else {
    FUZZ_CHECK(bytes.empty());
  }
  const std::string line = CleanLine(reply);
  FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
  ModelAccepted(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reply(reinterpret_cast<const char*>(data), size);
  Decode(reply);
  for (size_t length : {size_t{kFlashReadReply}, size_t{kEepromReadReply}}) {
    std::string fitted = reply;
    fitted.resize(length, '0');
    fitted.back() = '\r';
    Decode(fitted);
  }
  return 0;
}
