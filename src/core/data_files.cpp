#include "core/data_files.h"

#include <algorithm>

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/text_format.h"

namespace tolvarin {
namespace {

std::vector<FileFilter> DataFileFilters(const Workspace& ws) {
  return {{ws.T(msg::kBinFiles), "*.bin"}, {ws.T(msg::kAllFiles), "*.*"}};
}

std::vector<FileFilter> BlockFileFilters(const Workspace& ws) {
  return {{ws.T(msg::kAllFiles), "*.*"}};
}

// Shows the chooser; a rejected proposed name is replaced by fallback and shown once more.
std::string Choose(Workspace& ws, FileDialog kind, const std::string& proposed,
                   const std::string& fallback, const std::vector<FileFilter>& filters) {
  std::string name = StripFileNameChars(proposed);
  for (int attempt = 0; attempt < 2; ++attempt) {
    FileChoice c = ws.ui.chooseFile(kind, ws.T(msg::kSelectFileName), name, filters, 0);
    if (c.outcome == FileChoice::Outcome::Chosen) return c.path;
    if (c.outcome == FileChoice::Outcome::Cancelled) return {};
    name = fallback;
  }
  return {};
}

void CannotOpen(Workspace& ws, const std::string& name, const std::string& reason = {}) {
  std::string text = ws.T(msg::kFileLabel) + " " + name + " " + ws.T(msg::kCanNotBeOpened);
  if (!reason.empty()) text += kCrLf + reason;
  ws.ui.message(text, Icon::Critical);
}

// The overwrite question; true when the file may be written.
bool MayOverwrite(Workspace& ws, const std::string& path) {
  if (!FileExists(path)) return true;
  const std::string q = ws.T(msg::kFileLabel) + " " + path + " " + ws.T(msg::kAlreadyExists) + kCrLf + ws.T(msg::kOverwriteQuestion);
  return ws.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes;
}

bool WriteOrReport(Workspace& ws, const std::string& path, std::string_view data) {
  std::string error;
  if (WriteFileReplacing(path, data, error)) return true;
  ws.ui.message(ws.T(msg::kErrorWritingTheFile) + " " + path + " !" + kCrLf + error, Icon::Critical);
  return false;
}

std::string ProposedBlockName(const Workspace& ws, int k, BlockScope scope) {
  if (scope == BlockScope::WholeArea) return kDefaultDataFileName;
  return ListFileName(ws, ws.blocks[k].name);
}

// The bytes a block scope concerns: offset and count within the DataArea.
struct Range {
  int64_t offset;
  int64_t count;
};

Range ScopeRange(const Workspace& ws, int k, BlockScope scope) {
  const BlockEntry& e = ws.blocks[k];
  switch (scope) {
    case BlockScope::DataOnly:
      return {e.start, e.length};
    case BlockScope::FullBlock:
      return {BlockBase(ws, e), ws.blockSize};
    case BlockScope::WholeArea:
      break;
  }
  return {0, std::min<int64_t>(kDataAreaSize, ws.data.size())};
}

// Bytes from an entry's start to the end of its block. A damaged length word can make an
// entry's range reach into the next block's header, which a fill must never overwrite.
int64_t RoomInBlock(const Workspace& ws, const BlockEntry& e) {
  return std::max<int64_t>(0, BlockBase(ws, e) + BlockStrideOf(ws.family) - e.start);
}

// An absent block (beyond a short image) has no bytes of its own: its entry points at offset
// 0, inside block 0. Only the whole-area scope, which ignores the block, may go on.
bool BlockPresent(const Workspace& ws, int k, BlockScope scope) {
  if (k < 0 || k >= kBlockCount) return false;
  return scope == BlockScope::WholeArea || !ws.blocks[k].name.empty();
}

void NoteListBox(Workspace& ws, int k, BlockScope scope, const std::string& path) {
  if (scope != BlockScope::DataOnly) return;
  if (ws.blocks[k].name == "TCS") ws.tcsBinBox = path;
  if (ws.blocks[k].name == "TPT") ws.tptBinBox = path;
}

}  // namespace

std::string StripFileNameChars(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  std::string out = name.substr(0, fileStart);
  for (char c : std::string_view(name).substr(fileStart))
    if (std::string_view("><&/|?*\"").find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

std::string ListFileName(const Workspace& ws, const std::string& blockName) {
  const std::string upper = ToUpper(blockName);
  if (upper == "TCS" && !ws.tcsBinBox.empty()) return ws.tcsBinBox;
  if (upper == "TPT" && !ws.tptBinBox.empty()) return ws.tptBinBox;
  return blockName;
}

int MyDialog(Workspace& ws, const std::string& question) {
  switch (ws.ui.askFill(question)) {
    case FillChoice::Fill00:
      return 1;
    case FillChoice::FillFF:
      return 2;
    case FillChoice::Cancel:
      break;
  }
  return 0;
}

bool LoadDataFile(Workspace& ws, const std::string& proposed) {
  const std::string path =
      Choose(ws, FileDialog::Open, proposed, kDefaultDataFileName, DataFileFilters(ws));
  if (path.empty()) return false;
  if (!FileExists(path)) {
    CannotOpen(ws, path);
    return false;
  }
  std::string bytes, error;
  {
    BusyPointer busy(ws.ui);
    if (!ReadFileBytes(path, bytes, error)) {
      CannotOpen(ws, path, error);
      return false;
    }
  }
  ws.data.Assign(std::move(bytes));
  ws.currentFileName = path;
  ws.dataChanged = false;
  ws.ShowStatus(ws.T(msg::kLoading), path);
  ws.sizeField = std::to_string(ws.data.size()) + " " + ws.T(msg::kBytes);
  ws.fileTypeDisplay.clear();
  ScanBlocks(ws);
  ws.EnableButtons();
  return true;
}

bool SaveDataFile(Workspace& ws, const std::string& proposed) {
  const std::string path =
      Choose(ws, FileDialog::Save, proposed, kDefaultDataFileName, DataFileFilters(ws));
  if (path.empty()) return false;
  if (!MayOverwrite(ws, path)) return false;
  ws.ShowStatus(ws.T(msg::kSaving), path);
  {
    BusyPointer busy(ws.ui);
    if (!WriteOrReport(ws, path, ws.data.bytes())) return false;
  }
  ws.currentFileName = path;
  ws.dataChanged = false;
  return true;
}

bool LoadBlock(Workspace& ws, int k, BlockScope scope) {
  if (!BlockPresent(ws, k, scope)) return false;
  const BlockEntry entry = ws.blocks[k];
  const std::string path =
      Choose(ws, FileDialog::Open, ProposedBlockName(ws, k, scope), "", BlockFileFilters(ws));
  if (path.empty()) return false;
  NoteListBox(ws, k, scope, path);
  ws.ShowStatus(ws.T(msg::kLoading), entry.name);
  if (!FileExists(path)) {
    CannotOpen(ws, path);
    return false;
  }

  int64_t limit = kDataAreaSize;
  int question = msg::kBlockBiggerThan512Kb;
  if (scope == BlockScope::DataOnly) {
    limit = ws.blockSize - 70;
    question = msg::kBlockBiggerThan64Kb;
  } else if (scope == BlockScope::FullBlock) {
    limit = ws.blockSize;
    question = msg::kBlockBiggerThan64Kb;
  }
  const int64_t length = FileLength(path);
  if (length > limit &&
      ws.ui.ask(ws.T(question), Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
    return false;

  std::string bytes, error;
  {
    BusyPointer busy(ws.ui);
    if (!ReadFileBytes(path, bytes, error, limit)) {
      CannotOpen(ws, path, error);
      return false;
    }
  }
  const int64_t n = static_cast<int64_t>(bytes.size());

  switch (scope) {
    case BlockScope::WholeArea:
      if (ws.data.size() < kDataAreaSize)
        ws.data.Assign(std::move(bytes));
      else
        ws.data.Write(0, bytes);
      break;
    case BlockScope::FullBlock: {
      const int64_t base = BlockBase(ws, entry);
      ws.data.Fill(base, ws.blockSize, 0xFF);
      ws.data.Write(base, bytes);
      break;
    }
    case BlockScope::DataOnly: {
      const int64_t room = RoomInBlock(ws, entry);
      ws.data.Fill(entry.start, std::min<int64_t>(entry.length, room), 0xFF);
      ws.data.Write(entry.start, bytes);
      if (n < ws.blockSize - 34) {
        // The end marker of zero bytes stops at the block's end: the next block is not ours.
        const int64_t zeros = std::min<int64_t>(32, room - n);
        if (zeros > 0) ws.data.Fill(entry.start + n, zeros, 0x00);
      }
      UpdateListLength(ws, k, n);
      break;
    }
  }
  ScanBlocks(ws);
  ws.dataChanged = true;
  return true;
}

bool SaveBlock(Workspace& ws, int k, BlockScope scope) {
  if (!BlockPresent(ws, k, scope)) return false;
  const std::string path =
      Choose(ws, FileDialog::Save, ProposedBlockName(ws, k, scope), "", BlockFileFilters(ws));
  if (path.empty()) return false;
  NoteListBox(ws, k, scope, path);
  ws.ShowStatus(ws.T(msg::kSaving), ws.blocks[k].name);
  if (!MayOverwrite(ws, path)) return false;
  const Range r = ScopeRange(ws, k, scope);
  BusyPointer busy(ws.ui);
  return WriteOrReport(ws, path, ws.data.Read(r.offset, r.count));
}

bool ClearBlock(Workspace& ws, int k, BlockScope scope, uint8_t fill) {
  if (!BlockPresent(ws, k, scope)) return false;
  if (scope == BlockScope::WholeArea) {
    if (ws.data.size() < kDataAreaSize)
      ws.data.Assign(std::string(kDataAreaSize, static_cast<char>(fill)));
    else
      ws.data.Fill(0, kDataAreaSize, fill);
  } else {
    const BlockEntry entry = ws.blocks[k];
    if (entry.name == "----") scope = BlockScope::FullBlock;
    if (scope == BlockScope::FullBlock) {
      ws.data.Fill(BlockBase(ws, entry), ws.blockSize, fill);
    } else {
      ws.data.Fill(entry.start, std::min<int64_t>(entry.length, RoomInBlock(ws, entry)), fill);
      if (ws.ui.ask(ws.T(msg::kSetBlockLengthToZero), Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes) {
        const int64_t body = BlockBase(ws, entry) + (ws.family == ReceiverFamily::Strong ? 8 : 0);
        ws.data.Fill(body + 0x2A, 2, 0x00);
        ws.data.Fill(body + 0x40, 4, 0x00);
      }
    }
  }
  ws.dataChanged = true;
  ScanBlocks(ws);
  return true;
}

}  // namespace tolvarin
