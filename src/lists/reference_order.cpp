/*
 * Reads a reference channel list and computes the order that brings the edited channels into the
 * reference's order. ReadReferenceList accepts an image, whose first TCS and TPT blocks are used,
 * or a bare list as text or bytes, and keeps only the channels in use. ReferenceOrder matches each
 * reference channel to at most one of ours, by service ID and transponder frequency first and then
 * by name. It returns the matches in reference order followed by every remaining row.
 * FormatOrderReport turns the OrderReport that ReferenceOrder fills into readable text.
 */
#include "lists/reference_order.h"

#include <deque>
#include <map>

#include "core/file_io.h"
#include "lists/channel_list.h"
#include "lists/comparison.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

// Only s is lowered, and only its ASCII capitals, so tail must be given in lower case.
bool EndsWithIgnoreCase(const std::string& s, const char* tail) {
  const std::string t(tail);
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    char a = s[s.size() - t.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != t[i]) return false;
  }
  return true;
}

// A trailing partial record is ignored, and unused channels are dropped.
std::vector<std::string> UsedChannels(std::string_view bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + kChannelRecordSize <= bytes.size(); at += kChannelRecordSize) {
    std::string r(bytes.substr(at, kChannelRecordSize));
    if (!ChannelUnused(ChannelRecord::FromBytes(r))) out.push_back(std::move(r));
  }
  return out;
}

// The name is the first 16 bytes, cut at the first NUL and stripped of trailing spaces, so "ABC  "
// and "ABC" followed by a NUL and other bytes give the same key.
std::string NameKey(std::string_view record) {
  std::string name(record.substr(0, 16));
  const size_t zero = name.find('\0');
  if (zero != std::string::npos) name.resize(zero);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Service ID and the frequency of the channel's transponder; none without a transponder.
std::optional<std::pair<int, int64_t>> ServiceKey(std::string_view record,
                                                  const std::vector<std::string>& transponders) {
  // Byte 17 is a 1-based transponder number; 0, 0xFF and numbers past the list give no key.
  const auto tp = static_cast<uint8_t>(record[17]);
  if (tp == 0 || tp == 0xFF || tp > transponders.size()) return std::nullopt;
  // Bytes 18 and 19 are read high byte first, so 0x12 and 0x34 give 4660.
  const int sid = static_cast<uint8_t>(record[18]) * 256 + static_cast<uint8_t>(record[19]);
  return std::make_pair(sid, TransponderRecord::FromBytes(transponders[tp - 1u]).FrequencyKhz());
}

}  // namespace

bool ReadReferenceList(const std::string& path, const MessageTable& texts, ReferenceList& out,
                       std::string& error) {
  // out is cleared first, so a failure leaves it empty.
  out = {};
  CompareInput in;
  if (!ReadCompareInput(path, texts, in, error)) return false;
  if (in.image) {
    const int tcs = FirstListBlock(in.doc, "TCS");
    if (tcs < 0) {
      error = path + " has no channel list (TCS) block";
      return false;
    }
    out.channels = UsedChannels(ListBytesOfBlock(in.doc, tcs));
    const int tpt = FirstListBlock(in.doc, "TPT");
    // A missing TPT block is allowed; hasTransponders then stays false, and only names can match.
    if (tpt >= 0) {
      out.hasTransponders = true;
      const std::string t = ListBytesOfBlock(in.doc, tpt);
      for (size_t at = 0; at + kTransponderRecordSize <= t.size(); at += kTransponderRecordSize)
        out.transponders.push_back(t.substr(at, kTransponderRecordSize));
    }
    return true;
  }
  const std::string& bytes = in.list;
  // A file is taken as text when its extension says so or when it is nonempty and holds no NUL
  // byte; an empty file without such an extension takes the binary path.
  const bool text = EndsWithIgnoreCase(path, ".txt") || EndsWithIgnoreCase(path, ".csv") ||
                    (!bytes.empty() && bytes.find('\0') == std::string::npos);
  if (text) {
    const char separator = DetectSeparator(bytes);
    for (std::string_view line : SplitTextLines(bytes)) {
      if (IsBlankLine(line)) continue;
      std::string r = ParseChannelLine(line, separator, false);
      // Each line is parsed into a record, so text and binary references are compared alike.
      if (!ChannelUnused(ChannelRecord::FromBytes(r))) out.channels.push_back(std::move(r));
    }
  } else {
    if (GuessListType(bytes) != ListType::Channels) {
      error = path + " holds no channel list";
      return false;
    }
    out.channels = UsedChannels(bytes);
  }
  // A reference with no channel in use is refused rather than moving every channel to the end.
  if (out.channels.empty()) {
    error = path + " holds no channels";
    return false;
  }
  return true;
}

RowOrder ReferenceOrder(const EditedLists& lists, const ReferenceList& reference,
                        OrderReport& report) {
  report = {};
  const auto& ours = lists.channels;
  const int n = static_cast<int>(ours.size());
  report.referenceChannels = static_cast<int>(reference.channels.size());
  // Our channels in use by each key, in our order; a channel is taken out once matched.
  std::map<std::pair<int, int64_t>, std::deque<int>> byService;
  // A used channel is filed under both keys, and the taken flags stop it from being matched twice.
  std::map<std::string, std::deque<int>> byName;
  // unused marks empty slots, which are never matched but still keep a place in the order.
  std::vector<char> taken(static_cast<size_t>(n), 0), unused(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const std::string& r = ours[static_cast<size_t>(i)];
    if (ChannelUnused(ChannelRecord::FromBytes(r))) {
      unused[static_cast<size_t>(i)] = 1;
      continue;
    }
    ++report.channels;
    if (auto k = ServiceKey(r, lists.transponders)) byService[*k].push_back(i);
    byName[NameKey(r)].push_back(i);
  }
  // takeFirst discards queue fronts already taken through the other key, then takes the first free
  // channel, so duplicates match in our order: two reference channels named X take our first and
  // second X.
  auto takeFirst = [&](std::deque<int>& q) {
    while (!q.empty() && taken[static_cast<size_t>(q.front())]) q.pop_front();
    if (q.empty()) return -1;
    const int i = q.front();
    q.pop_front();
    taken[static_cast<size_t>(i)] = 1;
    return i;
  };
  const int m = report.referenceChannels;
  std::vector<int> matchOf(static_cast<size_t>(m), -1);
  std::vector<char> viaName(static_cast<size_t>(m), 0);
  // First every exact service match, so a name match never takes a channel that a later
  // reference channel names by its service.
  if (reference.hasTransponders)
    for (int j = 0; j < m; ++j)
      if (auto k = ServiceKey(reference.channels[static_cast<size_t>(j)], reference.transponders))
        if (auto it = byService.find(*k); it != byService.end())
          matchOf[static_cast<size_t>(j)] = takeFirst(it->second);
  // The name pass fills only the reference channels still unmatched, and viaName records that a
  // match came from this pass.
  for (int j = 0; j < m; ++j) {
    if (matchOf[static_cast<size_t>(j)] >= 0) continue;
    if (auto it = byName.find(NameKey(reference.channels[static_cast<size_t>(j)]));
        it != byName.end()) {
      matchOf[static_cast<size_t>(j)] = takeFirst(it->second);
      viaName[static_cast<size_t>(j)] = matchOf[static_cast<size_t>(j)] >= 0;
    }
  }
  RowOrder order;
  order.reserve(static_cast<size_t>(n));
  // Example: reference A, B and ours B, X, A, all used and matched by name, give the order 2, 0,
  // 1, with X reported as left over.
  for (int j = 0; j < m; ++j) {
    const int i = matchOf[static_cast<size_t>(j)];
    if (i < 0) {
      report.missing.push_back(j);
      continue;
    }
    order.push_back(i);
    report.matches.push_back({j, i, viaName[static_cast<size_t>(j)] != 0});
  }
  // Every channel not taken is appended in its old order, so each index appears exactly once;
  // unused slots are appended too but not reported.
  for (int i = 0; i < n; ++i) {
    if (taken[static_cast<size_t>(i)]) continue;
    order.push_back(i);
    if (!unused[static_cast<size_t>(i)]) report.leftOver.push_back(i);
  }
  return order;
}

// Rows in the labels are shown 1-based, and the service-ID count is whatever remains after
// counting the name matches.
std::string FormatOrderReport(const EditedLists& before, const ReferenceList& reference,
                              const OrderReport& report) {
  int byName = 0;
  for (const auto& m : report.matches) byName += m.byName ? 1 : 0;
  const int bySid = static_cast<int>(report.matches.size()) - byName;
  std::string out = "Reference: " + std::to_string(report.referenceChannels) +
                    " channels; this list: " + std::to_string(report.channels) + " channels.\n";
  out += "Matched " + std::to_string(report.matches.size()) + ": " + std::to_string(bySid) +
         " by service ID and frequency, " + std::to_string(byName) + " by name.\n";
  out += std::to_string(report.missing.size()) + " reference channel(s) not in this list, " +
         std::to_string(report.leftOver.size()) +
         " channel(s) not in the reference (moved to the end).\n";
  // Labels use the channel records from before reordering, since the report's rows are old
  // indexes.
  auto ourLabel = [&](int row) {
    return RecordLabel(ListType::Channels, row + 1, before.channels[static_cast<size_t>(row)]);
  };
  auto refLabel = [&](int row) {
    return "reference " +
           RecordLabel(ListType::Channels, row + 1, reference.channels[static_cast<size_t>(row)]);
  };
  if (byName > 0) {
    out += "Matched by name:\n";
    for (const auto& m : report.matches)
      if (m.byName) out += "  " + ourLabel(m.row) + " as " + refLabel(m.reference) + "\n";
  }
  if (!report.missing.empty()) {
    out += "Not in this list:\n";
    for (int j : report.missing) out += "  " + refLabel(j) + "\n";
  }
  if (!report.leftOver.empty()) {
    out += "Moved to the end:\n";
    for (int i : report.leftOver) out += "  " + ourLabel(i) + "\n";
  }
  return out;
}

}  // namespace tolvarin
