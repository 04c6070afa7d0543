// Comparing two files as the diff command and the block viewer do: two images block by block
// (and the list blocks record by record), two list files record by record, or an image's list
// block against a list file; and the report of it, as text for a person or as CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/document.h"
#include "core/image_diff.h"
#include "core/message_table.h"
#include "lists/list_diff.h"

namespace tolvarin {

// The smallest file taken as an image: a whole 64 KB block. A list that fits in a block is
// shorter.
inline constexpr int64_t kMinImageSize = 65536;

// A file read for a comparison: an image (scanned) or the bytes of a list file.
struct CompareInput {
  std::string path;
  bool image = false;
  Document doc;      // the image, scanned
  std::string list;  // the list file's bytes
};

// Reads path; false with the reason in error when it cannot be read or is empty. With a named
// kind of list, a file of kMinImageSize or more is a list file of that kind unless it reads as
// an image: its size a whole number of 64 KB blocks that is no whole number of records, or a
// block of that kind found in it.
bool ReadCompareInput(const std::string& path, const MessageTable& texts, CompareInput& out,
                      std::string& error, std::optional<ListType> named = std::nullopt,
                      FileReading how = FileReading::Copied);

struct BlockComparison {
  RegionDifference bytes;
  std::vector<RecordChange> records;  // when both sides hold the same kind of list
};

// Something that differs about the files as a whole: "size", "receiver".
struct FileNote {
  std::string field, oldValue, newValue;
};

struct Comparison {
  std::vector<FileNote> notes;
  std::vector<BlockComparison> blocks;  // two images
  std::vector<RecordChange> records;    // list files, or a list block against a list file
  bool same() const { return notes.empty() && blocks.empty() && records.empty(); }
};

// Compares a with b. listType is the kind of the list files (none: guessed from their sizes;
// for an image against a list file the image's first block of that kind is compared). False
// with the reason in error when the kind of list cannot be decided or the image has no such
// block.
bool CompareFiles(const CompareInput& a, const CompareInput& b, std::optional<ListType> listType,
                  Comparison& out, std::string& error);

// Block k of doc (or the whole image) against another file, as the block viewer compares: an
// image's same block, or a list file read as the block's kind of list.
bool CompareBlockWithFile(const Document& doc, int k, bool wholeArea, const CompareInput& other,
                          Comparison& out, std::string& error);

// The report. Text: a line per block, file note and record, each changed field with its old
// and new value. CSV: a header, then one line per change: kind,record,field,old,new.
std::string FormatComparison(const Comparison& c, bool csv);

// A CSV field, quoted when it holds a separator, a quote or blanks at its ends.
std::string CsvField(const std::string& value);

}  // namespace tolvarin
