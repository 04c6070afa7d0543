/*
 * Each operation here checks its input, works under a busy pointer, and on success marks the
 * document as changed or names its file; a failure is reported to the user, and the result goes
 * back as an Outcome. Block operations first pass BlockPresent, then turn a BlockScope into a byte
 * range: the entry's own data, its whole block from BlockBase, or the first 512 KB. Loading only a
 * block's data also rewrites the header length words with UpdateListLength and ends the data with
 * zero bytes. Whole-file loads and saves replace currentFileName and clear dataChanged.
 */
#include "core/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/file_questions.h"
#include "core/mapped_file.h"
#include "core/text_format.h"
#include "core/write_error.h"

namespace tolvarin {
namespace {

// False, after "can not be opened" with the system's reason, when path names nothing.
bool CheckExists(const Services& svc, const std::string& path) {
  struct stat st {};
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) return true;
  // An empty path never reaches stat, so errno would say nothing about it; ENOENT is reported
  // instead.
  ReportCannotOpen(svc, path, std::strerror(path.empty() ? ENOENT : errno));
  return false;
}

// True when path now holds data; otherwise the failure is reported once here, so callers only pass
// the result on.
bool WriteOrReport(const Services& svc, const std::string& path, std::string_view data) {
  std::string error;
  if (WriteFileReplacing(path, data, error)) return true;
  ReportWriteError(svc, path, error);
  return false;
}

// The bytes a block scope concerns: offset and count within the DataArea.
struct Range {
  int64_t offset;
  int64_t count;
};

Range ScopeRange(const Document& doc, int k, BlockScope scope) {
  const BlockEntry& e = doc.blocks[k];
  switch (scope) {
    case BlockScope::DataOnly:
      return {e.start, e.length};
    case BlockScope::FullBlock:
      return {BlockBase(doc, e), doc.blockSize};
    case BlockScope::WholeArea:
      break;
  }
  // An image longer than 512 KB gives only its first 524288 bytes; a shorter one gives its whole
  // length.
  return {0, std::min<int64_t>(kDataAreaSize, doc.data.size())};
}

// Bytes from an entry's start to the end of its block. A damaged length word can make an
// entry's range reach into the next block's header, which a fill must never overwrite.
int64_t RoomInBlock(const Document& doc, const BlockEntry& e) {
  // Measured with the stride, so for Strong the next block's 8-byte prefix also counts as outside;
  // an entry starting 70 bytes into its block has stride minus 70 bytes of room.
  return std::max<int64_t>(0, BlockBase(doc, e) + BlockStrideOf(doc.family) - e.start);
}

}  // namespace

bool BlockPresent(const Document& doc, int k, BlockScope scope) {
  if (k < 0 || k >= kBlockCount) return false;
  // The whole-area scope is allowed for any index in range, even an absent block.
  return scope == BlockScope::WholeArea || !doc.blocks[k].name.empty();
}

std::string StripFileNameChars(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  std::string out = name.substr(0, fileStart);
  // Only the part after the last "/" is filtered, so "a/b?c" becomes "a/bc".
  for (char c : std::string_view(name).substr(fileStart))
    if (std::string_view("><&/|?*\"").find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

int MyDialog(const Services& svc, const std::string& question) {
  switch (svc.ui.askFill(question)) {
    case FillChoice::Fill00:
      return 1;
    case FillChoice::FillFF:
      return 2;
    case FillChoice::Cancel:
      break;
  }
  return 0;
}

bool ReadDataArea(const std::string& path, DataArea& data, FileReading how, std::string& error) {
  error.clear();
  if (how == FileReading::Mapped) {
    if (auto mapped = MappedFile::Open(path, error)) {
      data.Assign(std::move(mapped));
      return true;
    }
    // A mapping that fails without a reason falls back to reading a copy; one that gives a reason
    // ends the read.
    if (!error.empty()) return false;
  }
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  data.Assign(std::move(bytes));
  return true;
}

Outcome LoadDataFile(Document& doc, const Services& svc, const std::string& path,
                     FileReading how) {
  if (!CheckExists(svc, path)) return Outcome::Failed;
  std::string error;
  {
    BusyPointer busy(svc.ui);
    if (!ReadDataArea(path, doc.data, how, error)) {
      ReportCannotOpen(svc, path, error);
      return Outcome::Failed;
    }
  }
  // A failed read returns before this point, so the earlier image, file name and changed flag stay
  // as they were.
  doc.currentFileName = path;
  doc.dataChanged = false;
  svc.ShowStatus(svc.T(msg::kLoading), path);
  return Outcome::Done;
}

Outcome SaveDataFile(Document& doc, const Services& svc, const std::string& path) {
  if (!MayOverwrite(svc, path)) return Outcome::Refused;
  svc.ShowStatus(svc.T(msg::kSaving), path);
  {
    BusyPointer busy(svc.ui);
    if (!WriteOrReport(svc, path, doc.data.bytes())) return Outcome::Failed;
  }
  doc.currentFileName = path;
  doc.dataChanged = false;
  return Outcome::Done;
}

Outcome LoadBlock(Document& doc, const Services& svc, int k, BlockScope scope,
                  const std::string& path) {
  if (!BlockPresent(doc, k, scope)) return Outcome::Refused;
  const BlockEntry entry = doc.blocks[k];
  svc.ShowStatus(svc.T(msg::kLoading), entry.name);
  if (!CheckExists(svc, path)) return Outcome::Failed;

  int64_t limit = kDataAreaSize;
  int question = msg::kBlockBiggerThan512Kb;
  if (scope == BlockScope::DataOnly) {
    // With a block size of 65536 a data-only load is capped at 65466 bytes.
    limit = doc.blockSize - 70;
    question = msg::kBlockBiggerThan64Kb;
  } else if (scope == BlockScope::FullBlock) {
    limit = doc.blockSize;
    question = msg::kBlockBiggerThan64Kb;
  }
  // FileLength gives -1 when stat fails, which never passes the limit, so no question is asked.
  const int64_t length = FileLength(path);
  if (length > limit &&
      svc.ui.ask(svc.T(question), Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
    return Outcome::Cancelled;

  std::string bytes, error;
  {
    BusyPointer busy(svc.ui);
    // The limit also caps the read, so answering Yes still loads only the first limit bytes.
    if (!ReadFileBytes(path, bytes, error, limit)) {
      ReportCannotOpen(svc, path, error);
      return Outcome::Failed;
    }
  }
  const int64_t n = static_cast<int64_t>(bytes.size());

  switch (scope) {
    case BlockScope::WholeArea:
      // A shorter image takes the file's bytes and length; a full-size one is overwritten from
      // offset 0, keeping its length and any bytes past the end of the file.
      if (doc.data.size() < kDataAreaSize)
        doc.data.Assign(std::move(bytes));
      else
        doc.data.Write(0, bytes);
      break;
    case BlockScope::FullBlock: {
      const int64_t base = BlockBase(doc, entry);
      // The block is set to FF first, so a file shorter than the block leaves FF after its bytes.
      doc.data.Fill(base, doc.blockSize, 0xFF);
      doc.data.Write(base, bytes);
      break;
    }
    case BlockScope::DataOnly: {
      const int64_t room = RoomInBlock(doc, entry);
      doc.data.Fill(entry.start, std::min<int64_t>(entry.length, room), 0xFF);
      doc.data.Write(entry.start, bytes);
      // The zero marker is written only when the data ends at least 34 bytes short of the block
      // size, below 65502 for 65536, and it is at most 32 bytes long.
      if (n < doc.blockSize - 34) {
        // The end marker of zero bytes stops at the block's end: the next block is not ours.
        const int64_t zeros = std::min<int64_t>(32, room - n);
        if (zeros > 0) doc.data.Fill(entry.start + n, zeros, 0x00);
      }
      // The header lengths now match the loaded byte count, not the old entry length.
      UpdateListLength(doc, k, n);
      break;
    }
  }
  doc.dataChanged = true;
  return Outcome::Done;
}

Outcome SaveBlock(const Document& doc, const Services& svc, int k, BlockScope scope,
                  const std::string& path) {
  if (!BlockPresent(doc, k, scope)) return Outcome::Refused;
  svc.ShowStatus(svc.T(msg::kSaving), doc.blocks[k].name);
  if (!MayOverwrite(svc, path)) return Outcome::Refused;
  const Range r = ScopeRange(doc, k, scope);
  BusyPointer busy(svc.ui);
  // Read clips at the image's end, so a block of a short image may be saved with fewer bytes.
  return OutcomeOf(WriteOrReport(svc, path, doc.data.Read(r.offset, r.count)));
}

Outcome ClearBlock(Document& doc, const Services& svc, int k, BlockScope scope, uint8_t fill) {
  if (!BlockPresent(doc, k, scope)) return Outcome::Refused;
  if (scope == BlockScope::WholeArea) {
    // Clearing the whole area of a short image makes it exactly 512 KB of the fill byte.
    if (doc.data.size() < kDataAreaSize)
      doc.data.Assign(std::string(kDataAreaSize, static_cast<char>(fill)));
    else
      doc.data.Fill(0, kDataAreaSize, fill);
  } else {
    const BlockEntry entry = doc.blocks[k];
    // A "----" entry has no data range of its own worth keeping, so its whole block is filled
    // whatever scope was asked.
    if (entry.name == "----") scope = BlockScope::FullBlock;
    if (scope == BlockScope::FullBlock) {
      doc.data.Fill(BlockBase(doc, entry), doc.blockSize, fill);
    } else {
      doc.data.Fill(entry.start, std::min<int64_t>(entry.length, RoomInBlock(doc, entry)), fill);
      if (svc.ui.ask(svc.T(msg::kSetBlockLengthToZero), Buttons::YesNo, Icon::Question,
                     Answer::No) == Answer::Yes) {
        // The header fields are reached from the block body, which for Strong begins 8 bytes past
        // the block base.
        const int64_t body = BlockBase(doc, entry) + (doc.family == ReceiverFamily::Strong ? 8 : 0);
        doc.data.Fill(body + 0x2A, 2, 0x00);
        doc.data.Fill(body + 0x40, 4, 0x00);
      }
    }
  }
  doc.dataChanged = true;
  return Outcome::Done;
}

}  // namespace tolvarin
