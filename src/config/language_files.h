// Language files: discovery, loading over the message table, and the language selection that
// the Configuration window's list drives. A language file is text: line 1 the name shown in
// the list, then lines "N=text" that replace text N of the table. It is read as UTF-8 when it
// starts with a byte-order mark or all its non-ASCII bytes are UTF-8, else as ISO-8859-1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_table.h"
#include "core/settings_store.h"
#include "core/user_interface.h"

namespace tolvarin {

// The leading decimal number of a text as a number reader takes it: blanks anywhere are
// skipped, an optional sign, digits with an optional fraction and exponent; reading stops at
// the first character that cannot continue the number; no digits read as 0.
double LeadingValue(std::string_view text);
// The same rounded to a whole number, halves to the even neighbour.
long long LeadingWholeNumber(std::string_view text);

// Larger language files are skipped: a real one is a few kilobytes, and a huge file in the
// program's folder would otherwise be read into memory at every start.
inline constexpr int64_t kMaxLanguageFileBytes = 1 << 20;

// A language file's content in the table's characters (ISO-8859-1): UTF-8 is converted, each
// character without a single-byte form becoming its plain form.
std::string LanguageFileText(std::string content);

// One line after line 1 applied to the table; false when the line is ignored.
bool ApplyLanguageLine(MessageTable& table, std::string_view line);
// The lines of a language file's content (CR LF, LF or CR ends a line); line 1 is skipped.
void ApplyLanguageText(MessageTable& table, std::string_view content);

// The code of a language-list entry: the part between the first "[" and the first "]", in
// upper case; "Internal" when there is none or it is empty.
std::string LanguageCode(const std::string& entry);

// The code part of a language file's name: between the first "_" and the first ".", upper
// case; empty when there is none.
std::string FileNameCode(const std::string& fileName);
// True for names matching "Tolvarin_*.lng" without regard to case.
bool IsLanguageFileName(const std::string& fileName);

inline constexpr const char* kInternalEntry = "English [Internal]";

// The language list and the selection handler over the table the program uses.
class LanguageController {
 public:
  // directories: where language files are looked for; the first one is the executable's
  // directory and wins over the others.
  LanguageController(MessageTable& table, UserInterface& ui, std::vector<std::string> directories);

  // Refills the list from the language files present and selects the entry whose code equals
  // currentCode (a later match wins), which applies it.
  void ListLanguages(const std::string& currentCode);
  // The selection handler: built-in texts, then the file of the entry's code, then the
  // windows' texts.
  void Select(int index);
  // Reads "tolvarin_" + code + ".lng" over the table; a missing file is reported.
  void LoadLanguageFile(const std::string& code);

  const std::vector<std::string>& entries() const { return entries_; }
  int selected() const { return selected_; }
  const std::vector<std::string>& directories() const { return directories_; }

  // Configuration OK: the selected entry's code becomes the stored language.
  void StoreChoice(SettingsStore& settings) const;
  // Configuration Cancel: selects the first entry of the stored code again, if any.
  void RestoreStored(SettingsStore& settings);

  // Runs after every selection: the main window's and the Configuration window's texts.
  std::function<void()> translate;

 private:
  MessageTable& table_;
  UserInterface& ui_;
  std::vector<std::string> directories_;
  std::vector<std::string> entries_;
  int selected_ = -1;
};

// The stored language code; empty reads as "INTERNAL".
std::string StoredLanguage(SettingsStore& settings);

// A complete language file of the table: line 1 the display name, a comment, then "N=text"
// for every slot, lines ended by CR LF.
std::string LanguageTemplate(const MessageTable& table, const std::string& displayName);

}  // namespace tolvarin
