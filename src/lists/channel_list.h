// The channel list (TCS): 30-byte records, their fixed-column text and CSV lines, and the
// conversions between a binary list (a file or the TCS blocks in memory) and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_context.h"

namespace tolvarin {

// One channel; multi-byte fields are big-endian in the record.
struct ChannelRecord {
  std::string name;  // the 16 name bytes, 0x00-padded
  uint8_t use = 0;   // carried through as it is
  uint8_t tp = 0;    // 1-based transponder number; 0 and 255: none
  uint16_t sid = 0, vpid = 0, apid = 0, vecm = 0, aecm = 0, pcr = 0;

  static ChannelRecord FromBytes(std::string_view record);  // the first 30 bytes
  std::string ToBytes() const;
};

// What the import writes to fill a list up to its maximum.
std::string UnusedChannelRecord();
// The text line standing for entry i beyond the list, in either layout.
std::string ChannelFillingLine(int64_t i);

// One entry as a text line, in the fixed-column or the CSV layout; name cleaning is applied
// when clean is set.
std::string FormatChannelLine(int64_t number, std::string_view record, bool csv, bool clean);
// ListBuffer to ListLines: at most maxEntries lines of entries when maxEntries > 0, then
// filling lines up to maxEntries. Names are cleaned while "Cleanup Names" is on.
void FormatChannelLines(ListContext& lc, int64_t maxEntries, bool csv);

// The note a viewer shows after a channel's line when its name looks like UTF-8 stored byte
// for byte ("TÃ©lÃ©"), naming the name it probably meant; empty otherwise.
std::string StoredUtf8Note(std::string_view record);
// Appends that note to each of lines (one per record of list, in order) that needs it.
void NoteStoredUtf8Names(std::string_view list, std::vector<std::string>& lines);

// One non-blank text line to a record. separator ' ' means fixed columns; clean applies to
// fixed-column names only.
std::string ParseChannelLine(std::string_view line, char separator, bool clean);

// Binary TCS file or "-MEM-" to a text or CSV file. True when the file was written.
bool ExportChannelList(ListContext& lc, const std::string& source, const std::string& destination);
// Text or CSV file to a binary TCS file or every TCS block in memory ("-MEM-"). True when
// something was stored. The caller rescans the blocks after an import into memory.
bool ImportChannelList(ListContext& lc, const std::string& destination,
                       const std::string& textFile);

}  // namespace tolvarin
