// The language files the package ships, checked against the built-in table: every text
// translated, the pieces a message is joined from kept, and one accelerator letter per
// control in each window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "config/language_files.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::ReadFile;
using testing::TempDir;

struct Shipped {
  const char* file;
  const char* name;  // line 1, the name in the language list
};
const Shipped kShipped[] = {{"Tolvarin_DE.lng", "Deutsch"}, {"Tolvarin_NL.lng", "Nederlands"}};

std::string ShippedPath(const Shipped& s) {
  return std::string(TOLVARIN_LANGUAGE_DIR) + "/" + s.file;
}

// The slot's text after the file, or nullopt-like marker when the file does not name it.
const std::string kUnnamed = "\x01unnamed";

MessageTable Loaded(const std::string& content) {
  MessageTable t;
  for (int i = 0; i < MessageTable::kSlots; ++i) t.Set(i, kUnnamed);
  ApplyLanguageText(t, content);
  return t;
}

// The accelerator letter of a caption ("&&" is a literal "&"), folded to upper case as
// ISO-8859-1 letters; 0 when there is none.
unsigned char Accelerator(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i + 1]);
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<unsigned char>(c - 0x20);
    return static_cast<unsigned char>(std::toupper(c));
  }
  return 0;
}

size_t Count(const std::string& text, char c) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Texts whose captions are on screen together, so their accelerators must differ. The
// Receiver I/O window relabels its data and EEPROM buttons per mode.
const std::map<std::string, std::vector<int>> kWindows = {
    {"main window", {122, 124, 134, 136, 138, 140, 142, 144, 146, 148}},
    {"configuration", {71, 79, 82, 93, 99}},
    {"clear block", {71, 72, 73}},
    {"block viewer", {31, 32, 53, 54}},
    {"about", {82, 83}},
    {"receiver, read", {53, 190, 202, 203, 206, 207, 212, 213}},
    {"receiver, write", {53, 190, 202, 206, 207, 208, 209}},
};

TEST(ShippedLanguages, OnlyTwoBuiltInTextsHaveOuterBlanks) {
  // A language file drops the blanks around a text. The list header (34) keeps its built-in
  // text, and the speed line (241) is joined with a blank of its own.
  std::set<int> outer;
  for (int i = 0; i < MessageTable::kSlots; ++i) {
    const std::string t = BuiltInText(i);
    if (!t.empty() && (t.front() == ' ' || t.back() == ' ')) outer.insert(i);
  }
  EXPECT_EQ(outer, (std::set<int>{msg::kTcsListHeader, msg::kChangeSpeedTo}));
}

TEST(ShippedLanguages, FormatAndEncoding) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    const std::string content = ReadFile(ShippedPath(s));
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.substr(0, content.find('\r')), s.name);
    // CR LF after every line, and no LF or CR alone.
    EXPECT_TRUE(EndsWith(content, "\r\n"));
    EXPECT_EQ(Count(content, '\r'), Count(content, '\n'));
    for (size_t i = content.find('\n'); i != std::string::npos; i = content.find('\n', i + 1))
      ASSERT_TRUE(i > 0 && content[i - 1] == '\r') << "LF alone at byte " << i;
    // ISO-8859-1, not UTF-8: a letter such as "ö" is one byte, never $C3 and a continuation.
    bool latin1Letter = false;
    for (size_t i = 0; i < content.size(); ++i) {
      const auto c = static_cast<unsigned char>(content[i]);
      ASSERT_FALSE(c == 0xC3 && i + 1 < content.size() &&
                   (static_cast<unsigned char>(content[i + 1]) & 0xC0) == 0x80)
          << "UTF-8 sequence at byte " << i;
      ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "control byte at " << i;
      latin1Letter |= c >= 0xC0;
    }
    EXPECT_TRUE(latin1Letter);
  }
}

TEST(ShippedLanguages, EveryTextTranslatedWithItsJoints) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    const MessageTable t = Loaded(ReadFile(ShippedPath(s)));
    for (int i = 0; i < MessageTable::kSlots; ++i) {
      SCOPED_TRACE("text " + std::to_string(i));
      const std::string en = BuiltInText(i);
      const std::string& tr = t[i];
      if (en.empty() || i == msg::kTcsListHeader) {
        EXPECT_EQ(tr, kUnnamed);
        continue;
      }
      ASSERT_NE(tr, kUnnamed);
      ASSERT_FALSE(tr.empty());
      EXPECT_EQ(Accelerator(tr) != 0, Accelerator(en) != 0) << tr;
      EXPECT_EQ(Count(tr, '&'), Count(en, '&')) << tr;
      // Numbers, addresses and the other pieces of a message are joined to these ends.
      for (const char* end : {"$", ":", "(", "...", "?", "!"})
        EXPECT_EQ(EndsWith(tr, end), EndsWith(en, end)) << tr << " / " << end;
      EXPECT_EQ(tr.front() == ')', en.front() == ')') << tr;
      EXPECT_EQ(Count(tr, '('), Count(en, '(')) << tr;
      EXPECT_EQ(Count(tr, ')'), Count(en, ')')) << tr;
      EXPECT_EQ(Count(tr, '$'), Count(en, '$')) << tr;
    }
  }
}

TEST(ShippedLanguages, AcceleratorsDifferWithinAWindow) {
  for (const Shipped& s : kShipped) {
    const MessageTable t = Loaded(ReadFile(ShippedPath(s)));
    for (const auto& [window, slots] : kWindows) {
      std::map<unsigned char, int> used;
      for (int i : slots) {
        const unsigned char a = Accelerator(t[i]);
        ASSERT_NE(a, 0) << s.file << " " << window << " text " << i << ": " << t[i];
        const auto [it, fresh] = used.emplace(a, i);
        EXPECT_TRUE(fresh) << s.file << " " << window << ": texts " << it->second << " and " << i
                           << " share '" << a << "'";
      }
    }
  }
}

TEST(ShippedLanguages, ListedAndAppliedFromTheDataFolder) {
  // Installed, the files sit in the data folder; the program's folder holds none.
  TempDir programFolder;
  MessageTable table = MessageTable::English();
  ScriptedUi ui;
  LanguageController languages(table, ui, {programFolder.path(), TOLVARIN_LANGUAGE_DIR});
  languages.ListLanguages("NL");
  EXPECT_EQ(languages.entries(),
            (std::vector<std::string>{kInternalEntry, "Deutsch [DE]", "Nederlands [NL]"}));
  EXPECT_EQ(languages.selected(), 2);
  EXPECT_EQ(table[msg::kClose], "&Sluiten");
  languages.Select(1);
  EXPECT_EQ(table[msg::kClose], "&Schlie\xDF"
                                "en");
  EXPECT_EQ(table[msg::kTcsListHeader], BuiltInText(msg::kTcsListHeader));
  EXPECT_TRUE(ui.texts().empty());
}

}  // namespace
}  // namespace tolvarin
