/*
 * Implements the helpers the list conversions share, plus the common export and import sequences.
 * An export runs CheckFiles, reads the source into lc.buffers.buffer, decides the maximum with
 * CheckMaxEntries, lets the caller's format fill lc.buffers.lines and writes them joined with CR
 * LF. An import calls BeginImport (checks, reading, decoding, maximum, emptying the buffer), lets
 * the caller fill lc.buffers.buffer, then calls FinishImport to store it into the blocks or a
 * file. The text helpers return string_views into the caller's text, so that text must outlive the
 * views.
 */
#include "lists/list_common.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/block_table.h"
#include "core/file_io.h"
#include "core/file_questions.h"
#include "core/text_encoding.h"
#include "core/text_format.h"
#include "core/write_error.h"

namespace tolvarin {

bool CheckFiles(ListContext& lc, const std::string& source, const std::string& destination) {
  // The DataArea pseudo name needs no file. Any other source must exist; otherwise a critical
  // message is shown and false is returned.
  if (source != kMemoryName && !FileExists(source)) {
    lc.svc.ui.message(lc.svc.T(msg::kFileLabel) + " " + source + " " + lc.svc.T(msg::kNotFound),
                      Icon::Critical);
    return false;
  }
  // A destination of -MEM- is never asked about; every other destination goes through
  // MayOverwrite.
  return destination == kMemoryName || MayOverwrite(lc.svc, destination);
}

int64_t CheckMaxEntries(ListContext& lc, const std::string& maxText, int64_t count,
                        const std::string& textFile) {
  // A box text equal to the translated No Change item means no limit; this is checked before any
  // count is read.
  if (EqualsIgnoreCase(maxText, lc.svc.T(msg::kNoChange))) return -1;
  if (count == -1) {
    std::string text, error;
    // A file that cannot be read counts as 0 entries, so it never triggers the question below.
    count = ReadFileBytes(textFile, text, error) ? CountNonBlankLines(text) : 0;
  }
  const int64_t m = std::min(LeadingNumber(maxText), kMaxEntriesCeiling);
  // Example: maxText "500" with count 620 asks the question; Yes returns 500 and No returns 620. A
  // count of 500 or fewer returns 500 without asking.
  if (m < count) {
    const std::string q = lc.svc.T(msg::kCurrentBlockHas) + " " + SignedNumber(count) + " " +
                          lc.svc.T(msg::kEntriesButMaximumIs) + " " + SignedNumber(m) + kCrLf +
                          lc.svc.T(msg::kIgnoreExtraEntries);
    return lc.svc.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes ? m : count;
  }
  return m;
}

int64_t CheckMaxEntries(ListContext& lc, const MaxEntriesBox& box, int64_t count,
                        const std::string& textFile) {
  // The box's own No Change text counts only when it is set; the string overload then also checks
  // the translated item.
  if (!box.noChangeText.empty() && EqualsIgnoreCase(box.text, box.noChangeText)) return -1;
  return CheckMaxEntries(lc, box.text, count, textFile);
}

int64_t BytesToLong(std::string_view bytes) {
  uint64_t v = 0;
  for (char c : bytes) {
    // v is tested before each shift. Once above 2^31 it cannot fit, and stopping there keeps every
    // shift within 64 bits for any input length.
    if (v > (uint64_t{1} << 31)) return 0;  // already too wide; stop before it could overflow
    v = (v << 8) | static_cast<uint8_t>(c);
  }
  // Example: 00 00 01 2C gives 300; 80 00 00 00 gives 2^31, which is too wide, so 0. Empty input
  // gives 0.
  return v >= (uint64_t{1} << 31) ? 0 : static_cast<int64_t>(v);
}

std::string LongToBytes(int64_t value, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  if (value <= 0) return out;
  auto v = static_cast<uint64_t>(value);
  // Fills from the last byte leftwards and stops when the value runs out or the width is used.
  // Example: 70000 (0x11170) at width 2 gives 11 70, with the high 01 dropped.
  for (int i = width - 1; i >= 0 && v != 0; --i, v >>= 8)
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

bool IsCsvName(const std::string& fileName) {
  // Only the last four characters are compared, upper-cased.
  return fileName.size() >= 4 && ToUpper(fileName.substr(fileName.size() - 4)) == ".CSV";
}

std::string CleanName(std::string name) {
  size_t i = 0;
  while (i < name.size()) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b == 0x00) break;
    const bool unprintable = b < 0x20 || (b >= 0x7E && b <= 0xBF) || b >= 0xFD;
    // Erasing shifts the rest left, and the appended 0x00 keeps the length. i stays put, so the
    // byte that moved into place is tested next. The loop stops at the first 0x00 or at the end.
    if (unprintable) {
      name.erase(i, 1);
      name.push_back('\0');
    } else {
      ++i;
    }
  }
  return name;
}

namespace {

// Where the line from begin ends: at its CR or LF, else at the text's end.
size_t LineEnd(std::string_view text, size_t begin) {
  // The CR search runs only up to the LF (or the end), so the result is whichever of CR or LF
  // comes first after begin.
  const size_t lf = std::min(text.find('\n', begin), text.size());
  return std::min(text.substr(0, lf).find('\r', begin), lf);
}

// True when CR LF ends more lines than a lone CR or LF does.
bool EndsLinesWithCrLf(std::string_view text) {
  int64_t cr = 0, crlf = 0;
  // cr counts every CR and crlf those followed by LF; lone CRs are cr - crlf and lone LFs are lf -
  // crlf.
  for (size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    ++cr;
    if (i + 1 < text.size() && text[i + 1] == '\n') ++crlf;
  }
  const auto lf = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n'));
  // Example: three CR LF endings and one lone LF give 3 > 0 + 1, so CR LF mode. An empty text, or
  // one with no line endings, gives false.
  return crlf > (cr - crlf) + (lf - crlf);
}

}  // namespace

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  if (EndsLinesWithCrLf(text)) {
    size_t begin = 0;
    while (begin < text.size()) {
      // In CR LF mode a lone CR or LF stays inside its line.
      const size_t end = text.find("\r\n", begin);
      // A trailing CR LF produces no final empty line, because the loop ends when begin reaches
      // the end.
      if (end == std::string_view::npos) {
        lines.push_back(text.substr(begin));
        break;
      }
      lines.push_back(text.substr(begin, end - begin));
      begin = end + 2;
    }
    return lines;
  }
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = LineEnd(text, begin);
    lines.push_back(text.substr(begin, end - begin));
    if (end == text.size()) break;
    begin = end + 1;
    // A CR directly followed by LF is one ending, so "a\r\nb" in this mode still gives two lines
    // with no empty one between them.
    if (text[end] == '\r' && begin < text.size() && text[begin] == '\n') ++begin;
  }
  return lines;
}

bool IsBlankLine(std::string_view line) {
  // Only spaces count as blank, so a tab makes the line non-blank; an empty line is blank.
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int64_t CountNonBlankLines(std::string_view text) {
  int64_t n = 0;
  // Uses the same splitting and blank rule as ForEachEntryLine, so counts and stored entry numbers
  // agree.
  for (std::string_view line : SplitTextLines(text))
    if (!IsBlankLine(line)) ++n;
  return n;
}

char DetectSeparator(std::string_view text) {
  // The first line, as SplitTextLines would give it (a lone CR or LF ends it either way).
  const std::string_view first = text.substr(0, LineEnd(text, 0));
  char best = ' ';
  int64_t bestCount = 0;
  // The strict > keeps the earlier candidate on a tie, and the space when none occurs. Example:
  // "a;b;c,d" gives ';', two against one.
  for (char candidate : {' ', ',', ';'}) {
    const auto n = static_cast<int64_t>(std::count(first.begin(), first.end(), candidate));
    if (n > bestCount) {
      best = candidate;
      bestCount = n;
    }
  }
  return best;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t begin = 0;
  for (;;) {
    // Example: "a,,b" gives a, an empty field and b. An empty line gives one empty field, and a
    // trailing separator adds an empty last field.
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
  // A position past the line's end returns empty before substr could throw; substr then cuts count
  // to what remains.
  if (position1 == 0 || position1 > line.size()) return {};
  return line.substr(position1 - 1, count);
}

std::string StripQuotes(std::string_view field) {
  std::string s = Trim(field);
  // A trailing quote is removed only after a leading one, so a lone '"' becomes empty.
  if (!s.empty() && s.front() == '"') {
    s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
  }
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint8_t ParseHexByte(std::string_view field, int clamp) {
  int64_t v = 0;
  for (char c : field) {
    const int digit = HexDigit(c);
    // Parsing stops at the first non-hex character, so "1Fx" gives 31 and "x1" gives 0.
    if (digit < 0) break;
    v = v * 16 + digit;
    // The clamp is checked after each digit, so a long field cannot overflow. Example with clamp
    // 255: "1FF" reaches 511 and returns 255.
    if (v > clamp) return static_cast<uint8_t>(clamp);
  }
  return static_cast<uint8_t>(v);
}

int64_t DecimalValue(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  // One sign is accepted, directly after the leading blanks.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t whole = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    const int digit = field[i] - '0';
    // whole > (kMax - digit) / 10 means whole * 10 + digit would exceed kMax, so the value
    // saturates there and stays.
    whole = whole > (kMax - digit) / 10 ? kMax : whole * 10 + digit;
    ++i;
  }
  // Only the first fraction digit decides the rounding; halves go away from zero.
  if (i + 1 < field.size() && field[i] == '.' && field[i + 1] >= '5' && field[i + 1] <= '9' &&
      whole < kMax)
    ++whole;
  // The magnitude is rounded before the sign is applied, so "-2.5" gives -3, "12.49" gives 12 and
  // ".7" gives 1.
  return negative ? -whole : whole;
}

int FirstListBlock(const Document& doc, const std::string& typeName) {
  return FindBlock(doc, typeName);
}

void ShowMissingBlock(ListContext& lc, int typeTextIndex) {
  // Built from translated pieces, with the block word lower-cased and a closing full stop.
  lc.svc.ui.message(lc.svc.T(msg::kFileMissingA) + " " + lc.svc.T(typeTextIndex) + " " +
                        ToLower(lc.svc.T(msg::kBlock)) + ".",
                    Icon::Critical);
}

namespace {

// Bytes from an entry's start to the end of its block.
int64_t RoomInBlock(const Document& doc, const BlockEntry& e) {
  // Clamped to 0 when the entry's start lies at or past its block's end.
  return std::max<int64_t>(0, BlockBase(doc, e) + BlockStrideOf(doc.family) - e.start);
}

}  // namespace

int64_t ListLengthInBlock(const Document& doc, int k) {
  const BlockEntry& e = doc.blocks[k];
  // The header length, cut to what fits before the block's end.
  return std::min<int64_t>(e.length, RoomInBlock(doc, e));
}

bool StoreListBlock(ListContext& lc, const std::string& typeName) {
  std::string& list = lc.buffers.buffer;
  const int64_t s = lc.doc.blockSize;
  // Example: with a blockSize of 65536 a list may take 65466 bytes. A longer one is cut to that
  // length only on Yes; No stores nothing.
  if (static_cast<int64_t>(list.size()) > s - 70) {
    if (lc.svc.ui.ask(lc.svc.T(msg::kBlockBiggerThan64Kb), Buttons::YesNo, Icon::Question,
                      Answer::No) != Answer::Yes)
      return false;
    list.resize(static_cast<size_t>(s - 70));
  }
  // Every block with this exact name gets the same list, not only the first.
  for (int k = 0; k < kBlockCount; ++k) {
    const BlockEntry& e = lc.doc.blocks[k];
    if (e.name != typeName) continue;
    // The old range, bounded to the block, is filled with 0xFF before the new bytes go in, so a
    // shorter list leaves no old records behind.
    lc.doc.data.Fill(e.start, ListLengthInBlock(lc.doc, k), 0xFF);
    std::string bytes = list;
    // 32 zero bytes follow the list when it is shorter than blockSize - 34.
    if (static_cast<int64_t>(list.size()) < s - 34) bytes.append(32, '\0');
    // The zero bytes after the list stop at the end of the block: a full list must not spill
    // into the header of the block that follows.
    const int64_t room = RoomInBlock(lc.doc, e);
    if (static_cast<int64_t>(bytes.size()) > room)
      bytes.resize(std::max<size_t>(list.size(), static_cast<size_t>(room)));
    lc.doc.data.Write(e.start, bytes);
    // The header records the list's length without the padding.
    UpdateListLength(lc.doc, k, static_cast<int64_t>(list.size()));
  }
  lc.doc.dataChanged = true;
  return true;
}

bool WriteListFile(ListContext& lc, const std::string& destination, std::string_view bytes) {
  std::string error;
  if (WriteFileReplacing(destination, bytes, error)) return true;
  ReportWriteError(lc.svc, destination, error);
  return false;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  // Two bytes per line are reserved for the CR LF.
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += kCrLf;
  }
  return out;
}

bool ReadListSource(ListContext& lc, const std::string& path, std::string& out) {
  std::string error;
  if (ReadFileBytes(path, out, error)) return true;
  ReportCannotOpen(lc.svc, path);
  return false;
}

}  // namespace tolvarin

namespace tolvarin {

bool ExportList(ListContext& lc, const ListKind& kind, const std::string& source,
                const std::string& destination, FormatLines format) {
  if (!CheckFiles(lc, source, destination)) return false;
  lc.svc.ShowStatus(lc.svc.T(msg::kLoading), source);
  // The busy pointer lasts until the function returns, on every path.
  BusyPointer busy(lc.svc.ui);
  int64_t count;
  if (source != kMemoryName) {
    const int64_t length = FileLength(source);
    // Only a file source is checked against blockSize, and a No stops the export before anything
    // is read.
    if (length > lc.doc.blockSize &&
        lc.svc.ui.ask(lc.svc.T(msg::kFileBiggerThan64Kb), Buttons::YesNo, Icon::None, Answer::No) !=
            Answer::Yes)
      return false;
    if (!ReadListSource(lc, source, lc.buffers.buffer)) return false;
    count = static_cast<int64_t>(lc.buffers.buffer.size()) / kind.recordSize;
  } else {
    const int k = FirstListBlock(lc.doc, kind.typeName);
    if (k < 0) {
      ShowMissingBlock(lc, kind.typeText);
      return false;
    }
    const BlockEntry& e = lc.doc.blocks[k];
    // The first block of the kind is read for e.length bytes from its start.
    lc.buffers.buffer = lc.doc.data.Read(e.start, e.length);
    count = int64_t{e.length} / kind.recordSize;
  }
  // count is passed, so no text file is read; maxEntries is -1 for No Change.
  const int64_t maxEntries = CheckMaxEntries(lc, lc.options.*kind.box, count, "");
  lc.svc.ShowStatus(lc.svc.T(kind.convertingText));
  // format reads lc.buffers.buffer and fills lc.buffers.lines; the flag tells it whether the
  // destination ends in .CSV.
  format(lc, maxEntries, IsCsvName(destination));
  lc.svc.ShowStatus(lc.svc.T(msg::kWriting), destination);
  const std::string text = JoinLines(lc.buffers.lines);
  // The lines are joined first; with the UTF-8 option the whole text is then converted from
  // receiver characters before writing.
  return WriteListFile(lc, destination, lc.options.exportUtf8 ? ReceiverToUtf8(text) : text);
}

bool DecodeListText(ListContext& lc, const ListKind& kind, std::string& text) {
  const TextEncoding encoding = lc.options.importEncoding;
  // Auto decides by LooksLikeUtf8 on the content; any other setting reads the text byte for byte.
  const bool utf8 =
      encoding == TextEncoding::Utf8 || (encoding == TextEncoding::Auto && LooksLikeUtf8(text));
  if (!utf8) {
    // A byte-order mark in front of a text read byte for byte would garble the first entry.
    if (std::string_view(text).starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());
    return true;
  }
  ReceiverText converted = Utf8ToReceiver(text);
  if (!converted.unmapped.empty()) {
    const std::string& bytes = converted.bytes;
    // Lines are split from the converted bytes, because the unmapped offsets are compared with
    // positions in converted.bytes.
    const std::vector<std::string_view> lines = SplitTextLines(bytes);
    const char separator = DetectSeparator(bytes);
    // At most ten characters are named; the rest are only counted.
    constexpr size_t kShown = 10;
    std::string q = "The text holds characters that the receiver cannot store:";
    size_t line = 0;
    int64_t entry = 0;
    for (size_t i = 0; i < converted.unmapped.size() && i < kShown; ++i) {
      const UnmappedCharacter& u = converted.unmapped[i];
      // The line holding the character, counting entries (non-blank lines) on the way.
      while (line < lines.size()) {
        const auto end =
            static_cast<size_t>(lines[line].data() - bytes.data()) + lines[line].size();
        if (u.offset < end) break;
        if (!IsBlankLine(lines[line])) ++entry;
        ++line;
      }
      const std::string_view at = line < lines.size() ? lines[line] : std::string_view{};
      q += std::string(kCrLf) + "line " + std::to_string(line + 1);
      // An offset past every line, or one on a blank line, gets only the line number.
      if (line < lines.size() && !IsBlankLine(at)) {
        q += std::string(", ") +
             (std::string_view(kind.typeName) == "TCS" ? "channel" : "transponder") + " " +
             std::to_string(entry + 1);
        if (kind.entryName) q += " \"" + kind.entryName(at, separator) + "\"";
      }
      q += ": " + CharacterName(u.codePoint);
    }
    if (converted.unmapped.size() > kShown)
      q += std::string(kCrLf) + "and " + std::to_string(converted.unmapped.size() - kShown) +
           " more";
    q += std::string(kCrLf) +
         "Replace each by its closest plain form (the letter without its accent, "
         "otherwise \"?\")?";
    // No returns false with text untouched; Yes replaces text with the converted bytes.
    if (lc.svc.ui.ask(q, Buttons::YesNo, Icon::Question, Answer::No) != Answer::Yes) return false;
  }
  text = std::move(converted.bytes);
  return true;
}

bool BeginImport(ListContext& lc, const ListKind& kind, const std::string& destination,
                 const std::string& textFile, std::string& text, int64_t& maxEntries) {
  // declined is reset first, so a false return with declined set means the user said No; without
  // it, an error or a missing file stopped the import.
  lc.declined = false;
  // For -MEM- the missing block is reported before any file is checked or read.
  if (destination == kMemoryName && FirstListBlock(lc.doc, kind.typeName) < 0) {
    ShowMissingBlock(lc, kind.typeText);
    return false;
  }
  if (!CheckFiles(lc, textFile, destination)) return false;
  if (!ReadListSource(lc, textFile, text)) return false;
  if (!DecodeListText(lc, kind, text)) {
    lc.declined = true;
    return false;
  }
  // The count of non-blank lines drives both the empty-file question and the maximum.
  const int64_t count = CountNonBlankLines(text);
  // An empty file is far more often a mistake (the wrong file, a download that failed) than a
  // wish to lose every entry.
  if (count == 0 && lc.svc.ui.ask("The file holds no entries. Empty the list?", Buttons::YesNo,
                                  Icon::Question, Answer::No) != Answer::Yes) {
    lc.declined = true;
    return false;
  }
  // Because count is passed, CheckMaxEntries reads no file here.
  maxEntries = CheckMaxEntries(lc, lc.options.*kind.box, count, "");
  lc.svc.ShowStatus(lc.svc.T(msg::kLoadingAndConverting), textFile);
  // The caller's conversion then builds the list in the emptied buffer for FinishImport.
  lc.buffers.buffer.clear();
  return true;
}

bool FinishImport(ListContext& lc, const ListKind& kind, const std::string& destination) {
  lc.svc.ShowStatus(lc.svc.T(msg::kWriting), destination);
  // Going into memory, StoreListBlock asks the size question itself.
  if (destination == kMemoryName) return StoreListBlock(lc, kind.typeName);
  // A failed write has already been reported by WriteListFile.
  if (!WriteListFile(lc, destination, lc.buffers.buffer)) return false;
  // Going into memory, a list too long for its block is cut only when the user agrees; a
  // list file is written as asked, but not without a word.
  const bool channels = std::string_view(kind.typeName) == "TCS";
  int64_t most = 0;
  // most is the largest number the kind's maximum box offers, the same limit the list check
  // applies.
  for (const auto& c : channels ? ChannelMaxChoices() : TransponderMaxChoices())
    most = std::max(most, LeadingNumber(c));
  const auto count = static_cast<int64_t>(lc.buffers.buffer.size()) / kind.recordSize;
  // The warning comes after the file is written; the file is kept either way and true is still
  // returned.
  if (count > most)
    lc.svc.ui.message(destination + " holds " + std::to_string(count) +
                          (channels ? " channels" : " transponders") + ", more than the " +
                          std::to_string(most) + " a receiver's list can take.",
                      Icon::Exclamation);
  return true;
}

}  // namespace tolvarin
