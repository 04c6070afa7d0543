// A maximum-entry box: a drop-down list of counts with a free-text field ("No Change" means
// no limit). The window shows it; this is its state and rules.
#pragma once

#include <string>
#include <vector>

namespace tolvarin {

class MaxEntriesBox {
 public:
  // Clears the box, adds noChange and then the values; the text becomes noChange.
  void Fill(const std::string& noChange, const std::vector<std::string>& values);

  // Run when the box loses the focus and after the block scan set its text: an empty text
  // becomes noChange; a text not yet in the list is inserted in numeric order.
  void Validate(const std::string& noChange);

  // The key filter of the box: only digits and Backspace are accepted.
  static bool AcceptsKey(char key) { return (key >= '0' && key <= '9') || key == '\b'; }

  std::string text;
  std::vector<std::string> items;
  // The "No Change" text the box was filled with. A typed "0" goes in front of it in items,
  // so the first item is not always this one.
  std::string noChangeText;
};

// The values offered for channel and transponder lists.
const std::vector<std::string>& ChannelMaxChoices();
const std::vector<std::string>& TransponderMaxChoices();

}  // namespace tolvarin
