/*
 * Edits channel and transponder lists held in EditedLists as vectors of fixed-size raw records:
 * SplitRecords and JoinRecords convert between list bytes and rows, FieldText and SetField show
 * and parse single cells, and the order, insert and remove functions rearrange rows. Channels
 * refer to a transponder by its 1-based position in byte 17, so every change to transponder
 * positions (Reorder, InsertRecords, RemoveRecords) rewrites those bytes to keep each channel on
 * the same transponder. MoveRowsOrder, MoveToPositionOrder and SortOrder only compute a RowOrder,
 * a list of old row indices in their new order, which Reorder then applies. Transponder
 * frequencies are stored as an offset above a band oscillator chosen by the flag byte, so
 * frequency and LNB edits go through PutFrequency.
 */
#include "lists/list_editing.h"

#include <algorithm>
#include <limits>
#include <set>

#include "core/text_format.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

// A transponder frequency is stored as its distance above one of these, in kHz.
constexpr int64_t kLowOscillatorKhz = 9750000;
constexpr int64_t kHighOscillatorKhz = 10600000;

// Big-endian: bytes 0x12 0x34 read as 0x1234 = 4660.
uint16_t Word(std::string_view r, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(r[at]) * 256 + static_cast<uint8_t>(r[at + 1]));
}

// High byte first; only the low 16 bits of v are kept, and callers pass values already checked to
// be 0 to 65535.
void PutWord(std::string& r, size_t at, int64_t v) {
  r[at] = static_cast<char>((v >> 8) & 0xFF);
  r[at + 1] = static_cast<char>(v & 0xFF);
}

uint8_t Byte(std::string_view r, size_t at) {
  return static_cast<uint8_t>(r[at]);
}

// Only the space character is stripped; a tab stays and makes the strict parsers reject the text.
std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// A whole decimal number in 0..most; nullopt for anything else (signs, fractions, letters).
std::optional<int64_t> StrictDecimal(std::string_view text, int64_t most) {
  const std::string t = Trimmed(text);
  // At most ten digits keeps v below 10^10, well inside int64_t, before the range check.
  if (t.empty() || t.size() > 10) return std::nullopt;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > most) return std::nullopt;
  return v;
}

// One or two hex digits, so "F" and "0F" both give 15; a negative HexDigit result rejects the
// text.
std::optional<int> StrictHexByte(std::string_view text) {
  const std::string t = Trimmed(text);
  if (t.empty() || t.size() > 2) return std::nullopt;
  int v = 0;
  for (char c : t) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Upper and lower case of ISO-8859-1 letters fall together.
std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const auto b = static_cast<uint8_t>(ch);
    // 0xC0-0xDE are the ISO-8859-1 capitals apart from 0xD7, the multiplication sign; adding 0x20
    // gives the small letter, e.g. 0xC9 becomes 0xE9.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
      ch = static_cast<char>(b + 0x20);
  }
  return out;
}

// The raw receiver bytes of the 16-byte name field up to the first 0x00, not converted to UTF-8.
std::string NameOf(std::string_view record) {
  std::string name(record.substr(0, 16));
  const size_t zero = name.find('\0');
  if (zero != std::string::npos) name.resize(zero);
  return name;
}

int64_t FrequencyOf(std::string_view record) {
  return TransponderRecord::FromBytes(record).FrequencyKhz();
}

// The transponder a channel refers to, or null.
const std::string* TargetOf(const EditedLists& lists, std::string_view channel) {
  // Byte 17 is a 1-based transponder number; 0 and 0xFF mean none, and a number beyond the list,
  // e.g. 9 with 5 transponders, also gives null.
  const int tp = Byte(channel, 17);
  if (tp == 0 || tp == 0xFF || tp > static_cast<int>(lists.transponders.size())) return nullptr;
  return &lists.transponders[static_cast<size_t>(tp - 1)];
}

// The oscillator the stored frequency is taken from.
int64_t OscillatorOf(uint8_t flags) {
  return (flags & kHighBand) && flags != 0xFF ? kHighOscillatorKhz : kLowOscillatorKhz;
}

// Stores a frequency over the oscillator the flags name; the reason when it cannot be held.
std::string PutFrequency(std::string& r, int64_t freqKhz, uint8_t flags) {
  const int64_t osc = OscillatorOf(flags);
  // The offset is stored in 32 bits as (freq - osc) * 1000, so freq may lie at most 2147483 kHz
  // above osc: 9750000 to 11897483 kHz in the low band.
  const int64_t highest = osc + std::numeric_limits<int32_t>::max() / 1000;
  if (freqKhz < osc || freqKhz > highest)
    return "the frequency must be from " + std::to_string(osc) + " to " + std::to_string(highest) +
           " kHz in the " + ((flags & kHighBand) && flags != 0xFF ? "high" : "low") + " band";
  // Example: 11778000 kHz in the low band gives (11778000 - 9750000) * 1000 = 2028000000, written
  // big-endian into bytes 0 to 3.
  const int64_t ifFreq = (freqKhz - osc) * 1000;
  for (int i = 0; i < 4; ++i)
    r[static_cast<size_t>(i)] = static_cast<char>((ifFreq >> (24 - 8 * i)) & 0xFF);
  return {};
}

// Titles indexed by column number; column 0 is the row number in both lists, and SetField uses
// these titles in its error texts.
const char* const kChannelTitles[] = {"Nr",   "Name", "Use",  "TP",   "SID",
                                      "VPID", "APID", "Vecm", "Aecm", "PCR"};
const char* const kTransponderTitles[] = {"Nr", "Freq", "TID", "NID",   "Chn",
                                          "SR", "Fec",  "LNB", "DiSEqC"};

// Sorted, duplicates dropped and out-of-range rows removed, so callers can index per-row arrays by
// each entry: {3, 1, 3, -1} with count 3 gives {1}.
std::vector<int> Unique(std::vector<int> rows, int count) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= count; }),
             rows.end());
  return rows;
}

}  // namespace

std::vector<std::string> SplitRecords(ListType type, std::string_view bytes,
                                      const std::vector<std::string>* channels) {
  const size_t size = static_cast<size_t>(RecordSizeOf(type));
  std::vector<std::string> out;
  out.reserve(bytes.size() / size);
  // A trailing partial record is dropped.
  for (size_t at = 0; at + size <= bytes.size(); at += size)
    out.emplace_back(bytes.substr(at, size));
  // A trailing unused transponder that some channel still refers to is kept, so that reference
  // keeps pointing at a record.
  std::set<int> referenced;
  if (channels)
    for (const auto& c : *channels) referenced.insert(Byte(c, 17));
  // Only unused records at the end are trimmed; unused ones between used ones stay, because
  // positions are the transponder numbers.
  while (!out.empty()) {
    const std::string& r = out.back();
    const bool unused = type == ListType::Channels
                            ? ChannelUnused(ChannelRecord::FromBytes(r))
                            : TransponderUnused(TransponderRecord::FromBytes(r)) &&
                                  !referenced.count(static_cast<int>(out.size()));
    if (!unused) break;
    out.pop_back();
  }
  return out;
}

std::string JoinRecords(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += r;
  return out;
}

int ColumnCount(ListType type) {
  return type == ListType::Channels ? int{kChannelColumns} : int{kTransponderColumns};
}

const char* ColumnTitle(ListType type, int column) {
  if (column < 0 || column >= ColumnCount(type)) return "";
  return type == ListType::Channels ? kChannelTitles[column] : kTransponderTitles[column];
}

std::string FieldText(const EditedLists& lists, ListType type, int row, int column,
                      bool pioneerSwap, bool withTarget) {
  const std::string& r = lists.of(type)[static_cast<size_t>(row)];
  // Column 0 is the 1-based row number, the same number channels use to refer to a transponder.
  if (column == 0) return std::to_string(row + 1);
  if (type == ListType::Channels) {
    switch (column) {
      case kChName:
        return NameOf(r);
      case kChUse:
        return HexPad(Byte(r, 16), 2);
      case kChTp: {
        std::string text = HexPad(Byte(r, 17), 2);
        // withTarget appends the referenced transponder's frequency and H or V after the hex
        // number; with no valid target only the number shows.
        if (withTarget)
          if (const std::string* t = TargetOf(lists, r))
            text += " " + DecPad(FrequencyOf(*t), 8, true) + " " +
                    ((Byte(*t, 11) & kHorizontal) ? "H" : "V");
        return text;
      }
      default:
        // SID to PCR are consecutive big-endian words from byte 18: SID reads bytes 18-19 and each
        // later column two bytes further on.
        return DecPad(Word(r, 18 + 2 * static_cast<size_t>(column - kChSid)), 5, true);
    }
  }
  const TransponderRecord t = TransponderRecord::FromBytes(r);
  switch (column) {
    case kTpFreq:
      return DecPad(t.FrequencyKhz(), 8, true);
    case kTpTid:
      return DecPad(t.tid, 5, true);
    case kTpNid:
      return DecPad(t.nid, 5, true);
    case kTpChn:
      return HexPad(t.chn, 2);
    case kTpSr:
      // Under the Pioneer swap the SR byte is shown with bit 0x02 flipped; SetField flips it back
      // when storing, so a shown value round-trips.
      return HexPad(pioneerSwap ? t.sr ^ 0x02 : t.sr, 2);
    case kTpFec:
      return FecText(t.fec);
    case kTpLnb:
      return LnbText(t.lnbFlags);
    default:
      return std::string(1, DiseqcLetter(t.lnbFlags));
  }
}

// Decodes UTF-8 by hand into one ISO-8859-1 byte per character; on failure the reason goes into
// error and nothing is returned.
std::optional<std::string> ReceiverNameBytes(std::string_view utf8, std::string& error) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      error = "the name is not valid text";
      return std::nullopt;
    }
    // A sequence cut off by the end of the text is rejected.
    if (i + len > utf8.size()) {
      error = "the name is not valid text";
      return std::nullopt;
    }
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) {
        error = "the name is not valid text";
        return std::nullopt;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Example: "é" as C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 and is kept; U+20AC is refused.
    if (cp > 0xFF) {
      error = "the character U+" + HexPad(cp, 4) +
              " is not in the receiver's character set (ISO-8859-1)";
      return std::nullopt;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      error = "the name holds a control character ($" + HexPad(cp, 2) + ")";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(cp));
    i += len;
  }
  // The limit counts receiver bytes after decoding, so 16 accented letters fit although their
  // UTF-8 takes 32 bytes.
  if (out.size() > 16) {
    error = "a name holds at most 16 characters; this one has " + std::to_string(out.size());
    return std::nullopt;
  }
  return out;
}

// Edits a copy of the row and writes it back only when error stays empty, so a refused edit leaves
// the list as it was; returns the error text, empty on success.
std::string SetField(EditedLists& lists, ListType type, int row, int column,
                     const std::string& text, bool pioneerSwap) {
  std::vector<std::string>& records = lists.of(type);
  if (row < 0 || row >= static_cast<int>(records.size())) return "there is no such row";
  std::string r = records[static_cast<size_t>(row)];
  auto hexByte = [&](size_t at, const char* what) -> std::string {
    const auto v = StrictHexByte(text);
    if (!v) return std::string(what) + " takes two hex digits, 00 to FF";
    r[at] = static_cast<char>(*v);
    return {};
  };
  auto word = [&](size_t at, const char* what) -> std::string {
    const auto v = StrictDecimal(text, 65535);
    if (!v) return std::string(what) + " takes a whole number from 0 to 65535";
    PutWord(r, at, *v);
    return {};
  };
  std::string error;
  if (type == ListType::Channels) {
    switch (column) {
      case kChName:
        // The name is stored byte for byte as given and padded with 0x00 to 16 bytes; a zero byte
        // inside would cut the name short when read back.
        if (text.size() > 16) {
          error = "a name holds at most 16 characters; this one has " + std::to_string(text.size());
        } else if (text.find('\0') != std::string::npos) {
          error = "a name cannot hold a zero byte";
        } else {
          std::string name = text;
          name.resize(16, '\0');
          r.replace(0, 16, name);
        }
        break;
      case kChUse:
        error = hexByte(16, "Use");
        break;
      case kChTp: {
        const auto v = StrictHexByte(text);
        const int count = static_cast<int>(lists.transponders.size());
        if (!v) {
          error = "TP takes two hex digits: the transponder's number, or 00 or FF for none";
        } else if (lists.hasTransponders && *v != 0 && *v != 0xFF && *v > count) {
          error = "there is no transponder " + std::to_string(*v) + "; the list has " +
                  std::to_string(count);
        } else {
          r[17] = static_cast<char>(*v);
        }
        break;
      }
      case kChSid:
      case kChVpid:
      case kChApid:
      case kChVecm:
      case kChAecm:
      case kChPcr:
        error = word(18 + 2 * static_cast<size_t>(column - kChSid), ColumnTitle(type, column));
        break;
      default:
        error = "this column cannot be edited";
    }
  } else {
    // Read from the unedited record, before any case below changes it.
    const uint8_t flags = Byte(r, 11);
    switch (column) {
      case kTpFreq: {
        // Up to eight digits here; PutFrequency then checks the value against the band's range.
        const auto v = StrictDecimal(text, 99999999);
        error = v ? PutFrequency(r, *v, flags) : "Freq takes the frequency in kHz, digits only";
        break;
      }
      case kTpTid:
        error = word(4, "TID");
        break;
      case kTpNid:
        error = word(6, "NID");
        break;
      case kTpChn:
        error = hexByte(8, "Chn");
        break;
      case kTpSr:
        error = hexByte(9, "SR");
        // Stored with bit 0x02 flipped under the Pioneer swap, the inverse of what FieldText
        // shows.
        if (error.empty() && pioneerSwap) r[9] = static_cast<char>(Byte(r, 9) ^ 0x02);
        break;
      case kTpFec: {
        const std::string t = Trimmed(text);
        static const char* const kTexts[] = {"1/2", "2/3", "3/4", "5/6", "7/8", "8/9"};
        error = "Fec takes 1/2, 2/3, 3/4, 5/6, 7/8 or 8/9";
        // The index into kTexts is the stored code: "3/4" stores 2.
        for (int code = 0; code < 6; ++code)
          if (t == kTexts[code]) {
            r[10] = static_cast<char>(code);
            error.clear();
          }
        break;
      }
      case kTpLnb: {
        const std::string t = Trimmed(text);
        // Three characters, polarization then band, in either case: "h/u" means horizontal, high
        // band.
        const char pol = t.size() == 3 ? Upper(t[0]) : '\0';
        const char band = t.size() == 3 ? Upper(t[2]) : '\0';
        if (t.size() != 3 || t[1] != '/' || (pol != 'H' && pol != 'V') ||
            (band != 'U' && band != 'D')) {
          error = "LNB takes H/D, H/U, V/D or V/U";
          break;
        }
        // The frequency stays what it was; only the oscillator it is stored over changes.
        const int64_t freq = FrequencyOf(r);
        // An erased 0xFF flag byte starts from 0 so its other bits are not kept.
        uint8_t f = flags == 0xFF ? 0 : flags;
        f = static_cast<uint8_t>((f & ~(kHorizontal | kHighBand)) | (pol == 'H' ? kHorizontal : 0) |
                                 (band == 'U' ? kHighBand : 0));
        // The kHz value is stored again over the new band's oscillator; if it no longer fits, e.g.
        // 10000000 kHz moved to the high band, the edit fails and the flags stay.
        error = PutFrequency(r, freq, f);
        if (error.empty()) r[11] = static_cast<char>(f);
        break;
      }
      case kTpDiseqc: {
        const std::string t = Trimmed(text);
        if (t.size() != 1 || (Upper(t[0]) != 'A' && Upper(t[0]) != 'B')) {
          error = "DiSEqC takes A or B";
          break;
        }
        // As with LNB, an erased flag byte starts from 0; only the DiSEqC-B bit changes.
        uint8_t f = flags == 0xFF ? 0 : flags;
        f = static_cast<uint8_t>(Upper(t[0]) == 'B' ? (f | kDiseqcB) : (f & ~kDiseqcB));
        r[11] = static_cast<char>(f);
        break;
      }
      default:
        error = "this column cannot be edited";
    }
  }
  if (error.empty()) records[static_cast<size_t>(row)] = std::move(r);
  return error;
}

// destination is a gap between the original rows, 0 to count, and the moved rows keep their order:
// count 5, rows {1, 3}, destination 5 gives {0, 2, 4, 1, 3}.
RowOrder MoveRowsOrder(int count, std::vector<int> rows, int destination) {
  rows = Unique(std::move(rows), count);
  destination = std::clamp(destination, 0, count);
  std::vector<char> moving(static_cast<size_t>(count), 0);
  for (int r : rows) moving[static_cast<size_t>(r)] = 1;
  RowOrder order;
  order.reserve(static_cast<size_t>(count));
  // Runs to count inclusive so a destination after the last row is reached.
  for (int i = 0; i <= count; ++i) {
    if (i == destination) order.insert(order.end(), rows.begin(), rows.end());
    if (i < count && !moving[static_cast<size_t>(i)]) order.push_back(i);
  }
  return order;
}

// at counts positions among the rows left after taking the moving ones out: count 5, rows {3}, at
// 0 gives {3, 0, 1, 2, 4}.
RowOrder MoveToPositionOrder(int count, std::vector<int> rows, int at) {
  rows = Unique(std::move(rows), count);
  RowOrder rest;
  std::vector<char> moving(static_cast<size_t>(count), 0);
  for (int r : rows) moving[static_cast<size_t>(r)] = 1;
  for (int i = 0; i < count; ++i)
    if (!moving[static_cast<size_t>(i)]) rest.push_back(i);
  at = std::clamp(at, 0, static_cast<int>(rest.size()));
  rest.insert(rest.begin() + at, rows.begin(), rows.end());
  return rest;
}

RowOrder SortOrder(const EditedLists& lists, ListType type, int column, bool ascending) {
  const auto& records = lists.of(type);
  const int n = static_cast<int>(records.size());
  RowOrder order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  // Column 0, the row number, or below: the current order, reversed for descending.
  if (column <= 0) {
    if (!ascending) std::reverse(order.begin(), order.end());
    return order;
  }
  // One key per row: a number, and a text for names.
  std::vector<int64_t> number(static_cast<size_t>(n), 0);
  std::vector<std::string> text;
  const bool byName = type == ListType::Channels && column == kChName;
  if (byName) text.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string& r = records[static_cast<size_t>(i)];
    int64_t& k = number[static_cast<size_t>(i)];
    if (type == ListType::Channels) {
      switch (column) {
        case kChName:
          text[static_cast<size_t>(i)] = FoldCase(NameOf(r));
          break;
        case kChUse:
          k = Byte(r, 16);
          break;
        case kChTp: {
          // By the transponder's frequency; channels without one last.
          const std::string* t = TargetOf(lists, r);
          // Frequency times 512 plus the tp number orders by frequency and keeps two transponders
          // of equal frequency apart, since tp is below 512; 2^40 lies far above any such key, so
          // channels without a target come last.
          k = t ? FrequencyOf(*t) * 512 + Byte(r, 17) : (int64_t{1} << 40) + Byte(r, 17);
          break;
        }
        default:
          k = Word(r, 18 + 2 * static_cast<size_t>(column - kChSid));
      }
    } else {
      const TransponderRecord t = TransponderRecord::FromBytes(r);
      switch (column) {
        case kTpFreq:
          k = t.FrequencyKhz();
          break;
        case kTpTid:
          k = t.tid;
          break;
        case kTpNid:
          k = t.nid;
          break;
        case kTpChn:
          k = t.chn;
          break;
        case kTpSr:
          k = t.sr;
          break;
        case kTpFec:
          k = t.fec;
          break;
        case kTpLnb:
          // Keys 0 to 3 order H/D, H/U, V/D, V/U.
          k = ((t.lnbFlags & kHorizontal) ? 0 : 2) + ((t.lnbFlags & kHighBand) ? 1 : 0);
          break;
        default:
          // The DiSEqC letter's character code, so A sorts before B.
          k = DiseqcLetter(t.lnbFlags);
      }
    }
  }
  auto less = [&](int a, int b) {
    if (byName) return text[static_cast<size_t>(a)] < text[static_cast<size_t>(b)];
    return number[static_cast<size_t>(a)] < number[static_cast<size_t>(b)];
  };
  // stable_sort keeps rows with equal keys in their current order; descending swaps the arguments
  // instead of reversing, which would also reverse the ties.
  if (ascending)
    std::stable_sort(order.begin(), order.end(), less);
  else
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
  return order;
}

// The inverse of a RowOrder, pos[old] = new index: order {2, 0, 1} gives pos {1, 2, 0}. Rows that
// order does not name stay -1.
std::vector<int> NewPositions(const RowOrder& order) {
  std::vector<int> pos(order.size(), -1);
  for (size_t i = 0; i < order.size(); ++i)
    pos[static_cast<size_t>(order[i])] = static_cast<int>(i);
  return pos;
}

void Reorder(EditedLists& lists, ListType type, const RowOrder& order) {
  auto& records = lists.of(type);
  std::vector<std::string> next;
  next.reserve(order.size());
  // Moves the strings out of the old rows, so order must name each old row exactly once.
  for (int old : order) next.push_back(std::move(records[static_cast<size_t>(old)]));
  records = std::move(next);
  // Channels keep their transponder: number tp becomes its new position plus one, so with order
  // {2, 0, 1} a channel on transponder 1 now refers to 2. Numbers 0, 0xFF and those beyond the
  // list are left as they are.
  if (type != ListType::Transponders) return;
  const std::vector<int> pos = NewPositions(order);
  for (auto& c : lists.channels) {
    const int tp = Byte(c, 17);
    if (tp >= 1 && tp <= static_cast<int>(pos.size()))
      c[17] = static_cast<char>(pos[static_cast<size_t>(tp - 1)] + 1);
  }
}

std::string BlankRecord(ListType type) {
  return type == ListType::Channels ? UnusedChannelRecord()
                                    : std::string(kTransponderRecordSize, '\0');
}

std::string InsertRecords(EditedLists& lists, ListType type, int at,
                          const std::vector<std::string>& records) {
  auto& list = lists.of(type);
  at = std::clamp(at, 0, static_cast<int>(list.size()));
  const int n = static_cast<int>(records.size());
  if (type == ListType::Transponders) {
    // Checked before anything changes, so a refused insert leaves both lists as they were.
    if (static_cast<int>(list.size()) + n > kMostTransponders)
      return "a channel can refer to at most " + std::to_string(kMostTransponders) +
             " transponders";
    // Channels on transponders after the insertion point move up by n: inserting 2 at 1 turns a
    // reference to 3 into 5, while a reference to 1 stays.
    for (auto& c : lists.channels) {
      const int tp = Byte(c, 17);
      if (tp > at && tp <= static_cast<int>(list.size())) c[17] = static_cast<char>(tp + n);
    }
  }
  list.insert(list.begin() + at, records.begin(), records.end());
  return {};
}

int ChannelsUsing(const EditedLists& lists, const std::vector<int>& transponderRows) {
  const std::set<int> numbers = [&] {
    std::set<int> s;
    // Rows are 0-based and channel references 1-based, hence r + 1.
    for (int r : transponderRows) s.insert(r + 1);
    return s;
  }();
  int n = 0;
  for (const auto& c : lists.channels) n += numbers.count(Byte(c, 17)) ? 1 : 0;
  return n;
}

void RemoveRecords(EditedLists& lists, ListType type, std::vector<int> rows) {
  auto& list = lists.of(type);
  const int count = static_cast<int>(list.size());
  rows = Unique(std::move(rows), count);
  // Each surviving row's new 1-based number, 0 for a removed row.
  std::vector<int> newNumber(static_cast<size_t>(count), 0);  // 0: deleted
  std::vector<char> gone(static_cast<size_t>(count), 0);
  for (int r : rows) gone[static_cast<size_t>(r)] = 1;
  std::vector<std::string> kept;
  kept.reserve(list.size() - rows.size());
  for (int i = 0; i < count; ++i) {
    if (gone[static_cast<size_t>(i)]) continue;
    kept.push_back(std::move(list[static_cast<size_t>(i)]));
    newNumber[static_cast<size_t>(i)] = static_cast<int>(kept.size());
  }
  list = std::move(kept);
  if (type != ListType::Transponders) return;
  for (auto& c : lists.channels) {
    const int tp = Byte(c, 17);
    if (tp < 1 || tp > count) continue;
    const int now = newNumber[static_cast<size_t>(tp - 1)];
    // A channel on a removed transponder is set to 0xFF, none; the others follow their
    // transponder, so removing row 0 of 3 turns a reference to 3 into 2.
    c[17] = static_cast<char>(now == 0 ? 0xFF : now);
  }
}

bool RowMatches(const EditedLists& lists, ListType type, int row, std::string_view text) {
  const std::string t = Trimmed(text);
  // An empty filter matches every row.
  if (t.empty()) return true;
  const std::string& r = lists.of(type)[static_cast<size_t>(row)];
  const auto number = StrictDecimal(t, 99999999);
  auto frequencyStarts = [&](const std::string& tpRecord) {
    // A frequency prefix needs at least four characters, so a short number such as "12" matches
    // only by row, SID or TP number.
    return t.size() >= 4 && DecPad(FrequencyOf(tpRecord), 8, true).rfind(t, 0) == 0;
  };
  if (type == ListType::Transponders) return (number && *number == row + 1) || frequencyStarts(r);
  if (FoldCase(NameOf(r)).find(FoldCase(t)) != std::string::npos) return true;
  if (!number) return false;
  // The number is compared with the SID and with the TP byte as a decimal, so "3" matches a
  // channel on transponder 3.
  if (*number == Word(r, 18) || *number == Byte(r, 17)) return true;
  const std::string* target = TargetOf(lists, r);
  return target && frequencyStarts(*target);
}

std::vector<Finding> CheckEditedLists(const EditedLists& lists) {
  // The rows are joined back into list bytes and checked together; a list that is not loaded is
  // passed as null.
  const std::string channels = JoinRecords(lists.channels);
  const std::string transponders = JoinRecords(lists.transponders);
  return CheckListPair(lists.hasChannels ? &channels : nullptr,
                       lists.hasTransponders ? &transponders : nullptr);
}

}  // namespace tolvarin
