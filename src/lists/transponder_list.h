// The transponder list (TPT): 12-byte records, their fixed-column text and CSV lines, and the
// conversions between a binary list (a file or the TPT blocks in memory) and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_context.h"

namespace tolvarin {

// LnbFlags bits.
inline constexpr uint8_t kHighBand = 0x01;
inline constexpr uint8_t kHorizontal = 0x02;
inline constexpr uint8_t kDiseqcB = 0x08;

// An import never makes a list shorter than this (170 records).
inline constexpr int64_t kMinTransponderListBytes = 2040;

// One transponder; multi-byte fields are big-endian in the record.
struct TransponderRecord {
  int64_t ifFreq = 0;  // Hz; read as 0 when it does not fit in 31 bits
  uint16_t tid = 0, nid = 0;
  uint8_t chn = 0, sr = 0, fec = 0, lnbFlags = 0;

  static TransponderRecord FromBytes(std::string_view record);  // the first 12 bytes
  // Downlink frequency in kHz: the local oscillator is added back, the high one when the
  // high-band bit is set (not for an erased record, flags 0xFF).
  int64_t FrequencyKhz() const;
};

// "1/2" ... "8/9"; any other code "0/0".
const char* FecText(uint8_t code);
// The code of a FEC text, compared exactly; unknown texts give 2 ("3/4").
uint8_t FecCode(std::string_view text);
// "H/" or "V/", then "U" or "D".
std::string LnbText(uint8_t flags);
char DiseqcLetter(uint8_t flags);

// The flags of a line's letters; a high-band frequency (from 11,550,000 kHz) marked "U" is
// brought down by the 850,000 kHz between the two oscillators.
uint8_t EncodeLnbFlags(char polarisation, char band, char diseqc, int64_t& freqKhz);

// The text line standing for entry i beyond the list, in either layout.
std::string TransponderFillingLine(int64_t i);
std::string FormatTransponderLine(int64_t number, std::string_view record, bool csv,
                                  bool pioneerSwap);
// ListBuffer to ListLines. With maxEntries 0 (the viewers) trailing unused entries are left out.
void FormatTransponderLines(ListContext& lc, int64_t maxEntries, bool csv);

// One non-blank text line to a record. A frequency whose intermediate frequency does not fit
// in a signed 32-bit number gives an unused record (twelve 0x00 bytes, so the following
// transponders keep their numbers) and sets outOfRange.
std::string ParseTransponderLine(std::string_view line, char separator, bool pioneerSwap,
                                 bool* outOfRange = nullptr);

// What an import met that the user should hear about.
struct TransponderImportReport {
  int64_t outOfRangeEntries = 0;     // stored as unused records
  int64_t firstOutOfRangeEntry = 0;  // 1-based entry (non-blank line) number
};

bool ExportTransponderList(ListContext& lc, const std::string& source,
                           const std::string& destination);
bool ImportTransponderList(ListContext& lc, const std::string& destination,
                           const std::string& textFile, TransponderImportReport* report = nullptr);

}  // namespace tolvarin
