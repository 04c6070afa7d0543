#include "lists/list_common.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/text_format.h"

namespace tolvarin {

bool CheckFiles(Workspace& ws, const std::string& source, const std::string& destination) {
  if (source != kMemoryName && !FileExists(source)) {
    ws.ui.message(ws.T(msg::kFileLabel) + " " + source + " " + ws.T(msg::kNotFound), Icon::Critical);
    return false;
  }
  if (destination != kMemoryName && FileExists(destination)) {
    const std::string q = ws.T(msg::kFileLabel) + " " + destination + " " + ws.T(msg::kAlreadyExists) + kCrLf + ws.T(msg::kOverwriteQuestion);
    if (ws.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes) return false;
  }
  return true;
}

int64_t CheckMaxEntries(Workspace& ws, const std::string& maxText, int64_t count,
                        const std::string& textFile) {
  if (EqualsIgnoreCase(maxText, ws.T(msg::kNoChange))) return -1;
  if (count == -1) {
    std::string text, error;
    count = ReadFileBytes(textFile, text, error) ? CountNonBlankLines(text) : 0;
  }
  const int64_t m = std::min(LeadingNumber(maxText), kMaxEntriesCeiling);
  if (m < count) {
    const std::string q = ws.T(msg::kCurrentBlockHas) + " " + SignedNumber(count) + " " + ws.T(msg::kEntriesButMaximumIs) + " " +
                          SignedNumber(m) + kCrLf + ws.T(msg::kIgnoreExtraEntries);
    return ws.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes ? m : count;
  }
  return m;
}

int64_t CheckMaxEntries(Workspace& ws, const MaxEntriesBox& box, int64_t count,
                        const std::string& textFile) {
  if (!box.noChangeText.empty() && EqualsIgnoreCase(box.text, box.noChangeText)) return -1;
  return CheckMaxEntries(ws, box.text, count, textFile);
}

int64_t BytesToLong(std::string_view bytes) {
  uint64_t v = 0;
  for (char c : bytes) {
    if (v > (uint64_t{1} << 31)) return 0;  // already too wide; stop before it could overflow
    v = (v << 8) | static_cast<uint8_t>(c);
  }
  return v >= (uint64_t{1} << 31) ? 0 : static_cast<int64_t>(v);
}

std::string LongToBytes(int64_t value, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  if (value <= 0) return out;
  auto v = static_cast<uint64_t>(value);
  for (int i = width - 1; i >= 0 && v != 0; --i, v >>= 8)
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

bool IsCsvName(const std::string& fileName) {
  return fileName.size() >= 4 && ToUpper(fileName.substr(fileName.size() - 4)) == ".CSV";
}

std::string CleanName(std::string name) {
  size_t i = 0;
  while (i < name.size()) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b == 0x00) break;
    const bool unprintable = b < 0x20 || (b >= 0x7E && b <= 0xBF) || b >= 0xFD;
    if (unprintable) {
      name.erase(i, 1);
      name.push_back('\0');
    } else {
      ++i;
    }
  }
  return name;
}

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t cr = text.find('\r', begin);
    if (cr == std::string_view::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, cr - begin));
    begin = cr + 1;
    if (begin < text.size() && text[begin] == '\n') ++begin;
  }
  return lines;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int64_t CountNonBlankLines(std::string_view text) {
  int64_t n = 0;
  for (std::string_view line : SplitTextLines(text))
    if (!IsBlankLine(line)) ++n;
  return n;
}

char DetectSeparator(std::string_view text) {
  const size_t cr = text.find('\r');
  const std::string_view first = text.substr(0, cr);
  char best = ' ';
  int64_t bestCount = 0;
  for (char candidate : {' ', ',', ';'}) {
    const auto n = static_cast<int64_t>(std::count(first.begin(), first.end(), candidate));
    if (n > bestCount) {
      best = candidate;
      bestCount = n;
    }
  }
  return best;
}

char DetectSeparatorOfFile(const std::string& textFile) {
  std::string text, error;
  if (!ReadFileBytes(textFile, text, error)) return ' ';
  return DetectSeparator(text);
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t begin = 0;
  for (;;) {
    const size_t at = line.find(separator, begin);
    if (at == std::string_view::npos) {
      fields.push_back(line.substr(begin));
      return fields;
    }
    fields.push_back(line.substr(begin, at - begin));
    begin = at + 1;
  }
}

std::string_view FieldAt(const std::vector<std::string_view>& fields, size_t i) {
  return i < fields.size() ? fields[i] : std::string_view{};
}

std::string_view Column(std::string_view line, size_t position1, size_t count) {
  if (position1 == 0 || position1 > line.size()) return {};
  return line.substr(position1 - 1, count);
}

std::string StripQuotes(std::string_view field) {
  std::string s = Trim(field);
  if (!s.empty() && s.front() == '"') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  return s;
}

uint8_t ParseHexByte(std::string_view field, int clamp) {
  int64_t v = 0;
  for (char c : field) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      break;
    v = v * 16 + digit;
    if (v > clamp) return static_cast<uint8_t>(clamp);
  }
  return static_cast<uint8_t>(v);
}

int64_t DecimalValue(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t whole = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    const int digit = field[i] - '0';
    whole = whole > (kMax - digit) / 10 ? kMax : whole * 10 + digit;
    ++i;
  }
  // Only the first fraction digit decides the rounding; halves go away from zero.
  if (i + 1 < field.size() && field[i] == '.' && field[i + 1] >= '5' && field[i + 1] <= '9' &&
      whole < kMax)
    ++whole;
  return negative ? -whole : whole;
}

int FirstListBlock(const Workspace& ws, const std::string& typeName) {
  return FindBlock(ws, typeName);
}

void ShowMissingBlock(Workspace& ws, int typeTextIndex) {
  ws.ui.message(ws.T(msg::kFileMissingA) + " " + ws.T(typeTextIndex) + " " + ToLower(ws.T(msg::kBlock)) + ".",
                Icon::Critical);
}

namespace {

// Bytes from an entry's start to the end of its block.
int64_t RoomInBlock(const Workspace& ws, const BlockEntry& e) {
  return std::max<int64_t>(0, BlockBase(ws, e) + BlockStrideOf(ws.family) - e.start);
}

}  // namespace

int64_t ListLengthInBlock(const Workspace& ws, int k) {
  const BlockEntry& e = ws.blocks[k];
  return std::min<int64_t>(e.length, RoomInBlock(ws, e));
}

bool StoreListBlock(Workspace& ws, const std::string& typeName) {
  std::string& list = ws.lists.buffer;
  const int64_t s = ws.blockSize;
  if (static_cast<int64_t>(list.size()) > s - 70) {
    if (ws.ui.ask(ws.T(msg::kBlockBiggerThan64Kb), Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes)
      return false;
    list.resize(static_cast<size_t>(s - 70));
  }
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = ws.blocks[k];
    if (e.name != typeName) continue;
    ws.data.Fill(e.start, ListLengthInBlock(ws, k), 0xFF);
    std::string bytes = list;
    if (static_cast<int64_t>(list.size()) < s - 34) bytes.append(32, '\0');
    // The zero bytes after the list stop at the end of the block: a full list must not spill
    // into the header of the block that follows.
    const int64_t room = RoomInBlock(ws, e);
    if (static_cast<int64_t>(bytes.size()) > room)
      bytes.resize(std::max<size_t>(list.size(), static_cast<size_t>(room)));
    ws.data.Write(e.start, bytes);
    UpdateListLength(ws, k, static_cast<int64_t>(list.size()));
  }
  ws.dataChanged = true;
  return true;
}

bool WriteListFile(Workspace& ws, const std::string& destination, std::string_view bytes) {
  std::string error;
  if (WriteFileReplacing(destination, bytes, error)) return true;
  ws.ui.message(ws.T(msg::kErrorWritingTheFile) + " " + destination + " !", Icon::Critical);
  return false;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += kCrLf;
  }
  return out;
}

bool ReadListSource(Workspace& ws, const std::string& path, std::string& out) {
  std::string error;
  if (ReadFileBytes(path, out, error)) return true;
  ws.ui.message(ws.T(msg::kFileLabel) + " " + path + " " + ws.T(msg::kCanNotBeOpened), Icon::Critical);
  return false;
}

}  // namespace tolvarin

namespace tolvarin {

bool ExportList(Workspace& ws, const ListKind& kind, const std::string& source,
                const std::string& destination, FormatLines format) {
  if (!CheckFiles(ws, source, destination)) return false;
  ws.ShowStatus(ws.T(msg::kLoading), source);
  BusyPointer busy(ws.ui);
  int64_t count;
  if (source != kMemoryName) {
    const int64_t length = FileLength(source);
    if (length > ws.blockSize &&
        ws.ui.ask(ws.T(msg::kFileBiggerThan64Kb), Buttons::YesNo, Icon::None, Answer::No) != Answer::Yes)
      return false;
    if (!ReadListSource(ws, source, ws.lists.buffer)) return false;
    count = static_cast<int64_t>(ws.lists.buffer.size()) / kind.recordSize;
  } else {
    const int k = FirstListBlock(ws, kind.typeName);
    if (k < 0) {
      ShowMissingBlock(ws, kind.typeText);
      return false;
    }
    const BlockEntry& e = ws.blocks[k];
    ws.lists.buffer = ws.data.Read(e.start, e.length);
    count = int64_t{e.length} / kind.recordSize;
  }
  const int64_t maxEntries = CheckMaxEntries(ws, ws.*kind.box, count, "");
  ws.ShowStatus(ws.T(kind.convertingText));
  format(ws, maxEntries, IsCsvName(destination));
  ws.ShowStatus(ws.T(msg::kWriting), destination);
  return WriteListFile(ws, destination, JoinLines(ws.lists.lines));
}

bool BeginImport(Workspace& ws, const ListKind& kind, const std::string& destination,
                 const std::string& textFile, std::string& text, int64_t& maxEntries) {
  if (destination == kMemoryName && FirstListBlock(ws, kind.typeName) < 0) {
    ShowMissingBlock(ws, kind.typeText);
    return false;
  }
  if (!CheckFiles(ws, textFile, destination)) return false;
  if (!ReadListSource(ws, textFile, text)) return false;
  maxEntries = CheckMaxEntries(ws, ws.*kind.box, CountNonBlankLines(text), "");
  ws.ShowStatus(ws.T(msg::kLoadingAndConverting), textFile);
  ws.lists.buffer.clear();
  return true;
}

bool FinishImport(Workspace& ws, const ListKind& kind, const std::string& destination) {
  ws.ShowStatus(ws.T(msg::kWriting), destination);
  if (destination == kMemoryName) return StoreListBlock(ws, kind.typeName);
  return WriteListFile(ws, destination, ws.lists.buffer);
}

}  // namespace tolvarin
