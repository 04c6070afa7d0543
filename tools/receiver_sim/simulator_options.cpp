/*
 * Turns command-line words into SimulatorOptions, then loads file contents into a Receiver's
 * memories. ParseSimulatorOptions walks the words once: it records each option word in given, sets
 * flags directly, and takes the next word as the value of every other option. It stops at the
 * first help request, unknown option, missing value or bad number, and the result kind tells the
 * caller whether to run, print help or fail. LoadMemories writes over the Receiver's erased
 * memories, so the Receiver must already exist.
 */
#include "simulator_options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvarin::sim {

namespace {

// Decimal, or hexadecimal after "0x" or "$"; never negative.
bool Number(const std::string& text, int64_t& v) {
  // Both "$7FE00000" and "0x7FE00000" give 2145386496.
  std::string s = text;
  int base = 10;
  // A lone "$" or "0x" is parsed as decimal and then fails at its second character or its only
  // one.
  if (s.size() > 1 && s[0] == '$') {
    s = s.substr(1);
    base = 16;
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s = s.substr(2);
    base = 16;
  }
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(s.c_str(), &end, base);
  // Rejects an empty string, trailing characters, values beyond the range of long long, and
  // negatives. strtoll also accepts leading blanks and a sign, so "-5" is rejected only by the n <
  // 0 test.
  if (s.empty() || *end != '\0' || errno != 0 || n < 0) return false;
  v = n;
  return true;
}

// Reads the whole file as raw bytes; false if the path is not a regular file or cannot be opened.
bool ReadAll(const std::string& path, std::string& bytes) {
  // A folder opens as a stream that reads as empty: it is no memory file.
  std::error_code ec;
  // The error_code overload reports a missing path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return true;
}

}  // namespace

OptionsResult ParseSimulatorOptions(const std::vector<std::string>& args, SimulatorOptions& c,
                                    std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help returns at once; options before it have been applied, and those after it are not
    // examined.
    if (a == "--help" || a == "-h") return OptionsResult::Help;
    // Only option words are recorded here, never their values.
    c.given.insert(a);
    if (a == "--pace") {
      c.pace = true;
      // --pace turns speed checking on as well, and no option turns it off again.
      c.checkSpeed = true;
      continue;
    }
    if (a == "--check-speed") {
      c.checkSpeed = true;
      continue;
    }
    if (a == "--no-access") {
      c.receiver.noAccess = true;
      continue;
    }
    if (a == "--verbose") {
      c.verbose = true;
      continue;
    }
    static const std::set<std::string> kWithValue = {
        "--link",        "--image",        "--eeprom",       "--id-line",         "--id-more",
        "--fw-id",       "--fw-id-offset", "--erase-ms",     "--silent-after",    "--corrupt-reply",
        "--short-reply", "--stuck-word",   "--stuck-sector", "--fail-autoselect", "--stats",
        "--dump-flash",  "--dump-eeprom"};
    if (!kWithValue.count(a)) {
      error = "unknown option " + a;
      return OptionsResult::Unknown;
    }
    // A value-taking option given as the last word fails here.
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return OptionsResult::Bad;
    }
    const std::string& v = args[++i];
    int64_t n = 0;
    auto number = [&] {
      if (Number(v, n)) return true;
      error = "bad number for " + a + ": " + v;
      return false;
    };
    // A flash address ($7FE00000 and up) or a 0-based offset, as a flash offset.
    auto flashOffset = [&] {
      if (!number()) return false;
      // $7FE10000 becomes offset $10000, while a number between kFlashSize and kFlashBase is
      // rejected.
      if (n >= kFlashBase) n -= kFlashBase;
      if (n < kFlashSize) return true;
      error = a + " is outside the flash: " + v;
      return false;
    };
    bool ok = true;
    if (a == "--link") {
      c.link = v;
    } else if (a == "--image") {
      c.image = v;
    } else if (a == "--eeprom") {
      c.eepromFile = v;
    } else if (a == "--id-line") {
      c.receiver.idLine = v;
    } else if (a == "--id-more") {
      c.idMore = v;
    } else if (a == "--fw-id") {
      c.fwId = v;
      c.haveFwId = true;
    } else if (a == "--fw-id-offset") {
      if ((ok = flashOffset())) c.fwIdOffset = static_cast<uint32_t>(n);
    } else if (a == "--erase-ms") {
      // A day at most: longer would overflow the clock's count of nanoseconds.
      constexpr int64_t kLongestErase = 86400000;
      // Zero is accepted; the limit keeps eraseTime times the 19 sectors of a chip erase within
      // range.
      if ((ok = number()) && n > kLongestErase) {
        error = a + " is longer than a day: " + v;
        ok = false;
      }
      if (ok) c.receiver.eraseTime = std::chrono::milliseconds(n);
    } else if (a == "--silent-after") {
      if ((ok = number())) c.receiver.silentAfter = n;
    } else if (a == "--corrupt-reply") {
      if ((ok = number())) c.receiver.corruptReplies.insert(n);
    } else if (a == "--short-reply") {
      if ((ok = number())) c.receiver.shortReplies.insert(n);
    } else if (a == "--fail-autoselect") {
      if ((ok = number())) c.receiver.failedProgramSetups.insert(n);
    } else if (a == "--stuck-word") {
      // Stored aligned down to a word, which matches the offset & ~3 lookup in WriteWord.
      if ((ok = flashOffset())) c.receiver.stuckWords.insert(static_cast<uint32_t>(n) & ~3u);
    } else if (a == "--stuck-sector") {
      // Kept exactly as given; Settle maps it to its sector through SectorIndex.
      if ((ok = flashOffset())) c.receiver.stuckSectors.insert(static_cast<uint32_t>(n));
    } else if (a == "--stats") {
      c.statsFile = v;
    } else if (a == "--dump-flash") {
      c.dumpFlash = v;
    } else if (a == "--dump-eeprom") {
      c.dumpEeprom = v;
    }
    // The first bad value ends parsing, with error already set by the failing lambda or test.
    if (!ok) return OptionsResult::Bad;
  }
  return OptionsResult::Ok;
}

bool LoadMemories(const SimulatorOptions& c, Receiver& receiver, std::string& error) {
  // Everything is read and checked before anything goes in.
  std::string image, eeprom, marker;
  if (!c.image.empty()) {
    if (!ReadAll(c.image, image)) {
      error = "cannot read " + c.image;
      return false;
    }
    if (image.size() > kFlashSize) {
      error = c.image + " is larger than the 2 MB flash";
      return false;
    }
  }
  if (!c.eepromFile.empty()) {
    if (!ReadAll(c.eepromFile, eeprom)) {
      error = "cannot read " + c.eepromFile;
      return false;
    }
    if (eeprom.size() > kEepromSize) {
      error = c.eepromFile + " is larger than 2048 bytes";
      return false;
    }
  }
  if (c.haveFwId) {
    // The NUL is appended explicitly, so --fw-id X gives 14 bytes: the 12 letters of BEGINNING_ID,
    // then X, then NUL.
    marker = "BEGINNING_ID" + c.fwId + std::string(1, '\0');
    if (c.fwIdOffset + marker.size() > kFlashSize) {
      error = "--fw-id does not fit at that offset";
      return false;
    }
  }
  // A file shorter than the memory overwrites only its own length, and the rest stays $FF; an
  // empty string changes nothing.
  receiver.flash().replace(0, image.size(), image);
  receiver.eeprom().replace(0, eeprom.size(), eeprom);
  // The marker goes in after the image, so it overwrites those bytes of the image.
  if (c.haveFwId) receiver.flash().replace(c.fwIdOffset, marker.size(), marker);
  return true;
}

}  // namespace tolvarin::sim
