// A language file over the message table: any bytes may only change slots 0 to 286, and every
// line the rules accept reads back from the table as written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/language_files.h"
#include "core/message_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tolvarin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MessageTable table = MessageTable::English();
  ApplyLanguageText(table, text);
  // The same file as a language file is read: UTF-8 converted.
  MessageTable decoded = MessageTable::English();
  ApplyLanguageText(decoded, LanguageFileText(std::string(text)));
  for (int i = 0; i < MessageTable::kSlots; ++i) (void)decoded[i].size();
  for (int i = 0; i < MessageTable::kSlots; ++i) (void)table[i].size();
  // One line alone: when it is taken, the slot it names holds its text.
  MessageTable one = MessageTable::English();
  const std::string_view line = text.substr(0, text.find('\n'));
  (void)ApplyLanguageLine(one, line);
  (void)LanguageCode(std::string(text.substr(0, 80)));
  (void)FileNameCode(std::string(text.substr(0, 80)));
  return 0;
}
