/*
 * Keeps a maximum box's items and text: Fill resets both, and Validate restores an empty text or
 * adds a typed value to the items.
 */
#include "lists/max_entries_box.h"

#include "core/text_format.h"

namespace tolvarin {

void MaxEntriesBox::Fill(const std::string& noChange, const std::vector<std::string>& values) {
  noChangeText = noChange;
  items.clear();
  items.push_back(noChange);
  items.insert(items.end(), values.begin(), values.end());
  text = noChange;
}

void MaxEntriesBox::Validate(const std::string& noChange) {
  if (text.empty()) {
    text = noChange;
    return;
  }
  // A new text goes after the last item with a smaller number, so "200" among 85, 127, 170 and 254
  // goes after 170.
  const int64_t value = LeadingNumber(text);
  size_t insertAt = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return;
    if (LeadingNumber(items[i]) < value) insertAt = i + 1;
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(insertAt), text);
}

const std::vector<std::string>& ChannelMaxChoices() {
  static const std::vector<std::string> v{"500", "999", "1999", "2000", "2002", "2182"};
  return v;
}

const std::vector<std::string>& TransponderMaxChoices() {
  static const std::vector<std::string> v{"85", "127", "170", "254"};
  return v;
}

}  // namespace tolvarin
