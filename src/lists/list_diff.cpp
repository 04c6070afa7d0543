/*
 * Compares two channel or two transponder lists record by record and turns records into the texts
 * the reports show. DiffLists cuts both lists into records of RecordSizeOf, skips byte-identical
 * pairs, and uses RecordUnused to tell additions and removals from changes. For changes, FieldsOf
 * turns each side into the same ordered field texts, so differing texts are the changed fields.
 * RecordLabel and KeyValue name each change. GuessListType relies on the same unused test plus
 * ReadableName to tell a channel file from a transponder file when its size fits both.
 */
#include "lists/list_diff.h"

#include <algorithm>

#include "core/text_format.h"
#include "lists/list_common.h"

namespace tolvarin {
namespace {

// Every byte-sized field in the reports goes through this, so they all share the same two-digit
// form.
std::string Hex2(uint8_t v) {
  return HexPad(v, 2);
}

// Wraps the printable form of a name in double quotes, e.g. News becomes "News", for RecordLabel.
std::string Quoted(std::string_view name) {
  return "\"" + PrintableName(name) + "\"";
}

// A record field by field, each value (in oldValue) as the reports show it; equal texts mean
// equal fields.
std::vector<FieldChange> ChannelFields(const ChannelRecord& c) {
  // newValue stays empty here; DiffLists compares the oldValue of two such vectors position by
  // position, so the field order must be the same for every record.
  return {{"name", PrintableName(c.name), {}},  {"use", Hex2(c.use), {}},
          {"tp", std::to_string(c.tp), {}},     {"sid", std::to_string(c.sid), {}},
          {"vpid", std::to_string(c.vpid), {}}, {"apid", std::to_string(c.apid), {}},
          {"vecm", std::to_string(c.vecm), {}}, {"aecm", std::to_string(c.aecm), {}},
          {"pcr", std::to_string(c.pcr), {}}};
}

std::vector<FieldChange> TransponderFields(const TransponderRecord& t) {
  std::string fec = FecText(t.fec);
  // Every unknown code reads "0/0"; the code itself tells two of them apart.
  if (t.fec > 5) fec += " (" + Hex2(t.fec) + ")";
  // The last entry masks out the high-band, horizontal and DiSEqC-B bits, so a change in those
  // bits shows under lnb or diseqc, and a change in any other flag bit shows only here.
  return {{"frequency", std::to_string(t.FrequencyKhz()), {}},
          {"tid", std::to_string(t.tid), {}},
          {"nid", std::to_string(t.nid), {}},
          {"chn", Hex2(t.chn), {}},
          {"sr", Hex2(t.sr), {}},
          {"fec", fec, {}},
          {"lnb", LnbText(t.lnbFlags), {}},
          {"diseqc", std::string(1, DiseqcLetter(t.lnbFlags)), {}},
          // Bits no letter stands for.
          {"flags",
           Hex2(static_cast<uint8_t>(t.lnbFlags & ~(kHighBand | kHorizontal | kDiseqcB))),
           {}}};
}

// Both sides of one comparison use the same type, so the two field vectors always line up index by
// index.
std::vector<FieldChange> FieldsOf(ListType type, std::string_view r) {
  return type == ListType::Channels ? ChannelFields(ChannelRecord::FromBytes(r))
                                    : TransponderFields(TransponderRecord::FromBytes(r));
}

bool RecordUnused(ListType type, std::string_view r) {
  return type == ListType::Channels ? ChannelUnused(ChannelRecord::FromBytes(r))
                                    : TransponderUnused(TransponderRecord::FromBytes(r));
}

// Printable bytes (ISO-8859-1), then nothing but 0x00.
bool ReadableName(std::string_view name) {
  // GuessListType calls this on a record's first 16 bytes; an all-zero name counts as readable.
  size_t i = 0;
  for (; i < name.size() && name[i] != '\0'; ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    // Bytes 0x00-0x1F and 0x7F-0x9F are control codes in ISO-8859-1; any of them before the
    // terminator rejects the name.
    if (b < 0x20 || (b >= 0x7F && b < 0xA0)) return false;
  }
  // After the first 0x00 only padding may follow; "AB", 0x00, "C" is not a name.
  for (; i < name.size(); ++i)
    if (name[i] != '\0') return false;
  return true;
}

// Space-separated pairs, e.g. bytes 0x01 0x20 give "01 20"; used when no field shows the
// difference.
std::string HexBytes(std::string_view r) {
  std::string s;
  for (char c : r) {
    if (!s.empty()) s += ' ';
    s += Hex2(static_cast<uint8_t>(c));
  }
  return s;
}

}  // namespace

const char* ListTypeName(ListType type) {
  return type == ListType::Channels ? "TCS" : "TPT";
}

int RecordSizeOf(ListType type) {
  return type == ListType::Channels ? kChannelRecordSize : kTransponderRecordSize;
}

const char* RecordWord(ListType type) {
  return type == ListType::Channels ? "channel" : "transponder";
}

std::optional<ListType> ListTypeOfBlock(const BlockEntry& entry) {
  const std::string upper = ToUpper(entry.name);
  if (upper == "TCS") return ListType::Channels;
  if (upper == "TPT") return ListType::Transponders;
  return std::nullopt;
}

std::optional<ListType> GuessListType(std::string_view list) {
  const size_t size = list.size();
  const bool channels = size > 0 && size % kChannelRecordSize == 0;
  const bool transponders = size > 0 && size % kTransponderRecordSize == 0;
  // Example: 90 bytes fits 30-byte records but not 12-byte ones (90 % 12 = 6), so it is a channel
  // list without reading the content.
  if (channels != transponders) return channels ? ListType::Channels : ListType::Transponders;
  // Both false here: an empty list or a size such as 25 that fits neither record size.
  if (!channels) return std::nullopt;
  int64_t used = 0, readable = 0;
  // With both sizes possible the bytes are read as 30-byte channel records; a 60-byte file gives
  // two.
  for (size_t at = 0; at < size; at += kChannelRecordSize) {
    const std::string_view r = list.substr(at, kChannelRecordSize);
    // Unused records say nothing about the type, so they are not counted at all.
    if (ChannelUnused(ChannelRecord::FromBytes(r))) continue;
    ++used;
    if (ReadableName(r.substr(0, 16))) ++readable;
  }
  if (used == 0) return std::nullopt;
  // A strict majority is needed: 3 readable of 5 used gives 6 > 5, channels; 2 of 4 gives 4 > 4
  // false, transponders.
  return readable * 2 > used ? ListType::Channels : ListType::Transponders;
}

// k must index doc.blocks; it is not checked here.
std::string ListBytesOfBlock(const Document& doc, int k) {
  return doc.data.Read(doc.blocks[k].start, ListLengthInBlock(doc, k));
}

bool ChannelUnused(const ChannelRecord& c) {
  // An empty name counts as a first byte of 0x00.
  const auto first = static_cast<uint8_t>(c.name.empty() ? 0 : c.name[0]);
  // Both the first name byte and tp must be 0x00 or 0xFF; a nameless channel with tp 3 stays in
  // use.
  return (first == 0x00 || first == 0xFF) && (c.tp == 0x00 || c.tp == 0xFF);
}

bool TransponderUnused(const TransponderRecord& t) {
  // ifFreq 0 with the high-band bit clear is a zero offset over the low oscillator; flags 0xFF, an
  // erased byte, counts the same although its high-band bit is set.
  return t.ifFreq == 0 && (!(t.lnbFlags & kHighBand) || t.lnbFlags == 0xFF);
}

std::string PrintableName(std::string_view name) {
  std::string out;
  for (char ch : name) {
    const auto b = static_cast<uint8_t>(ch);
    // The first 0x00 ends the name; padding and anything after it are dropped.
    if (b == 0x00) break;
    if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
      out += "\\x" + Hex2(b);
    } else if (b == '\\') {
      // A real backslash is doubled so it cannot be read as the start of a \xNN escape.
      out += "\\\\";
    } else if (b < 0x80) {
      out += ch;
    } else {
      // ISO-8859-1 byte b is code point b, which above 0x7F takes two UTF-8 bytes: 0xE9 gives 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

const char* KeyField(ListType type) {
  return type == ListType::Channels ? "name" : "frequency";
}

// Matches KeyField: the printable name for channels, the frequency in kHz for transponders.
std::string KeyValue(ListType type, std::string_view record) {
  if (type == ListType::Channels) return PrintableName(ChannelRecord::FromBytes(record).name);
  return std::to_string(TransponderRecord::FromBytes(record).FrequencyKhz());
}

std::string RecordLabel(ListType type, int64_t number, std::string_view record) {
  std::string label = std::string(RecordWord(type)) + " " + std::to_string(number);
  if (type == ListType::Channels)
    return label + " " + Quoted(ChannelRecord::FromBytes(record).name);
  const TransponderRecord t = TransponderRecord::FromBytes(record);
  return label + " " + std::to_string(t.FrequencyKhz()) + " kHz " + LnbText(t.lnbFlags);
}

std::vector<RecordChange> DiffLists(ListType type, std::string_view oldList,
                                    std::string_view newList, int block) {
  const size_t size = static_cast<size_t>(RecordSizeOf(type));
  // Integer division drops a trailing partial record: 65 bytes of channels give 2 records.
  const size_t oldCount = oldList.size() / size, newCount = newList.size() / size;
  std::vector<RecordChange> out;
  // Runs over the longer list; a position past the end of one side gets an empty view there.
  for (size_t i = 0; i < std::max(oldCount, newCount); ++i) {
    const std::string_view a = i < oldCount ? oldList.substr(i * size, size) : std::string_view{};
    const std::string_view b = i < newCount ? newList.substr(i * size, size) : std::string_view{};
    if (a == b) continue;
    // An absent record counts as not in use.
    const bool aUsed = !a.empty() && !RecordUnused(type, a);
    const bool bUsed = !b.empty() && !RecordUnused(type, b);
    // Filling against no record at all: a list with filling against the same list without.
    if (!aUsed && !bUsed && (a.empty() || b.empty())) continue;
    RecordChange c;
    c.type = type;
    c.block = block;
    c.number = static_cast<int64_t>(i) + 1;
    // Named after the new record when it is in use, else the old one, so a removal is labelled by
    // what was removed.
    c.label = RecordLabel(type, c.number, bUsed ? b : a);
    c.key = KeyValue(type, bUsed ? b : a);
    // Added when only the new side is in use, Removed when only the old one is.
    if (aUsed != bUsed) {
      c.kind = aUsed ? RecordChange::Kind::Removed : RecordChange::Kind::Added;
    } else {
      // Each side's text sits in oldValue; the pair becomes old and new value of one FieldChange.
      const auto before = FieldsOf(type, a), after = FieldsOf(type, b);
      for (size_t f = 0; f < before.size(); ++f)
        if (before[f].field != after[f].field || before[f].oldValue != after[f].oldValue)
          c.fields.push_back({before[f].field, before[f].oldValue, after[f].oldValue});
      // Bytes no field shows, such as name bytes after its end.
      if (c.fields.empty()) c.fields.push_back({"bytes", HexBytes(a), HexBytes(b)});
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace tolvarin
