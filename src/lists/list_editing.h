// The list editor's work on the records, without a window: the two lists as the editor holds
// them, each field as text and its validation, reordering (moves, sorts) with the transponder
// references kept right, insertion and deletion, the find filter and the checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_check.h"
#include "lists/list_diff.h"

namespace tolvarin {

// The lists being edited: raw records (30 and 12 bytes), so a field nobody edits keeps its
// bytes exactly.
struct EditedLists {
  bool hasChannels = false, hasTransponders = false;
  std::vector<std::string> channels;
  std::vector<std::string> transponders;

  bool operator==(const EditedLists&) const = default;
  std::vector<std::string>& of(ListType type) {
    return type == ListType::Channels ? channels : transponders;
  }
  const std::vector<std::string>& of(ListType type) const {
    return type == ListType::Channels ? channels : transponders;
  }
};

// A transponder number a channel can hold: 0 and 255 mean none.
inline constexpr int kMostTransponders = 254;

// The records of a list's bytes without the unused records at its end (filling, erased flash);
// transponders that a channel still refers to are kept. channels: the channel records that
// refer to the transponders, for a transponder list.
std::vector<std::string> SplitRecords(ListType type, std::string_view bytes,
                                      const std::vector<std::string>* channels = nullptr);
std::string JoinRecords(const std::vector<std::string>& records);

// ---- Fields --------------------------------------------------------------------------------
enum ChannelColumn {
  kChNr,
  kChName,
  kChUse,
  kChTp,
  kChSid,
  kChVpid,
  kChApid,
  kChVecm,
  kChAecm,
  kChPcr,
  kChannelColumns
};
enum TransponderColumn {
  kTpNr,
  kTpFreq,
  kTpTid,
  kTpNid,
  kTpChn,
  kTpSr,
  kTpFec,
  kTpLnb,
  kTpDiseqc,
  kTransponderColumns
};

int ColumnCount(ListType type);
// "Nr", "Name", "Use", ... as the export's header names them.
const char* ColumnTitle(ListType type, int column);
// A field in the export's form ("00", "28106", "3/4", "H/D"); for the channel's TP also the
// transponder's frequency and polarisation ("01 10714000 V") when withTarget is set. Names are
// the bytes up to the first 0x00. row is 0-based; Nr is row + 1.
std::string FieldText(const EditedLists& lists, ListType type, int row, int column,
                      bool pioneerSwap, bool withTarget = false);
// Sets a field from text typed by the user. Empty result: the record was changed; otherwise the
// reason it was refused, with the record untouched. A name is given as the receiver's bytes
// (see ReceiverNameBytes).
std::string SetField(EditedLists& lists, ListType type, int row, int column,
                     const std::string& text, bool pioneerSwap);

// A name typed by the user (UTF-8) as the receiver's single-byte characters (ISO-8859-1):
// nullopt with the reason when a character has no byte there, is a control character, or the
// name is longer than 16 bytes.
std::optional<std::string> ReceiverNameBytes(std::string_view utf8, std::string& error);

// ---- Reordering ----------------------------------------------------------------------------
// An order is the old row of each new row: new list[i] = old list[order[i]].
using RowOrder = std::vector<int>;

// The rows (any order, duplicates ignored) moved together, in their old order, to stand before
// old row destination (count: at the end).
RowOrder MoveRowsOrder(int count, std::vector<int> rows, int destination);
// The rows moved to start at 0-based position at of the resulting list (clamped).
RowOrder MoveToPositionOrder(int count, std::vector<int> rows, int at);
// A stable sort by a column's value (numbers as numbers, names without regard to case; the
// channels' TP by the transponder's frequency).
RowOrder SortOrder(const EditedLists& lists, ListType type, int column, bool ascending);
// Applies an order; a transponder order renumbers the channels' references.
void Reorder(EditedLists& lists, ListType type, const RowOrder& order);
// Where each old row went: the inverse of an order.
std::vector<int> NewPositions(const RowOrder& order);

// ---- Inserting and deleting ----------------------------------------------------------------
// A record where the import writes none: an unused channel, a zero transponder.
std::string BlankRecord(ListType type);
// Inserts records before row at; transponder references behind them move up. Empty result on
// success, else why not (too many transponders for a channel to refer to).
std::string InsertRecords(EditedLists& lists, ListType type, int at,
                          const std::vector<std::string>& records);
// Channels whose TP names one of these transponder rows.
int ChannelsUsing(const EditedLists& lists, const std::vector<int>& transponderRows);
// Deletes rows. Channels on a deleted transponder are left without one (TP 255); references to
// the transponders behind move down.
void RemoveRecords(EditedLists& lists, ListType type, std::vector<int> rows);

// ---- Finding and checking ------------------------------------------------------------------
// The find box: a channel matches by name (part, any case), by service ID, by transponder
// number or by the start of its transponder's frequency; a transponder by its number or the
// start of its frequency. Empty text matches everything.
bool RowMatches(const EditedLists& lists, ListType type, int row, std::string_view text);
// The checks of the command line's check command over the lists being edited; records are
// 1-based rows.
std::vector<Finding> CheckEditedLists(const EditedLists& lists);

}  // namespace tolvarin
