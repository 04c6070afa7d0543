/*
 * Checks the built-in English message table: the exact text of chosen slots, and which slots have
 * outer blanks. It also checks that InitMessageTable overwrites only slots with built-in text and
 * that indexes out of range read as empty.
 */
#include "core/message_table.h"

#include <gtest/gtest.h>

namespace tolvarin {
namespace {

TEST(MessageTable, BuiltInTextsAreExact) {
  MessageTable t = MessageTable::English();
  EXPECT_EQ(t[0], "Text Files");
  EXPECT_EQ(t[89], "Welcome to Tolvarin");
  EXPECT_EQ(t[34], " Nr  Name            Use TP  SID  VPID  APID  Vecm  Aecm  PCR");
  EXPECT_EQ(t[241], "Change Speed to ");
  EXPECT_EQ(t[44], "Cleaned  :");
  EXPECT_EQ(t[259], "-->>> YOU ARE FLASHING YOUR RECEIVER AT YOUR OWN RISK !  <<<--");
  EXPECT_EQ(t[286], "Compare Selected Blocks");
  EXPECT_FALSE(t[90].empty());
  EXPECT_EQ(t[90].find('\n'), std::string::npos);
}

TEST(MessageTable, OnlyTwoEntriesCarryOuterBlanks) {
  MessageTable t = MessageTable::English();
  for (int i = 0; i < MessageTable::kSlots; ++i) {
    const std::string& s = t[i];
    // Empty slots are skipped, since front() and back() are undefined on an empty string.
    if (s.empty()) continue;
    const bool outer = s.front() == ' ' || s.back() == ' ';
    // Only slots 34 and 241 may start or end with a blank, so trimming elsewhere is caught.
    EXPECT_EQ(outer, i == 34 || i == 241) << "slot " << i;
  }
}

TEST(MessageTable, InitKeepsSlotsWithoutBuiltInText) {
  MessageTable t;
  t.Set(14, "fourteen");
  t.Set(80, "eighty");
  t.Set(189, "one-eight-nine");
  t.Set(7, "Bytes (old)");
  t.InitMessageTable();
  EXPECT_EQ(t[14], "fourteen");
  EXPECT_EQ(t[80], "eighty");
  EXPECT_EQ(t[189], "one-eight-nine");
  // Slot 7 has built-in text, so the value set before InitMessageTable is replaced. Slots 14, 80
  // and 189 have none and keep theirs.
  EXPECT_EQ(t[7], "bytes");
  int filled = 0;
  for (int i = 0; i < MessageTable::kSlots; ++i) filled += BuiltInText(i)[0] != '\0';
  // 284 of the slots carry built-in text.
  EXPECT_EQ(filled, 284);
  EXPECT_EQ(t[287], "");
  // Both an index past the table and a negative one read as empty.
  EXPECT_EQ(t[-1], "");
}

}  // namespace
}  // namespace tolvarin
