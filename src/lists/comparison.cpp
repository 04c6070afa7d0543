/*
 * Compares two files for the diff command and the block viewer, and renders the result.
 * ReadCompareInput first classifies each file as a scanned image or as raw list bytes.
 * CompareFiles or CompareBlockWithFile then chooses between image against image, list against
 * list, or a list block against a list file, and fills a Comparison. Image comparisons give byte
 * regions per block, plus record differences where both sides hold the same kind of list.
 * FormatComparison turns that Comparison into a text report or CSV rows, with the first file's
 * values as old and the second's as new.
 */
#include "lists/comparison.h"

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/setting_keys.h"
#include "core/text_format.h"

namespace tolvarin {
namespace {

std::string Offset(int64_t v) {
  return "$" + HexPad(static_cast<uint64_t>(v), 5);
}

// Each byte becomes two hex digits, separated by blanks; an empty input gives an empty string.
std::string HexBytes(std::string_view r) {
  std::string s;
  for (char c : r) {
    if (!s.empty()) s += ' ';
    s += HexPad(static_cast<uint8_t>(c), 2);
  }
  return s;
}

void CompareLists(ListType type, std::string_view a, std::string_view b, int block,
                  Comparison& out) {
  // The size note is made only for two whole list files (block < 0); a block's list is compared by
  // its records alone.
  if (block < 0 && a.size() != b.size())
    out.notes.push_back({"size", std::to_string(a.size()), std::to_string(b.size())});
  out.records = DiffLists(type, a, b, block);
  // Bytes after the last whole record are no record; they still make the files differ.
  const size_t size = static_cast<size_t>(RecordSizeOf(type));
  // Example: with 30-byte records and 65 bytes, the tail is the 5 bytes from offset 60. Two empty
  // tails compare equal and add no note.
  const std::string_view ta = a.substr(a.size() / size * size);
  const std::string_view tb = b.substr(b.size() / size * size);
  if (ta != tb) out.notes.push_back({"partial record", HexBytes(ta), HexBytes(tb)});
}

void CompareImages(const Document& a, const Document& b, Comparison& out) {
  if (a.data.size() != b.data.size())
    out.notes.push_back({"size", std::to_string(a.data.size()), std::to_string(b.data.size())});
  if (a.family != b.family)
    out.notes.push_back({"receiver", FamilyDisplayName(a.family), FamilyDisplayName(b.family)});
  // Each differing byte region becomes one block entry. Record differences are added only when the
  // region lies in a block and both images hold the same kind of list there.
  for (RegionDifference& r : DiffImageBytes(a, b)) {
    BlockComparison bc;
    if (r.block >= 0) {
      const auto ta = ListTypeOfBlock(a.blocks[r.block]);
      const auto tb = ListTypeOfBlock(b.blocks[r.block]);
      if (ta && ta == tb)
        bc.records =
            DiffLists(*ta, ListBytesOfBlock(a, r.block), ListBytesOfBlock(b, r.block), r.block);
    }
    bc.bytes = std::move(r);
    out.blocks.push_back(std::move(bc));
  }
}

int FirstBlockOf(const Document& doc, ListType type) {
  // Returns the first of the kBlockCount blocks that holds that kind of list, or -1 when none
  // does.
  for (int k = 0; k < kBlockCount; ++k)
    if (ListTypeOfBlock(doc.blocks[k]) == type) return k;
  return -1;
}

// The kind of the list files: the one asked for, else the guess from the sizes of those that
// are lists, which must agree.
bool DecideListType(const CompareInput& a, const CompareInput& b, std::optional<ListType> asked,
                    ListType& type, std::string& error) {
  if (asked) {
    type = *asked;
    return true;
  }
  std::optional<ListType> guess;
  // Image inputs are skipped. A side whose kind cannot be guessed does not block the other side's
  // guess, but two different guesses are an error.
  for (const CompareInput* in : {&a, &b}) {
    if (in->image) continue;
    const auto g = GuessListType(in->list);
    if (g && guess && g != guess) {
      error = "the list files look like different kinds of list; say --tcs or --tpt";
      return false;
    }
    if (g) guess = g;
  }
  if (!guess) {
    error =
        "cannot tell whether the lists are channels or transponders; say "
        "--tcs or --tpt";
    return false;
  }
  type = *guess;
  return true;
}

std::string RecordColumn(const RecordChange& r) {
  // Example: record 12 of block 3 reads "3:12", and a record of a list file reads just "12".
  return (r.block >= 0 ? std::to_string(r.block) + ":" : std::string()) + std::to_string(r.number);
}

const char* KindWord(RecordChange::Kind k) {
  switch (k) {
    case RecordChange::Kind::Added:
      return "added";
    case RecordChange::Kind::Removed:
      return "removed";
    case RecordChange::Kind::Changed:
      // Changed leaves the switch and reaches the shared return, which also serves any other
      // value.
      break;
  }
  return "changed";
}

void RecordText(const RecordChange& r, const std::string& indent, std::string& out) {
  // After the label and the kind, each field is written as "field old -> new"; the first follows a
  // colon and the rest follow semicolons.
  out += indent + r.label + " " + KindWord(r.kind);
  for (size_t i = 0; i < r.fields.size(); ++i) {
    const FieldChange& f = r.fields[i];
    // A name may be empty or end in blanks: quotes show where it starts and ends.
    const char* q = f.field == "name" ? "\"" : "";
    out += (i ? "; " : ": ") + f.field + " " + q + f.oldValue + q + " -> " + q + f.newValue + q;
  }
  out += "\n";
}

void RecordCsv(const RecordChange& r, std::string& out) {
  const std::string kind = std::string(RecordWord(r.type)) + "-" + KindWord(r.kind);
  const std::string head = kind + "," + RecordColumn(r) + ",";
  // Added rows put the key in the new column and leave old empty, and Removed rows do the reverse.
  // Changed writes one row per field, so every row keeps the header's five columns.
  switch (r.kind) {
    case RecordChange::Kind::Added:
      out += head + KeyField(r.type) + ",," + CsvField(r.key) + "\n";
      break;
    case RecordChange::Kind::Removed:
      out += head + KeyField(r.type) + "," + CsvField(r.key) + ",\n";
      break;
    case RecordChange::Kind::Changed:
      for (const auto& f : r.fields)
        out += head + CsvField(f.field) + "," + CsvField(f.oldValue) + "," + CsvField(f.newValue) +
               "\n";
      break;
  }
}

std::string BlockTitle(const RegionDifference& r) {
  // A negative block marks a region beyond the blocks. Empty names show as "-", and a rename shows
  // as old -> new.
  if (r.block < 0) return "after block 7";
  std::string t = "block " + std::to_string(r.block) + " " + (r.oldName.empty() ? "-" : r.oldName);
  if (r.newName != r.oldName) t += " -> " + (r.newName.empty() ? "-" : r.newName);
  return t;
}

}  // namespace

bool ReadCompareInput(const std::string& path, const MessageTable& texts, CompareInput& out,
                      std::string& error, std::optional<ListType> named, FileReading how) {
  DataArea bytes;
  std::string reason;
  if (!ReadDataArea(path, bytes, how, reason)) {
    error = "cannot read " + path + ": " + reason;
    return false;
  }
  out.path = path;
  // Any file of 64 KB or more starts as an image and is scanned; smaller files are kept as list
  // bytes.
  out.image = bytes.size() >= kMinImageSize;
  if (out.image) {
    out.doc.data = std::move(bytes);
    out.doc.currentFileName = path;
    // This is a local copy because ScanBlocks takes the known-ID string by non-const reference.
    std::string knownIds = settings::kDefaultKnownIDLocations;
    ScanBlocks(out.doc, texts, knownIds);
    if (named) {
      const int64_t size = out.doc.data.size();
      const bool wholeBlocks = size % kMinImageSize == 0;
      const bool wholeRecords = size % RecordSizeOf(*named) == 0;
      // Example with 30-byte records: 131072 bytes is two whole blocks but not a whole number of
      // records (131072 % 30 = 2), so it stays an image. 65550 bytes is no whole number of blocks,
      // so it becomes a list unless a block of that kind was found.
      if (!(wholeBlocks && !wholeRecords) && FirstBlockOf(out.doc, *named) < 0) {
        out.image = false;
        out.list = std::string(out.doc.data.bytes());
        out.doc = {};
      }
    }
  } else {
    out.list = std::string(bytes.bytes());
  }
  return true;
}

bool CompareFiles(const CompareInput& a, const CompareInput& b, std::optional<ListType> listType,
                  Comparison& out, std::string& error) {
  // out is cleared first, so nothing from an earlier comparison survives in it.
  out = {};
  // Two images are compared block by block, and listType is not consulted.
  if (a.image && b.image) {
    CompareImages(a.doc, b.doc, out);
    return true;
  }
  ListType type;
  if (!DecideListType(a, b, listType, type, error)) return false;
  if (!a.image && !b.image) {
    CompareLists(type, a.list, b.list, -1, out);
    return true;
  }
  // When one side is an image, its first block of the kind is compared, and passing k labels each
  // record with that block. The sides keep their order, so old and new still follow a and b.
  const CompareInput& image = a.image ? a : b;
  const int k = FirstBlockOf(image.doc, type);
  if (k < 0) {
    error = image.path + " has no " + ListTypeName(type) + " block";
    return false;
  }
  const std::string blockList = ListBytesOfBlock(image.doc, k);
  CompareLists(type, a.image ? blockList : a.list, b.image ? blockList : b.list, k, out);
  return true;
}

bool CompareBlockWithFile(const Document& doc, int k, bool wholeArea, const CompareInput& other,
                          Comparison& out, std::string& error) {
  out = {};
  if (other.image) {
    CompareImages(doc, other.doc, out);
    // Without wholeArea, only block k's regions remain; the file notes are kept.
    if (!wholeArea)
      std::erase_if(out.blocks, [k](const BlockComparison& b) { return b.bytes.block != k; });
    return true;
  }
  // Comparing the whole area against a list file gives no kind, and so does a block that holds no
  // list; both cases end in the error.
  const auto type = wholeArea ? std::nullopt : ListTypeOfBlock(doc.blocks[k]);
  if (!type) {
    error = other.path + " is a list file; it compares with a TCS or TPT block only.";
    return false;
  }
  CompareLists(*type, ListBytesOfBlock(doc, k), other.list, k, out);
  return true;
}

std::string CsvField(const std::string& value) {
  // Blanks at either end also force quotes so that a reader which trims fields keeps them.
  // Example: say "hi" becomes "say ""hi""".
  const bool quote = value.find_first_of(",\"\n\r") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  std::string q = "\"";
  for (char c : value) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string FormatComparison(const Comparison& c, bool csv) {
  std::string out;
  // The CSV always starts with the header, even when nothing differs, and it never has a "No
  // differences" line.
  if (csv) {
    out = "kind,record,field,old,new\n";
    for (const auto& n : c.notes)
      out += "file,," + CsvField(n.field) + "," + CsvField(n.oldValue) + "," +
             CsvField(n.newValue) + "\n";
    for (const auto& b : c.blocks) {
      const RegionDifference& r = b.bytes;
      const std::string head =
          "block," + (r.block < 0 ? std::string("after") : std::to_string(r.block)) + ",";
      if (r.newName != r.oldName)
        out += head + "name," + CsvField(r.oldName) + "," + CsvField(r.newName) + "\n";
      // A block's byte row puts the offset range in the old column and the number of differing
      // bytes in the new one.
      out += head + "bytes," + Offset(r.first) + "-" + Offset(r.last) + "," +
             std::to_string(r.count) + "\n";
      for (const auto& rec : b.records) RecordCsv(rec, out);
    }
    for (const auto& rec : c.records) RecordCsv(rec, out);
    return out;
  }
  if (c.same()) return "No differences.\n";
  for (const auto& n : c.notes) out += n.field + ": " + n.oldValue + " -> " + n.newValue + "\n";
  for (const auto& b : c.blocks) {
    const RegionDifference& r = b.bytes;
    out += BlockTitle(r) + ": " + std::to_string(r.count) +
           (r.count == 1 ? " byte differs in " : " bytes differ in ") + Offset(r.first) + "-" +
           Offset(r.last) + "\n";
    for (const auto& rec : b.records) RecordText(rec, "  ", out);
  }
  // Records that come from a list block carry its number. The first record's block and kind head
  // the list once, and the records are indented under it.
  const bool inBlock = !c.records.empty() && c.records.front().block >= 0;
  if (inBlock)
    out += "block " + std::to_string(c.records.front().block) + " " +
           ListTypeName(c.records.front().type) + ":\n";
  for (const auto& rec : c.records) RecordText(rec, inBlock ? "  " : "", out);
  return out;
}

}  // namespace tolvarin
