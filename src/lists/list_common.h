// Helpers shared by the four list conversions (channel and transponder lists, each way) and
// the list tools: file pre-checks, the maximum-entry rule, byte and number conversions, text
// field parsing and storing a list into its blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_context.h"
#include "lists/max_entries_box.h"

namespace tolvarin {

// The pseudo file name that stands for the DataArea in every list conversion.
inline constexpr const char* kMemoryName = "-MEM-";

inline constexpr int kChannelRecordSize = 30;
inline constexpr int kTransponderRecordSize = 12;

// Largest maximum a conversion accepts. Far above anything a block or a full firmware image can
// hold; it keeps a mistyped maximum from asking for gigabytes of filling.
inline constexpr int64_t kMaxEntriesCeiling = 1000000;

// The pre-check of every conversion: the source must exist (unless it is the DataArea), and an
// existing destination file may be replaced only when the user agrees (a pipe or a device is
// not asked about). The old destination is not touched here; it is replaced only once the new
// content is complete.
bool CheckFiles(ListContext& lc, const std::string& source, const std::string& destination);

// The entry limit of a conversion from a maximum box: -1 for "No Change" (no limit, no
// filling), else the box's number. count is the number of entries, or -1 to count the
// non-blank lines of textFile. When the number is below the count the user decides whether the
// extra entries are dropped (the number is returned) or kept (the count is returned).
int64_t CheckMaxEntries(ListContext& lc, const std::string& maxText, int64_t count,
                        const std::string& textFile);
// As above for a box: its own "No Change" item also means no limit, so a box filled in another
// language keeps working.
int64_t CheckMaxEntries(ListContext& lc, const MaxEntriesBox& box, int64_t count,
                        const std::string& textFile);

// The bytes read as one big-endian unsigned number; 0 when it does not fit in 31 bits.
int64_t BytesToLong(std::string_view bytes);
// The big-endian bytes of value, width bytes: 0 and below give zeros, a larger value gives its
// low-order width bytes.
std::string LongToBytes(int64_t value, int width);

// True when the name ends in ".CSV" (any case).
bool IsCsvName(const std::string& fileName);

// Removes the characters a receiver cannot show (below 0x20, 0x7E to 0xBF, 0xFD to 0xFF) up to
// the first 0x00; the name keeps its length, with 0x00 appended for each removed character.
std::string CleanName(std::string name);

// The lines of a text file. In a text whose lines end mostly in CR LF (as the exports write
// them) only CR LF ends a line, so a name holding a lone 0x0A or 0x0D byte comes back as it
// was; otherwise a line ends at CR LF, a lone CR or a lone LF, so files saved on any system
// read alike.
std::vector<std::string_view> SplitTextLines(std::string_view text);
// A line that is empty after trimming blanks is skipped by the imports and not counted.
bool IsBlankLine(std::string_view line);
int64_t CountNonBlankLines(std::string_view text);

// The separator of a text file, decided by its first line: ' ', ',' or ';'.
char DetectSeparator(std::string_view text);
// Splits a line at every separator; empty fields count.
std::vector<std::string_view> SplitFields(std::string_view line, char separator);
// Field i of a split line, empty when the line has fewer fields.
std::string_view FieldAt(const std::vector<std::string_view>& fields, size_t i);
// Characters from a 1-based position of a fixed-column line; empty beyond its end.
std::string_view Column(std::string_view line, size_t position1, size_t count);

// Blanks removed at both ends, then a leading double quote and, after it, a trailing one.
std::string StripQuotes(std::string_view field);
// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char c);
// The hexadecimal number at the start of the field (0 when there is none); a value above
// clamp gives clamp.
uint8_t ParseHexByte(std::string_view field, int clamp);
// The decimal number at the start of the field: leading blanks, optional sign, digits,
// optional fraction; rounded to the nearest integer (halves away from zero), 0 when there is
// none; saturates instead of overflowing.
int64_t DecimalValue(std::string_view field);

// The first block (0 to 7) named typeName exactly, or -1.
int FirstListBlock(const Document& doc, const std::string& typeName);
// "Current File is missing a TCS block." and the like, as a critical message.
void ShowMissingBlock(ListContext& lc, int typeTextIndex);

// The length of block k's data range that lies inside the block. A damaged length word can
// make the range reach into the next block's header; nothing that changes a list goes there.
int64_t ListLengthInBlock(const Document& doc, int k);

// Writes ListBuffer into every block named typeName (first offering to cut a list too big for a
// block), updates the blocks' header lengths and sets DataChanged. False when the user declined
// the cut and nothing was stored.
bool StoreListBlock(ListContext& lc, const std::string& typeName);

// Writes bytes as the whole destination file; on failure the old file stays intact and
// "Error Writing the file <name> !" is shown.
bool WriteListFile(ListContext& lc, const std::string& destination, std::string_view bytes);
// The formatted lines, each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// Reads a whole source file; "File : <name> can not be opened !" when it cannot.
bool ReadListSource(ListContext& lc, const std::string& path, std::string& out);

}  // namespace tolvarin

namespace tolvarin {

// What distinguishes the channel and the transponder list in the common conversion steps.
struct ListKind {
  const char* typeName;  // block name, "TCS" or "TPT"
  int typeText;          // MessageTable index of that name
  int recordSize;        // 30 or 12
  int convertingText;    // "Converting TCS..." or "Converting TPT..."
  MaxEntriesBox ListOptions::*box;
  // The name an entry's text line gives, for messages; null for a list without names.
  std::string (*entryName)(std::string_view line, char separator) = nullptr;
};

// A text read in the receiver's single-byte characters: a leading byte-order mark is dropped,
// and a UTF-8 text (as the options say or, by default, as its content shows) is converted.
// Characters without a single-byte form are named, line and entry, and replaced by their plain
// form only when the user agrees; false (text unchanged) when not.
bool DecodeListText(ListContext& lc, const ListKind& kind, std::string& text);

// The common steps of an export: checks, reading the source (a binary list file or the first
// block of the kind in memory), the maximum, formatting and writing the text. format fills
// ListLines from ListBuffer.
using FormatLines = void (*)(ListContext& lc, int64_t maxEntries, bool csv);
bool ExportList(ListContext& lc, const ListKind& kind, const std::string& source,
                const std::string& destination, FormatLines format);

// Hands every non-blank line of an import text to store(line, entryNumber) while the entry
// number is within maxEntries (-1: no limit); lines past it are counted only. Returns the
// number of non-blank lines.
template <typename Store>
int64_t ForEachEntryLine(std::string_view text, int64_t maxEntries, Store store) {
  int64_t n = 0;
  for (std::string_view line : SplitTextLines(text)) {
    if (IsBlankLine(line)) continue;
    ++n;
    if (n <= maxEntries || maxEntries == -1) store(line, n);
  }
  return n;
}

// The first steps of an import: the destination block must exist for "-MEM-", the files are
// checked, the text is read (a text without entries empties the list only when the user
// agrees; lc.declined tells a No) and the maximum decided. Then the status shows the conversion and
// ListBuffer is emptied. False when the import stops.
bool BeginImport(ListContext& lc, const ListKind& kind, const std::string& destination,
                 const std::string& textFile, std::string& text, int64_t& maxEntries);
// The last step: ListBuffer goes into the blocks in memory or into the destination file.
bool FinishImport(ListContext& lc, const ListKind& kind, const std::string& destination);

}  // namespace tolvarin
