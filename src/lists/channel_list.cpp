/*
 * Converts channel records between their 30-byte binary form and text lines, in both directions.
 * FromBytes and ToBytes map record bytes to ChannelRecord fields and back. FormatChannelLine
 * renders a record as a fixed-column or CSV line, and ParseChannelLine reads either layout back
 * into record bytes. Export runs the shared ExportList with FormatChannelLines and then warns
 * about names holding control characters. Import detects the separator once, parses each entry
 * line into lc.buffers.buffer and pads it with unused records up to the list's maximum before
 * FinishImport stores it.
 */
#include "lists/channel_list.h"

#include <algorithm>

#include "core/text_encoding.h"
#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

// Declared here so that NameOfLine can call it before its definition below.
std::string CutAtZero(std::string name);

// The text line is parsed with no cleaning, and only the 16 name bytes up to the first zero are
// kept.
std::string NameOfLine(std::string_view line, char separator) {
  return CutAtZero(ParseChannelLine(line, separator, false).substr(0, 16));
}

// The channel list's description for the shared list code; its name function lets that code read
// an entry's name from a text line.
const ListKind kChannels{
    "TCS", msg::kTcs, kChannelRecordSize, msg::kConvertingTcs, &ListOptions::tcsMax, &NameOfLine};

// A big-endian word of a record.
uint16_t Word(std::string_view r, size_t at) {
  // Example: the bytes 0x12 0x34 give 0x1234 (4660). Both bytes are cast to unsigned first so that
  // a high byte is not sign-extended.
  return static_cast<uint16_t>(static_cast<uint8_t>(r[at]) << 8 | static_cast<uint8_t>(r[at + 1]));
}

std::string CutAtZero(std::string name) {
  const size_t zero = name.find('\0');
  if (zero != std::string::npos) name.resize(zero);
  return name;
}

}  // namespace

ChannelRecord ChannelRecord::FromBytes(std::string_view r) {
  // A short record reads as if padded with zero bytes.
  std::string padded;
  if (r.size() < kChannelRecordSize) {
    padded.assign(r);
    padded.resize(kChannelRecordSize, '\0');
    r = padded;
  }
  ChannelRecord c;
  // The name is in bytes 0 to 15, use at 16, tp at 17, and the six words start at 18, 20 and so on
  // up to 28. A longer input is read only up to byte 29.
  c.name = std::string(r.substr(0, 16));
  c.use = static_cast<uint8_t>(r[16]);
  c.tp = static_cast<uint8_t>(r[17]);
  c.sid = Word(r, 18);
  c.vpid = Word(r, 20);
  c.apid = Word(r, 22);
  c.vecm = Word(r, 24);
  c.aecm = Word(r, 26);
  c.pcr = Word(r, 28);
  return c;
}

std::string ChannelRecord::ToBytes() const {
  // The name is cut or zero-padded to exactly 16 bytes so the fields after it keep their offsets.
  // The words follow in the order FromBytes reads them, 30 bytes in all.
  std::string r = name.substr(0, 16);
  r.resize(16, '\0');
  r.push_back(static_cast<char>(use));
  r.push_back(static_cast<char>(tp));
  for (uint16_t w : {sid, vpid, apid, vecm, aecm, pcr}) r += LongToBytes(w, 2);
  return r;
}

std::string UnusedChannelRecord() {
  // 16 zero name bytes and use 0, then tp 0xFF, sid 0 and the five other words 0xFFFF. These are
  // the values ChannelFillingLine shows as text.
  std::string r(17, '\0');
  r.push_back('\xFF');
  r.append(2, '\0');
  r.append(10, '\xFF');
  return r;
}

std::string ChannelFillingLine(int64_t i) {
  // Numbers below 1000 get a leading blank so the fixed columns line up with four-digit numbers.
  // The run of blanks stands for an empty name.
  return (i < 1000 ? " " : "") + DecPad(i, 3, true) +
         "                  00 FF 00000 65535 65535 65535 65535 65535";
}

std::string FormatChannelLine(int64_t i, std::string_view record, bool csv, bool clean) {
  const ChannelRecord c = ChannelRecord::FromBytes(record);
  // The name is cut at its first zero after any cleaning, so zero padding never reaches the text.
  std::string name = CutAtZero(clean ? CleanName(c.name) : c.name);
  const uint16_t words[] = {c.sid, c.vpid, c.apid, c.vecm, c.aecm, c.pcr};
  std::string line;
  line.reserve(64);
  if (csv) {
    // Commas in the name become dots so that the name stays one CSV field.
    for (char& ch : name)
      if (ch == ',') ch = '.';
    line = DecPad(i, 3, true) + "," + name + "," + HexPad(c.use, 2) + "," + HexPad(c.tp, 2);
    for (uint16_t w : words) line += "," + DecPad(w, 5, true);
  } else {
    // The name is padded with blanks to at least 16 characters and never shortened, so the later
    // columns stay where ParseChannelLine reads them.
    name.resize(std::max<size_t>(name.size(), 16), ' ');
    line = (i < 1000 ? " " : "") + DecPad(i, 3, true) + " " + name + " " + HexPad(c.use, 2) + " " +
           HexPad(c.tp, 2);
    for (uint16_t w : words) line += DecPad(w, 5, false);
  }
  return line;
}

void FormatChannelLines(ListContext& lc, int64_t maxEntries, bool csv) {
  const std::string& buffer = lc.buffers.buffer;
  int64_t n = static_cast<int64_t>(buffer.size()) / kChannelRecordSize;
  if (maxEntries > 0 && n > maxEntries) n = maxEntries;
  auto& lines = lc.buffers.lines;
  lines.clear();
  lines.reserve(static_cast<size_t>(std::max(n, maxEntries)));
  const std::string_view all(buffer);
  for (int64_t i = 1; i <= n; ++i)
    lines.push_back(FormatChannelLine(
        i, all.substr(static_cast<size_t>((i - 1) * kChannelRecordSize), kChannelRecordSize), csv,
        lc.options.cleanNames));
  for (int64_t i = n + 1; i <= maxEntries; ++i) lines.push_back(ChannelFillingLine(i));
}

std::string StoredUtf8Note(std::string_view record) {
  const std::string meant = MeantNameOfStoredUtf8(record.substr(0, 16));
  if (meant.empty()) return {};
  return "  (UTF-8 stored byte for byte? probably \"" + meant + "\")";
}

void NoteStoredUtf8Names(std::string_view list, std::vector<std::string>& lines) {
  // Lines beyond the whole records, such as filling lines, get no note, and neither do records
  // beyond the lines.
  const size_t n = std::min(lines.size(), list.size() / kChannelRecordSize);
  for (size_t i = 0; i < n; ++i)
    lines[i] += StoredUtf8Note(list.substr(i * kChannelRecordSize, kChannelRecordSize));
}

std::string ParseChannelLine(std::string_view line, char separator, bool clean) {
  ChannelRecord c;
  int64_t words[6];
  // In CSV, field 0 (the entry number) is ignored, so records are stored in line order; cleaning
  // is not applied here.
  if (separator != ' ') {
    const auto f = SplitFields(line, separator);
    c.name = StripQuotes(FieldAt(f, 1)).substr(0, 16);
    c.use = ParseHexByte(StripQuotes(FieldAt(f, 2)), 255);
    c.tp = ParseHexByte(StripQuotes(FieldAt(f, 3)), 255);
    for (size_t i = 0; i < 6; ++i) words[i] = DecimalValue(StripQuotes(FieldAt(f, 4 + i)));
  } else {
    // In fixed columns the name is read from column 6 for 16 characters with trailing blanks
    // dropped, so a name that really ends in blanks loses them.
    c.name = std::string(Column(line, 6, 16));
    while (!c.name.empty() && c.name.back() == ' ') c.name.pop_back();
    if (clean) c.name = CleanName(c.name);
    c.use = ParseHexByte(Trim(Column(line, 23, 2)), 255);
    c.tp = ParseHexByte(Trim(Column(line, 26, 2)), 255);
    for (size_t i = 0; i < 6; ++i) words[i] = DecimalValue(Trim(Column(line, 29 + 6 * i, 5)));
  }
  // A word keeps its low 16 bits; a negative one is stored as 0.
  uint16_t* const fields[] = {&c.sid, &c.vpid, &c.apid, &c.vecm, &c.aecm, &c.pcr};
  // Example: 70000 keeps 70000 & 0xFFFF = 4464, while -5 and 0 both give 0.
  for (size_t i = 0; i < 6; ++i)
    *fields[i] = words[i] > 0 ? static_cast<uint16_t>(words[i] & 0xFFFF) : uint16_t{0};
  return c.ToBytes();
}

bool ExportChannelList(ListContext& lc, const std::string& source, const std::string& destination) {
  if (!ExportList(lc, kChannels, source, destination, &FormatChannelLines)) return false;
  // A line break inside a name reads back only from a text whose lines keep their CR LF; an
  // editor or another program may well split it.
  if (!lc.options.cleanNames) {
    const std::string_view all(lc.buffers.buffer);
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(lc.buffers.lines.size()),
                                        static_cast<int64_t>(all.size()) / kChannelRecordSize);
    int64_t first = 0, count = 0;
    // Each whole record that also has an output line is checked, with its name taken up to the
    // first zero. Any byte below 0x20 counts as a control character.
    for (int64_t i = 1; i <= n; ++i) {
      const std::string name =
          CutAtZero(std::string(all.substr(static_cast<size_t>((i - 1) * kChannelRecordSize), 16)));
      // The && short-circuits, so count grows only for a matching name and first is set only on
      // the first match. The export still returns true.
      if (std::any_of(name.begin(), name.end(),
                      [](char ch) { return static_cast<uint8_t>(ch) < 0x20; }) &&
          count++ == 0)
        first = i;
    }
    if (count > 0)
      lc.svc.ui.message(std::to_string(count) +
                            " channel name(s) hold line breaks or other control characters "
                            "(first: channel " +
                            std::to_string(first) +
                            "); a program that edits the text may split or change them. "
                            "\"Cleanup Names\" removes them.",
                        Icon::Exclamation);
  }
  return true;
}

bool ImportChannelList(ListContext& lc, const std::string& destination,
                       const std::string& textFile) {
  std::string text;
  int64_t maxEntries = -1;
  // maxEntries stays -1 unless BeginImport sets it. With -1, n < maxEntries is false, so no
  // filling happens.
  if (!BeginImport(lc, kChannels, destination, textFile, text, maxEntries)) return false;
  BusyPointer busy(lc.svc.ui);
  // The separator is decided once for the whole text, so every line is read in the same layout.
  const char separator = DetectSeparator(text);
  std::string& out = lc.buffers.buffer;
  const int64_t n = ForEachEntryLine(text, maxEntries, [&](std::string_view line, int64_t) {
    out += ParseChannelLine(line, separator, lc.options.cleanNames);
  });
  // Example: maxEntries 200 with 150 entry lines appends 50 unused records.
  if (n < maxEntries) {
    const std::string unused = UnusedChannelRecord();
    out.reserve(out.size() + static_cast<size_t>(maxEntries - n) * unused.size());
    for (int64_t i = n; i < maxEntries; ++i) out += unused;
  }
  return FinishImport(lc, kChannels, destination);
}

}  // namespace tolvarin
