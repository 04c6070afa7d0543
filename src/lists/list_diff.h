// Record-by-record comparison of two channel or two transponder lists, and the pieces the
// comparison and the list checks share: which records are in use and how a name is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.h"
#include "lists/channel_list.h"
#include "lists/transponder_list.h"

namespace tolvarin {

enum class ListType { Channels, Transponders };

// "TCS" or "TPT".
const char* ListTypeName(ListType type);
int RecordSizeOf(ListType type);
// "channel" or "transponder".
const char* RecordWord(ListType type);
// The list a block holds, whatever the case of its marker; none for any other block.
std::optional<ListType> ListTypeOfBlock(const BlockEntry& entry);
// The kind of a list file. A size that is a whole number of 30-byte records but not of 12-byte
// ones is a channel list, and the other way round. A size that fits both (every multiple of
// 60) is a channel list when most records in use have a readable name (printable bytes, then
// 0x00 padding), which transponder data never gives; else a transponder list. None for an
// empty file, a size that fits neither, and a list with no record in use.
std::optional<ListType> GuessListType(std::string_view list);
// The bytes of block k's list that lie inside the block.
std::string ListBytesOfBlock(const Document& doc, int k);

// A record the import writes as filling, an erased one (all 0xFF or all 0x00), or a channel
// without a name that tunes to no transponder.
bool ChannelUnused(const ChannelRecord& c);
// A transponder whose frequency reads as the bare low oscillator: twelve 0x00 or 0xFF bytes.
bool TransponderUnused(const TransponderRecord& t);

// A name as a person can read it in UTF-8: cut at the first 0x00, control characters as \xNN,
// the other bytes taken as ISO-8859-1.
std::string PrintableName(std::string_view name);
// The field naming a record on its own: "name" or "frequency", and its value.
const char* KeyField(ListType type);
std::string KeyValue(ListType type, std::string_view record);
// "transponder 3 11778000 kHz H/D" or "channel 12 \"News\"": how a record is named in reports.
std::string RecordLabel(ListType type, int64_t number, std::string_view record);

struct FieldChange {
  std::string field;
  std::string oldValue, newValue;
};

struct RecordChange {
  enum class Kind { Added, Removed, Changed };
  Kind kind = Kind::Changed;
  ListType type = ListType::Channels;
  int block = -1;      // the image block the list is in; -1 for a list file
  int64_t number = 0;  // 1-based record number
  std::string label;   // RecordLabel of the new record, of the old one when removed
  // What names that record on its own: the channel's printable name or the transponder's
  // frequency in kHz.
  std::string key;
  std::vector<FieldChange> fields;  // for Changed: each field that differs
};

// Records compared by position, since channels refer to transponders by their position. A
// record in use on one side only is added or removed; in use on both sides and different, it
// is changed. A trailing partial record is not a record.
std::vector<RecordChange> DiffLists(ListType type, std::string_view oldList,
                                    std::string_view newList, int block = -1);

}  // namespace tolvarin
