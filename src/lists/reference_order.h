// Putting a channel list into the order of another one (a reference): the reference read from
// an image, a binary channel list or an exported text or CSV list; the matching of its
// channels to ours; and the report of what matched and what did not.
#pragma once

#include <string>
#include <vector>

#include "core/message_table.h"
#include "lists/list_editing.h"

namespace tolvarin {

struct ReferenceList {
  std::vector<std::string> channels;      // channel records in use, in the reference's order
  std::vector<std::string> transponders;  // the transponders they refer to
  bool hasTransponders = false;           // text lists and channel list files have none
};

// Reads path: 64 KB or more is an image (its first TCS and TPT blocks); a name ending in
// ".txt" or ".csv" (any case), or a file without a zero byte, is an exported text or CSV
// channel list; anything else a binary channel list. False with the reason when the file
// cannot be read or holds no channel list.
bool ReadReferenceList(const std::string& path, const MessageTable& texts, ReferenceList& out,
                       std::string& error);

struct OrderMatch {
  int reference = 0;  // 0-based row in the reference
  int row = 0;        // 0-based row in our list before the reordering
  bool byName = false;
};

struct OrderReport {
  int referenceChannels = 0;
  int channels = 0;                 // in use in our list
  std::vector<OrderMatch> matches;  // in the reference's order
  std::vector<int> missing;         // reference rows with no channel here
  std::vector<int> leftOver;        // our rows not in the reference, moved to the end
};

// The new order of our channels: a reference channel takes the first of ours (in our order)
// with the same service ID on a transponder of the same frequency; one that finds none takes
// the first with the same name. Each channel of ours is taken once, so duplicates pair off in
// order. Ours left over follow in their old order.
RowOrder ReferenceOrder(const EditedLists& lists, const ReferenceList& reference,
                        OrderReport& report);

// The report as lines for a person: counts, then the channels matched by name, the reference
// channels missing here and ours moved to the end, each by number and name.
std::string FormatOrderReport(const EditedLists& before, const ReferenceList& reference,
                              const OrderReport& report);

}  // namespace tolvarin
