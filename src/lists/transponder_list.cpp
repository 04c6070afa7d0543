/*
 * Converts transponder records between their 12-byte binary form and one text line each, laid out
 * either in fixed columns or as CSV. On export, the shared ExportList hands the buffer to
 * FormatTransponderLines. On import, ParseTransponderLine turns each entry line into a record,
 * which is appended to the same buffer, and the buffer is then padded. A frequency is stored as an
 * intermediate frequency in Hz above a 9,750,000 kHz oscillator, with a high-band flag adding
 * 850,000 kHz. FrequencyKhz and EncodeLnbFlags undo each other, as do the two pioneerSwap XORs on
 * the symbol-rate byte.
 */
#include "lists/transponder_list.h"

#include <algorithm>
#include <limits>

#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

// Gives the shared export and import code this list's name, messages, record size and its
// ListOptions member, tptMax.
const ListKind kTransponders{"TPT", msg::kTpt, kTransponderRecordSize, msg::kConvertingTpt,
                             &ListOptions::tptMax};

// Round trip: 11,727,000 kHz marked U is stored as (10,877,000 − 9,750,000) × 1000 = 1,127,000,000
// Hz with the high-band bit set; FrequencyKhz adds 1,127,000 + 9,750,000 + 850,000 to give
// 11,727,000 again.
constexpr int64_t kLowOscillatorKhz = 9750000;
constexpr int64_t kOscillatorStepKhz = 850000;
constexpr int64_t kHighBandFromKhz = 11550000;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Past the end it gives '\0', which EncodeLnbFlags reads as V, D and A, so a short or missing
// field sets no flag.
char CharAt(std::string_view s, size_t i) {
  return i < s.size() ? s[i] : '\0';
}

}  // namespace

// Needs at least 12 bytes, since r[8] to r[11] are read unchecked.
TransponderRecord TransponderRecord::FromBytes(std::string_view r) {
  TransponderRecord t;
  t.ifFreq = BytesToLong(r.substr(0, 4));
  t.tid = static_cast<uint16_t>(BytesToLong(r.substr(4, 2)));
  t.nid = static_cast<uint16_t>(BytesToLong(r.substr(6, 2)));
  t.chn = static_cast<uint8_t>(r[8]);
  t.sr = static_cast<uint8_t>(r[9]);
  t.fec = static_cast<uint8_t>(r[10]);
  t.lnbFlags = static_cast<uint8_t>(r[11]);
  return t;
}

int64_t TransponderRecord::FrequencyKhz() const {
  int64_t f = ifFreq / 1000 + kLowOscillatorKhz;
  // An erased record (flags 0xFF) has the high-band bit set but does not get the high oscillator.
  if ((lnbFlags & kHighBand) && lnbFlags != 0xFF) f += kOscillatorStepKhz;
  return f;
}

const char* FecText(uint8_t code) {
  static const char* const kTexts[] = {"1/2", "2/3", "3/4", "5/6", "7/8", "8/9"};
  return code < 6 ? kTexts[code] : "0/0";
}

uint8_t FecCode(std::string_view text) {
  if (text == "1/2") return 0;
  if (text == "2/3") return 1;
  if (text == "3/4") return 2;
  // 4/5 shares code 3 with 5/6, so it is exported back as 5/6.
  if (text == "4/5" || text == "5/6") return 3;
  if (text == "7/8") return 4;
  if (text == "8/9") return 5;
  return 2;
}

std::string LnbText(uint8_t flags) {
  std::string s = (flags & kHorizontal) ? "H/" : "V/";
  s += (flags & kHighBand) ? 'U' : 'D';
  return s;
}

char DiseqcLetter(uint8_t flags) {
  return (flags & kDiseqcB) ? 'B' : 'A';
}

uint8_t EncodeLnbFlags(char polarisation, char band, char diseqc, int64_t& freqKhz) {
  uint8_t flags = 0;
  if (Upper(polarisation) == 'H') flags = kHorizontal;
  // A U below 11,550,000 kHz is taken as low band: no flag is set and the frequency is unchanged,
  // so 11,000,000 U stays 11,000,000.
  if (Upper(band) == 'U' && freqKhz >= kHighBandFromKhz) {
    freqKhz -= kOscillatorStepKhz;
    flags |= kHighBand;
  }
  if (Upper(diseqc) == 'B') flags |= kDiseqcB;
  return flags;
}

std::string TransponderFillingLine(int64_t i) {
  // Only the last two hex digits of the number are kept (entry 26 gives 1A, entry 256 gives 00).
  // The frequency sits at 0-based columns 4 to 11, where FormatTransponderLines tests it.
  const std::string nr = HexPad(static_cast<uint64_t>(i), 2);
  return nr.substr(nr.size() - 2) + "  09750000  00000  00000  00  00  1/2  V/D A";
}

std::string FormatTransponderLine(int64_t i, std::string_view record, bool csv, bool pioneerSwap) {
  const TransponderRecord t = TransponderRecord::FromBytes(record);
  // This flip of bit 0x02, together with the one in ParseTransponderLine, makes an export followed
  // by an import give back the same byte.
  const uint8_t sr = pioneerSwap ? static_cast<uint8_t>(t.sr ^ 0x02) : t.sr;
  const int64_t freq = t.FrequencyKhz();
  std::string nr = HexPad(static_cast<uint64_t>(i), 2);
  nr = nr.substr(nr.size() - 2);
  if (csv) {
    return nr + "," + DecPad(freq, 8, true) + "," + DecPad(t.tid, 5, true) + "," +
           DecPad(t.nid, 5, true) + "," + HexPad(t.chn, 2) + "," + HexPad(sr, 2) + "," +
           FecText(t.fec) + "," + LnbText(t.lnbFlags) + "," + DiseqcLetter(t.lnbFlags);
  }
  return nr + " " + DecPad(freq, 8, false) + " " + DecPad(t.tid, 5, false) + " " +
         DecPad(t.nid, 5, false) + "  " + HexPad(t.chn, 2) + "  " + HexPad(sr, 2) + "  " +
         FecText(t.fec) + "  " + LnbText(t.lnbFlags) + " " + DiseqcLetter(t.lnbFlags);
}

void FormatTransponderLines(ListContext& lc, int64_t maxEntries, bool csv) {
  const std::string_view all(lc.buffers.buffer);
  int64_t n = static_cast<int64_t>(all.size()) / kTransponderRecordSize;
  if (maxEntries > 0 && n > maxEntries) n = maxEntries;
  auto& lines = lc.buffers.lines;
  lines.clear();
  lines.reserve(static_cast<size_t>(std::max(n, maxEntries)));
  for (int64_t i = 1; i <= n; ++i)
    lines.push_back(FormatTransponderLine(
        i,
        all.substr(static_cast<size_t>((i - 1) * kTransponderRecordSize), kTransponderRecordSize),
        csv, lc.options.pioneerSwap));
  if (maxEntries == 0) {
    // Trailing unused entries are left out; the test reads the fixed-column frequency.
    for (int64_t i = n; i >= 1; --i) {
      const std::string& line = lines[static_cast<size_t>(i - 1)];
      if (line.size() < 12 || line.compare(4, 8, "09750000") != 0) {
        n = i;
        break;
      }
    }
    lines.resize(static_cast<size_t>(n));
  }
  // Runs only when maxEntries is above the number of records in the buffer; a limit of 0 or below
  // adds nothing.
  for (int64_t i = n + 1; i <= maxEntries; ++i) lines.push_back(TransponderFillingLine(i));
}

std::string ParseTransponderLine(std::string_view line, char separator, bool pioneerSwap,
                                 bool* outOfRange) {
  int64_t freq, tid, nid;
  uint8_t chn, sr;
  std::string fecText;
  char pol, band, diseqc;
  // Any separator other than a space means delimited fields. Field 0, the entry number, is skipped
  // because a record's number comes from its position.
  if (separator != ' ') {
    const auto f = SplitFields(line, separator);
    freq = DecimalValue(FieldAt(f, 1));
    tid = DecimalValue(StripQuotes(FieldAt(f, 2)));
    nid = DecimalValue(StripQuotes(FieldAt(f, 3)));
    chn = ParseHexByte(StripQuotes(FieldAt(f, 4)), 255);
    sr = ParseHexByte(StripQuotes(FieldAt(f, 5)), 255);
    fecText = StripQuotes(FieldAt(f, 6));
    const std::string lnb = StripQuotes(FieldAt(f, 7));
    // In an LNB field such as H/U, the polarisation is at index 0 and the band at index 2.
    pol = CharAt(lnb, 0);
    band = CharAt(lnb, 2);
    diseqc = CharAt(StripQuotes(FieldAt(f, 8)), 0);
  } else {
    freq = DecimalValue(Column(line, 5, 8));
    tid = DecimalValue(Trim(Column(line, 15, 5)));
    nid = DecimalValue(Trim(Column(line, 22, 5)));
    chn = ParseHexByte(Trim(Column(line, 29, 2)), 255);
    sr = ParseHexByte(Trim(Column(line, 33, 2)), 255);
    fecText = std::string(Column(line, 37, 3));
    pol = CharAt(Column(line, 42, 1), 0);
    band = CharAt(Column(line, 44, 1), 0);
    diseqc = CharAt(Column(line, 46, 1), 0);
  }
  if (pioneerSwap) sr ^= 0x02;
  // Far outside any frequency; keeps the arithmetic below from overflowing.
  freq = std::clamp<int64_t>(freq, -1000000000000, 1000000000000);
  // May lower freq by 850,000 before the intermediate frequency is computed.
  const uint8_t flags = EncodeLnbFlags(pol, band, diseqc, freq);
  // 12,000,000 kHz without U gives 2,250,000,000 Hz, which is above 2,147,483,647 and so out of
  // range; with U it becomes 11,150,000 kHz, and 1,400,000,000 Hz fits.
  const int64_t ifFreq = (freq - kLowOscillatorKhz) * 1000;
  if (ifFreq > std::numeric_limits<int32_t>::max() ||
      ifFreq < std::numeric_limits<int32_t>::min()) {
    if (outOfRange) *outOfRange = true;
    return std::string(kTransponderRecordSize, '\0');
  }
  if (outOfRange) *outOfRange = false;
  std::string r = LongToBytes(ifFreq, 4) + LongToBytes(tid, 2) + LongToBytes(nid, 2);
  r.push_back(static_cast<char>(chn));
  r.push_back(static_cast<char>(sr));
  r.push_back(static_cast<char>(FecCode(fecText)));
  r.push_back(static_cast<char>(flags));
  return r;
}

bool ExportTransponderList(ListContext& lc, const std::string& source,
                           const std::string& destination) {
  return ExportList(lc, kTransponders, source, destination, &FormatTransponderLines);
}

bool ImportTransponderList(ListContext& lc, const std::string& destination,
                           const std::string& textFile, TransponderImportReport* report) {
  TransponderImportReport local;
  // With no report from the caller, results go to a local so the lambda can always write to rep.
  TransponderImportReport& rep = report ? *report : local;
  rep = {};
  std::string text;
  int64_t maxEntries = -1;
  if (!BeginImport(lc, kTransponders, destination, textFile, text, maxEntries)) return false;
  BusyPointer busy(lc.svc.ui);
  const char separator = DetectSeparator(text);
  std::string& out = lc.buffers.buffer;
  const int64_t n = ForEachEntryLine(text, maxEntries, [&](std::string_view line, int64_t entry) {
    bool outOfRange = false;
    out += ParseTransponderLine(line, separator, lc.options.pioneerSwap, &outOfRange);
    // The post-increment yields 0 only for the first such entry, so only that entry's number is
    // kept while the count keeps growing.
    if (outOfRange && rep.outOfRangeEntries++ == 0) rep.firstOutOfRangeEntry = entry;
  });
  // Pads up to maxEntries with zero records; nothing is added when n already reaches that count or
  // maxEntries is still -1.
  if (n < maxEntries)
    out.append(static_cast<size_t>(maxEntries - n) * kTransponderRecordSize, '\0');
  // 2040 bytes is 170 records, the floor even when the text file is short.
  if (static_cast<int64_t>(out.size()) < kMinTransponderListBytes)
    out.resize(static_cast<size_t>(kMinTransponderListBytes), '\0');
  return FinishImport(lc, kTransponders, destination);
}

}  // namespace tolvarin
