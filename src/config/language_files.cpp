/*
 * Reads translations from files named tolvarin_<code>.lng (any case) found in a list of
 * directories ordered from highest priority down. Each file's first line is its display name, and
 * every later line "N=text" replaces message N. LanguageController lists the files as "name
 * [CODE]" entries after a built-in entry. Select resets the table to English, applies the chosen
 * file, then calls translate. StoreChoice and RestoreStored save and restore the chosen code
 * through the settings store.
 */
#include "config/language_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/message_ids.h"
#include "core/setting_keys.h"
#include "core/text_encoding.h"
#include "core/text_format.h"

namespace tolvarin {
namespace {

// Line feeds count as blanks, so a number may run over them too.
bool Skippable(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits content into lines; CR LF, LF and a lone CR each end a line.
std::vector<std::string_view> Lines(std::string_view content) {
  // For example, "a\r\nb\rc\n" gives "a", "b", "c". A final line ending adds no empty line, empty
  // content gives no lines, and empty lines between others are kept.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\r' && content[i] != '\n') continue;
    lines.push_back(content.substr(start, i - start));
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

struct FoundFile {
  std::string name;
  std::string path;
};

// The names in a directory, sorted by name; an unreadable directory lists nothing.
std::vector<FoundFile> Listing(const std::string& directory) {
  std::vector<FoundFile> out;
  std::error_code ec;
  // The first error ends the listing, keeping the names found so far.
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec))
    out.push_back({it->path().filename().string(), it->path().string()});
  // Byte order puts upper case first, so "Tolvarin_DE.lng" sorts before "tolvarin_de.lng".
  std::sort(out.begin(), out.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return out;
}

// Reads the file until the end or a read error; after an error the unfinished last line is
// dropped, so only whole lines count. False when it cannot be opened.
bool ReadText(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f.is_open()) return false;
  char buffer[4096];
  while (f) {
    f.read(buffer, sizeof buffer);
    // gcount covers the partial last block that ends the loop.
    out.append(buffer, static_cast<size_t>(f.gcount()));
  }
  if (f.bad()) {
    // Everything up to and including the last CR or LF is kept; with none, nothing is kept.
    const size_t end = out.find_last_of("\r\n");
    out.resize(end == std::string::npos ? 0 : end + 1);
  }
  return true;
}

// The first line of a file's content, read as a language file is; false when it cannot be
// opened or read.
bool FirstLine(const std::string& path, std::string& line) {
  std::string content;
  if (!ReadText(path, content)) return false;
  content = LanguageFileText(std::move(content));
  line = content.substr(0, content.find_first_of("\r\n"));
  return true;
}

bool TooLarge(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A size that cannot be read counts as not too large.
  return !ec && size > static_cast<uintmax_t>(kMaxLanguageFileBytes);
}

std::string TooLargeText(const std::string& path) {
  return "The language file " + path + " is larger than 1 MB and is skipped.";
}

}  // namespace

// Blanks may stand between digits, and D works like E. For example, "1 2.5d3x" collects "12.5e3"
// and returns 12500. Text with no digits, such as "." or "x", returns 0.
double LeadingValue(std::string_view text) {
  std::string number;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && Skippable(text[i])) ++i;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
  bool digits = false;
  auto readDigits = [&] {
    for (skip(); i < text.size() && IsDigit(text[i]); skip()) {
      number.push_back(text[i++]);
      digits = true;
    }
  };
  readDigits();
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    readDigits();
  }
  if (!digits) return 0;
  // An exponent counts only with at least one digit after its letter and sign.
  if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
    size_t j = i + 1;
    while (j < text.size() && Skippable(text[j])) ++j;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    while (j < text.size() && Skippable(text[j])) ++j;
    bool expDigits = false;
    while (j < text.size() && (IsDigit(text[j]) || Skippable(text[j]))) {
      if (IsDigit(text[j])) {
        exponent.push_back(text[j]);
        expDigits = true;
      }
      ++j;
    }
    if (expDigits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

long long LeadingWholeNumber(std::string_view text) {
  // Values are rounded halves to even, so "2.5" gives 2 and "3.5" gives 4. An overflow such as
  // "1e999" clamps to 9e18, which fits a long long.
  const double v = std::nearbyint(LeadingValue(text));  // halves to even
  constexpr double kLimit = 9.0e18;
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return static_cast<long long>(kLimit);
  if (v <= -kLimit) return -static_cast<long long>(kLimit);
  return static_cast<long long>(v);
}

std::string LanguageFileText(std::string content) {
  // Only content that looks like UTF-8 is converted; anything else is kept byte for byte.
  if (!LooksLikeUtf8(content)) return content;
  return Utf8ToReceiver(content).bytes;
}

// For example, " 12 = Hello " trims to "12 = Hello", with '=' at 3, index 12 and text "Hello". The
// number may take at most three characters before '=', and lines under four characters, such as
// "1=a", are ignored.
bool ApplyLanguageLine(MessageTable& table, std::string_view line) {
  const std::string t = Trim(line);
  if (t.size() < 4 || t[0] == '\'' || t[0] == '#' || t[0] == ';') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos || eq > 3) return false;
  const long long index = LeadingWholeNumber(std::string_view(t).substr(0, eq));
  // An index outside the table's slots is skipped instead of being clamped.
  if (index < 0 || index >= MessageTable::kSlots) return false;
  table.Set(static_cast<int>(index), Trim(std::string_view(t).substr(eq + 1)));
  return true;
}

void ApplyLanguageText(MessageTable& table, std::string_view content) {
  const std::vector<std::string_view> lines = Lines(content);
  for (size_t i = 1; i < lines.size(); ++i) ApplyLanguageLine(table, lines[i]);
}

// For example, "Deutsch [de]" gives "DE". With no brackets, or with "[]", the result is
// "Internal". ListLanguages turns brackets in names into parentheses, so the first pair found is
// the code.
std::string LanguageCode(const std::string& entry) {
  const size_t open = entry.find('[');
  const size_t close = entry.find(']');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1)
    return "Internal";
  return ToUpper(entry.substr(open + 1, close - open - 1));
}

// For example, "tolvarin_de.lng" gives "DE", taken between the first '_' and the first '.'.
// "tolvarin_.lng" gives an empty code.
std::string FileNameCode(const std::string& fileName) {
  const size_t underscore = fileName.find('_');
  const size_t dot = fileName.find('.');
  if (underscore == std::string::npos || dot == std::string::npos || dot <= underscore + 1)
    return {};
  return ToUpper(fileName.substr(underscore + 1, dot - underscore - 1));
}

bool IsLanguageFileName(const std::string& fileName) {
  const std::string lower = ToLower(fileName);
  // Thirteen is the 9-character prefix plus ".lng", compared without case.
  return lower.size() >= 13 && lower.compare(0, 9, "tolvarin_") == 0 &&
         lower.compare(lower.size() - 4, 4, ".lng") == 0;
}

LanguageController::LanguageController(MessageTable& table, UserInterface& ui,
                                       std::vector<std::string> directories)
    : table_(table), ui_(ui), directories_(std::move(directories)) {
  // The fallback keeps directories_ non-empty, which LoadLanguageFile's use of front() needs.
  if (directories_.empty()) directories_.push_back(".");
}

void LanguageController::ListLanguages(const std::string& currentCode) {
  // Entry 0 is always the built-in one, selected when no file's code matches.
  entries_ = {kInternalEntry};
  int selected = 0;
  const std::string current = ToUpper(currentCode);
  // The lowest-priority directory is listed first, so that for one code the file of the
  // executable's directory comes last and wins; a name the executable's directory also holds
  // is listed once, from there.
  std::vector<std::vector<FoundFile>> listings;
  for (const auto& dir : directories_) listings.push_back(Listing(dir));
  // d counts down from the last directory to directory 0, so directory 0's files come last.
  for (size_t d = listings.size(); d-- > 0;) {
    for (const FoundFile& f : listings[d]) {
      if (!IsLanguageFileName(f.name)) continue;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(f.path, ec)) continue;
      bool shadowed = false;
      for (size_t e = 0; e < d && !shadowed; ++e)
        for (const FoundFile& g : listings[e]) shadowed |= EqualsIgnoreCase(g.name, f.name);
      if (shadowed) continue;
      if (TooLarge(f.path)) {
        ui_.message(TooLargeText(f.path), Icon::Exclamation);
        continue;
      }
      std::string name;
      if (!FirstLine(f.path, name)) continue;
      // The name is capped at 50 bytes, and its brackets become parentheses so they cannot be
      // taken for the code.
      name = name.substr(0, 50);
      std::replace(name.begin(), name.end(), '[', '(');
      std::replace(name.begin(), name.end(), ']', ')');
      const std::string code = FileNameCode(f.name);
      entries_.push_back(name + " [" + code + "]");
      // When several files share a code, the one listed last is selected.
      if (current == code) selected = static_cast<int>(entries_.size()) - 1;
    }
  }
  // The table is reloaded and translate runs even when the selection is unchanged.
  Select(selected);
}

void LanguageController::Select(int index) {
  // An index out of range leaves both the selection and the table as they were.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  selected_ = index;
  const std::string code = LanguageCode(entries_[index]);
  // Every selection starts from the built-in texts, so nothing of an earlier language stays.
  table_ = MessageTable::English();
  if (ToUpper(code) != settings::kDefaultLanguage) LoadLanguageFile(code);
  if (translate) translate();
}

void LanguageController::LoadLanguageFile(const std::string& code) {
  const std::string wanted = "tolvarin_" + code + ".lng";
  // Directories are searched in priority order, and the first one holding the name decides, just
  // as directory 0 shadows the others in the list.
  for (const auto& dir : directories_) {
    // Of names that differ only in case, the last by name is the one the list selects.
    std::string found;
    for (const FoundFile& f : Listing(dir))
      if (EqualsIgnoreCase(f.name, wanted)) found = f.path;
    if (found.empty()) continue;
    // A directory of that name, or a file that cannot be opened, loads nothing, silently.
    std::error_code ec;
    std::string content;
    // Returning here tries no further directory.
    if (!std::filesystem::is_regular_file(found, ec)) return;
    if (TooLarge(found)) {
      ui_.message(TooLargeText(found), Icon::Exclamation);
      return;
    }
    // When reading fails, the table keeps its English texts.
    if (ReadText(found, content)) ApplyLanguageText(table_, LanguageFileText(std::move(content)));
    return;
  }
  // When no directory has the file, the message names the path in the highest-priority directory.
  const std::string path = directories_.front() + "/" + wanted;
  ui_.message(table_[msg::kFileWord] + " " + path + " " + table_[msg::kCanNotBeFound], Icon::None);
}

void LanguageController::StoreChoice(SettingsStore& settings) const {
  // Before any listing, selected_ is below 0 and nothing is stored.
  if (selected_ < 0) return;
  settings.set(settings::kLanguage, ToUpper(LanguageCode(entries_[selected_])));
}

void LanguageController::RestoreStored(SettingsStore& settings) {
  const std::string stored = StoredLanguage(settings);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Codes compare in upper case. When no entry matches, the selection and the table are left as
    // they are.
    if (ToUpper(LanguageCode(entries_[i])) == stored) {
      Select(static_cast<int>(i));
      return;
    }
  }
}

std::string StoredLanguage(SettingsStore& settings) {
  const std::string code = ToUpper(settings.get(settings::kLanguage));
  // An empty stored code means the default language.
  return code.empty() ? settings::kDefaultLanguage : code;
}

std::string LanguageTemplate(const MessageTable& table, const std::string& displayName) {
  std::string out = displayName + kCrLf;
  out += "; Line 1 is the name shown in the language list. Each line N=text replaces text N;";
  out += kCrLf;
  out += "; blanks around a text are dropped. Save as Tolvarin_XX.lng (XX: the language code),";
  out += kCrLf;
  out += "; ISO-8859-1 or UTF-8.";
  out += kCrLf;
  for (int i = 0; i < MessageTable::kSlots; ++i) out += std::to_string(i) + "=" + table[i] + kCrLf;
  return out;
}

}  // namespace tolvarin
