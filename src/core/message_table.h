// The indexed table of every text the program shows in its own words. Language files may
// overlay it; code refers to a text only by its index, at the moment it is shown.
#pragma once

#include <array>
#include <string>

#include "core/message_ids.h"

namespace tolvarin {

class MessageTable {
 public:
  static constexpr int kSlots = 287;

  // Writes the built-in English texts; slots without a built-in text keep what they hold.
  void InitMessageTable();

  // Text of slot i; an index outside the table reads as empty text.
  const std::string& operator[](int i) const;
  void Set(int i, std::string text);

  // A table already filled with the built-in texts.
  static MessageTable English();

 private:
  std::array<std::string, kSlots> slots_;
};

// The built-in English text of slot i, empty for slots without one.
const char* BuiltInText(int i);

}  // namespace tolvarin
