/*
 * Finds the firmware ID after the marker in an image and keeps a comma-separated list of the
 * 1-based positions where the marker was seen, most recent first. GetFirmwareID moves a matching
 * position to the front or puts a new one there. KeepMostRecent cuts every stored list to
 * kMaxKnownIdLocations items.
 */
#include "core/firmware_id.h"

#include <algorithm>
#include <cstring>

#include "core/block_table.h"
#include "core/text_format.h"

namespace tolvarin {

std::string ExtractFirmwareId(std::string_view bytes, size_t maxLength, bool* found,
                              long long* position) {
  const size_t p = bytes.find(kIdMarker);
  if (found) *found = p != std::string::npos;
  if (p == std::string::npos) return {};
  // Stored 1-based, so a marker at byte 0 is recorded as 1.
  if (position) *position = static_cast<long long>(p) + 1;
  const size_t from = p + std::strlen(kIdMarker);
  // substr clamps to the bytes that are left, so an ID near the end of the image comes out
  // shorter.
  std::string s(bytes.substr(from, maxLength));
  const size_t nul = s.find('\0');
  // A marker directly followed by NUL carries no ID: the raw bytes after it would be noise.
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t begin = 0;
  while (true) {
    const size_t comma = list.find(',', begin);
    // An empty list or a trailing comma yields an empty element, and "a,,b" gives three items with
    // the middle one empty.
    out.push_back(
        list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return out;
}

std::string PromoteKnownLocation(const std::vector<std::string>& list, size_t index) {
  // An index out of range gives the list rejoined in its order.
  if (index >= list.size()) {
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) joined += (i ? "," : "") + list[i];
    return joined;
  }
  std::string out = list[index];
  for (size_t i = 0; i < list.size(); ++i)
    if (i != index) out += "," + list[i];
  return out;
}

namespace {

// The list grows by one for every new image layout seen; its oldest positions go, so the
// search stays short and the stored setting small.
std::string KeepMostRecent(const std::string& list) {
  size_t at = 0;
  // Each pass steps past one more comma. Once kMaxKnownIdLocations commas are found, the list is
  // cut before the last of them, which keeps 16 items. With fewer commas the list is returned
  // whole.
  for (size_t kept = 0; kept < kMaxKnownIdLocations; ++kept) {
    at = list.find(',', at);
    if (at == std::string::npos) return list;
    ++at;
  }
  return list.substr(0, at - 1);
}

}  // namespace

std::string GetFirmwareID(const DataArea& data, std::string& known) {
  bool found = false;
  long long p = 0;
  std::string id = ExtractFirmwareId(data.bytes(), 30, &found, &p);
  if (!found) return {};
  if (!known.empty()) {
    const std::vector<std::string> list = SplitList(known);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string item = Trim(list[i]);
      // Items are compared by their leading number after trimming, so blanks around an item do not
      // prevent a match.
      if (!item.empty() && LeadingNumber(item) == p) {
        known = KeepMostRecent(PromoteKnownLocation(list, i));
        return id;
      }
    }
    // A new position goes first, and the oldest drops off once the list passes the limit.
    known = KeepMostRecent(std::to_string(p) + "," + known);
  } else {
    known = std::to_string(p);
  }
  return id;
}

std::string MergeKnownLocations(const std::string& atStart, const std::string& mine,
                                const std::string& stored) {
  std::vector<std::string> before;
  for (const std::string& item : SplitList(atStart)) before.push_back(Trim(item));
  std::vector<std::string> order;
  auto add = [&order](const std::string& item) {
    if (!item.empty() && std::find(order.begin(), order.end(), item) == order.end())
      order.push_back(item);
  };
  const std::vector<std::string> own = SplitList(mine);
  for (const std::string& item : own)
    if (std::find(before.begin(), before.end(), Trim(item)) == before.end()) add(Trim(item));
  for (const std::string& item : SplitList(stored)) add(Trim(item));
  // This run's other positions follow; add skips any already placed, so each position appears
  // once.
  for (const std::string& item : own) add(Trim(item));
  std::string joined;
  for (const std::string& item : order) joined += (joined.empty() ? "" : ",") + item;
  return KeepMostRecent(joined);
}

void ShowReceiverFamily(Document& doc, std::string& knownIdLocations) {
  doc.fileTypeDisplay = FamilyDisplayName(doc.family);
  // Only Philips images are searched for an ID; other families show the family name alone.
  if (doc.family == ReceiverFamily::Philips) {
    const std::string id = GetFirmwareID(doc.data, knownIdLocations);
    if (!id.empty()) doc.fileTypeDisplay += " " + id;
  }
}

}  // namespace tolvarin
