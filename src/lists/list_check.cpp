/*
 * Runs plausibility checks over channel and transponder lists and collects each problem as a
 * Finding. CheckImage, CheckListFile and CheckListPair each build a Checker bound to one output
 * vector and a block number (-1 outside an image), then call its Channels or Transponders pass.
 * Each pass walks the records in order, adds per-record findings and ends with one list-wide
 * length finding from Length. Channel records are decoded once up front, so the duplicate-service
 * search and the per-channel checks share them. FormatFindings turns the collected vector into
 * text.
 */
#include "lists/list_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/block_table.h"
#include "core/text_encoding.h"
#include "core/text_format.h"
#include "lists/list_common.h"
#include "lists/max_entries_box.h"

namespace tolvarin {
namespace {

// The largest number among a maximum box's choices, read with LeadingNumber; 0 for an empty choice
// list. Length compares list sizes against it.
int64_t LargestChoice(const std::vector<std::string>& choices) {
  int64_t most = 0;
  for (const auto& c : choices) most = std::max(most, LeadingNumber(c));
  return most;
}

// Record i, counted from 1, of a list of the type's fixed-size records. Callers pass only 1 to the
// number of whole records, so each view is a full record.
std::string_view RecordAt(std::string_view list, ListType type, int64_t i) {
  const auto size = static_cast<size_t>(RecordSizeOf(type));
  return list.substr(static_cast<size_t>(i - 1) * size, size);
}

// TP values 0x00 and 0xFF both count as no transponder; Channels reports them and
// FirstWithSameService leaves them out.
bool NoTransponder(const ChannelRecord& c) { return c.tp == 0x00 || c.tp == 0xFF; }

// For each channel with a service, the number of the first channel on the same transponder
// with the same service ID (its own when it is the first); 0 for the others. SID 0 marks a
// channel without a service, which is never a duplicate. Sorted once, where a tree would
// take a node per channel.
std::vector<int64_t> FirstWithSameService(const std::vector<ChannelRecord>& channels) {
  std::vector<uint64_t> keyed;  // tp, sid and channel number in one word, sorted in that order
  keyed.reserve(channels.size());
  for (size_t j = 0; j < channels.size(); ++j) {
    const ChannelRecord& c = channels[j];
    if (ChannelUnused(c) || NoTransponder(c) || c.sid == 0) continue;
    // The channel number sits in the low 32 bits with SID and TP above it. Sorting therefore
    // orders by TP, then SID, then channel number, and each run of equal TP and SID begins with
    // its lowest channel.
    keyed.push_back(uint64_t{c.tp} << 48 | uint64_t{c.sid} << 32 | (j + 1));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<int64_t> first(channels.size(), 0);
  int64_t runFirst = 0;
  for (size_t j = 0; j < keyed.size(); ++j) {
    const auto number = static_cast<int64_t>(keyed[j] & 0xFFFFFFFFu);
    // The top 32 bits hold TP and SID, so a change there starts a new run. Example: channels 5 and
    // 2, both on TP 3 with SID 100, sort as 2, 5, so both get 2 and only channel 5 is reported as
    // a duplicate.
    if (j == 0 || keyed[j - 1] >> 32 != keyed[j] >> 32) runFirst = number;
    first[static_cast<size_t>(number - 1)] = runFirst;
  }
  return first;
}

// Collects findings for one block (or -1) into out; the referenced vector must outlive the
// Checker.
struct Checker {
  std::vector<Finding>& out;
  int block;

  // Record 0 means the list as a whole and gets no label; bytes is only read to build a record's
  // label.
  void Add(ListType type, int64_t record, std::string_view bytes, std::string text) {
    out.push_back({block, type, record,
                   record > 0 ? RecordLabel(type, record, bytes) : std::string(), std::move(text)});
  }

  // Adds one list-wide finding when count exceeds the largest choice the channel or transponder
  // maximum box offers. Both passes call it after their record loop, so it follows the record
  // findings.
  void Length(ListType type, int64_t count) {
    const int64_t most =
        LargestChoice(type == ListType::Channels ? ChannelMaxChoices() : TransponderMaxChoices());
    if (count > most)
      Add(type, 0, {},
          std::to_string(count) + " " + RecordWord(type) +
              "s, more than the largest choice of the maximum box (" + std::to_string(most) + ")");
  }

  // transponders: the list the channels refer to, null when there is none to check against.
  void Channels(std::string_view list, const std::string_view* transponders) {
    // Integer division ignores trailing bytes that make no whole record; CheckListFile reports
    // those separately.
    const int64_t n = static_cast<int64_t>(list.size()) / kChannelRecordSize;
    // Without a transponder list tpCount stays 0, and the range and unused checks below are
    // skipped.
    const int64_t tpCount =
        transponders ? static_cast<int64_t>(transponders->size()) / kTransponderRecordSize : 0;
    std::vector<ChannelRecord> channels;
    channels.reserve(static_cast<size_t>(n));
    for (int64_t i = 1; i <= n; ++i)
      channels.push_back(ChannelRecord::FromBytes(RecordAt(list, ListType::Channels, i)));
    const std::vector<int64_t> firstWithService = FirstWithSameService(channels);
    // Whether each transponder is unused, read once rather than once per channel on it.
    std::vector<bool> tpUnused(static_cast<size_t>(tpCount) + 1, false);
    // Index 0 stays false and is never read, because a TP of 0 is caught by NoTransponder first.
    for (int64_t t = 1; t <= tpCount; ++t)
      tpUnused[static_cast<size_t>(t)] = TransponderUnused(
          TransponderRecord::FromBytes(RecordAt(*transponders, ListType::Transponders, t)));
    for (int64_t i = 1; i <= n; ++i) {
      const std::string_view r = RecordAt(list, ListType::Channels, i);
      const ChannelRecord& c = channels[static_cast<size_t>(i - 1)];
      // Unused channels get no findings at all, not even the duplicate or name checks.
      if (ChannelUnused(c)) continue;
      auto add = [&](std::string text) { Add(ListType::Channels, i, r, std::move(text)); };
      // The three transponder checks exclude each other. A TP past the end is reported before
      // tpUnused is consulted, which keeps that index within 1 to tpCount.
      if (NoTransponder(c)) {
        add("refers to no transponder (TP " + std::to_string(c.tp) + ")");
      } else if (transponders && c.tp > tpCount) {
        add("refers to transponder " + std::to_string(c.tp) +
            ", past the end of the transponder list (" + std::to_string(tpCount) + ")");
      } else if (transponders && tpUnused[c.tp]) {
        add("refers to transponder " + std::to_string(c.tp) + ", which is unused");
      }
      const int64_t first = firstWithService[static_cast<size_t>(i - 1)];
      // first is 0 when the channel was left out of the duplicate search, and equals i when it is
      // the first of its service.
      if (first != i && first != 0)
        add("service ID " + std::to_string(c.sid) + " on transponder " + std::to_string(c.tp) +
            " is also channel " + std::to_string(first));
      std::string controls;
      // Only bytes before the first 0x00 form the name. Each C0 control and each byte 0x7F to 0x9F
      // is listed as \xNN; for example, bytes 0x0A and 0x86 give \x0A\x86.
      for (char ch : c.name) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0x00) break;
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) controls += "\\x" + HexPad(b, 2);
      }
      if (!controls.empty()) add("name holds control characters " + controls);
      // An empty result means the name does not look like UTF-8 stored byte for byte.
      const std::string meant = MeantNameOfStoredUtf8(c.name);
      if (!meant.empty())
        add("name looks like UTF-8 stored byte for byte; probably meant \"" + PrintableName(meant) +
            "\"");
    }
    Length(ListType::Channels, n);
  }

  void Transponders(std::string_view list) {
    const int64_t n = static_cast<int64_t>(list.size()) / kTransponderRecordSize;
    for (int64_t i = 1; i <= n; ++i) {
      const std::string_view r = RecordAt(list, ListType::Transponders, i);
      const TransponderRecord t = TransponderRecord::FromBytes(r);
      if (TransponderUnused(t)) continue;
      const int64_t f = t.FrequencyKhz();
      // The bounds are inclusive, so 10700000 and 12750000 kHz both pass; unused transponders were
      // skipped above.
      if (f < kKuBandLowKhz || f > kKuBandHighKhz)
        Add(ListType::Transponders, i, r,
            "frequency " + std::to_string(f) + " kHz is outside the Ku band (" +
                std::to_string(kKuBandLowKhz) + " to " + std::to_string(kKuBandHighKhz) + " kHz)");
    }
    Length(ListType::Transponders, n);
  }
};

// The data length the header's length word gives, before the scan bounds it.
int64_t HeaderLength(const Document& doc, const BlockEntry& e) {
  // The header is taken to start 36 bytes before the entry's start, so the length word lies at
  // start - 26.
  const int64_t at = int64_t{e.start} - 36 + 10;  // the length word follows the 10-byte marker
  const int hi = doc.data.ByteAt(at), lo = doc.data.ByteAt(at + 1);
  // Only these three families store the word high byte first; every other family stores it low
  // byte first.
  const bool bigEndian = doc.family == ReceiverFamily::Asscom ||
                         doc.family == ReceiverFamily::PhilipsDsi ||
                         doc.family == ReceiverFamily::Strong;
  // Example: bytes 0x01 0x2C read high byte first give 300, so 276 is returned. Read low byte
  // first, the same bytes give 0x2C01 before the subtraction.
  return (bigEndian ? hi * 256 + lo : lo * 256 + hi) - 24;
}

}  // namespace

std::vector<Finding> CheckImage(const Document& doc) {
  std::vector<Finding> out;
  std::string transponders;
  bool haveTransponders = false;
  // Only the first TPT block is read, because the loop stops as soon as one is found. Every
  // channel block of the image is checked against it.
  for (int k = 0; k < kBlockCount && !haveTransponders; ++k) {
    if (ListTypeOfBlock(doc.blocks[k]) != ListType::Transponders) continue;
    transponders = ListBytesOfBlock(doc, k);
    haveTransponders = true;
  }
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = doc.blocks[k];
    const auto type = ListTypeOfBlock(e);
    // Blocks of neither list type are skipped.
    if (!type) continue;
    Checker check{out, k};
    // room is the number of bytes from the entry's start to the end of its block. A length word or
    // table length beyond it gives one list-wide finding before the records are checked.
    const int64_t room = BlockBase(doc, e) + BlockStrideOf(doc.family) - e.start;
    const int64_t said = HeaderLength(doc, e);
    if (said > room || e.length > room)
      check.Add(*type, 0, {},
                "length word gives " + std::to_string(said) + " bytes from $" +
                    HexPad(static_cast<uint64_t>(e.start), 5) + ", past the end of the block ($" +
                    HexPad(static_cast<uint64_t>(e.start + room), 5) + ")");
    const std::string list = ListBytesOfBlock(doc, k);
    if (*type == ListType::Channels) {
      const std::string_view tps(transponders);
      // tps views transponders, which lives until the function returns, so the pointer stays valid
      // for the whole pass.
      check.Channels(list, haveTransponders ? &tps : nullptr);
    } else {
      check.Transponders(list);
    }
  }
  return out;
}

std::vector<Finding> CheckListFile(ListType type, std::string_view bytes) {
  std::vector<Finding> out;
  // -1 marks findings that belong to no image block; FormatFindings prints no block prefix for
  // them.
  Checker check{out, -1};
  if (type == ListType::Channels)
    check.Channels(bytes, nullptr);
  else
    check.Transponders(bytes);
  // Example: 65 bytes of channel records give two whole 30-byte records checked above and 5 bytes
  // reported here.
  const auto rest = bytes.size() % static_cast<size_t>(RecordSizeOf(type));
  if (rest != 0)
    check.Add(type, 0, {},
              "ends with " + std::to_string(rest) + " byte" + (rest == 1 ? "" : "s") +
                  " that make no whole record");
  return out;
}

std::vector<Finding> CheckListPair(const std::string* channels, const std::string* transponders) {
  std::vector<Finding> out;
  Checker check{out, -1};
  if (channels) {
    // tps is handed on only when transponders is present; otherwise the empty view is never used.
    const std::string_view tps =
        transponders ? std::string_view(*transponders) : std::string_view();
    check.Channels(*channels, transponders ? &tps : nullptr);
  }
  // The transponder pass runs after the channel pass, so its findings come second.
  if (transponders) check.Transponders(*transponders);
  return out;
}

std::string FormatFindings(const std::vector<Finding>& findings) {
  std::string out;
  for (const auto& f : findings) {
    // Image findings get a block prefix. List-wide findings have an empty label and show as
    // "list".
    if (f.block >= 0) out += "block " + std::to_string(f.block) + " ";
    out += std::string(ListTypeName(f.type)) + " " + (f.label.empty() ? "list" : f.label) + ": " +
           f.text + "\n";
  }
  const size_t n = findings.size();
  // The closing line gives the count, singular for one and "No findings." for none.
  out += n == 0 ? std::string("No findings.\n")
                : std::to_string(n) + (n == 1 ? " finding\n" : " findings\n");
  return out;
}

}  // namespace tolvarin
