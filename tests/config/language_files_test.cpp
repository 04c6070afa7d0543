/*
 * Tests reading language files into a MessageTable. ApplyLanguageLine applies one "index=text"
 * line, ApplyLanguageText applies a whole file whose first line is the language name, and
 * LanguageCode, FileNameCode and IsLanguageFileName take codes from entries and file names.
 * LanguageController scans its directories for language files, builds one entry per file from its
 * first line and code, loads the selected file into a live table, calls its translate hook and
 * reports problems through the UI; StoreChoice and RestoreStored tie the choice to settings.
 * LanguageTemplate writes a table out as a file that must load back to the same texts.
 */
#include "config/language_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/setting_keys.h"
#include "core/text_format.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::TempDir;
using testing::WriteFile;

struct LineCase {
  const char* line;
  int index;  // -1: ignored
  const char* text;
};

TEST(LanguageFile, LineRules) {
  // The cases pin the rules: after outer blanks are trimmed the line needs at least four
  // characters and '=' among the first four, a leading ', # or ; skips it, the index must lie in
  // 0..286, blanks inside the number are dropped, fractions round half to even and an exponent
  // counts. Example: "2.5=x" rounds to 2, "1e2=x" gives 100.
  const LineCase cases[] = {
      {"1=x", -1, ""},  // shorter than 4 characters
      {"1=xy", 1, "xy"},
      {"123=", 123, ""},
      {"1234=x", -1, ""},  // "=" at position 5
      {"007=x", 7, "x"},
      {"abc=x", 0, "x"},  // a key without digits reads as 0
      {"=xyz", 0, "xyz"},
      {"=x", -1, ""},  // two characters: too short, like "1=x"
      {"  12 =   Hallo Welt  ", 12, "Hallo Welt"},
      {"5=a=b", 5, "a=b"},
      {"'5=xy", -1, ""},
      {"#5=xy", -1, ""},
      {";5=xy", -1, ""},
      {"286=last", 286, "last"},
      {"287=x", -1, ""},
      {"-1=x", -1, ""},
      {"1 2=x", 12, "x"},  // blanks inside the number are skipped
      {"1.6=x", 2, "x"},   // rounded
      {"2.5=x", 2, "x"},   // halves to even
      {"1e2=x", 100, "x"},
      {"no equals sign", -1, ""},
      {"6=M\xFC"
       "nchen",
       6,
       "M\xFC"
       "nchen"},  // ISO-8859-1 bytes pass unchanged
  };
  for (const LineCase& c : cases) {
    // A fresh English table per case; before is kept so every other slot can be checked unchanged.
    MessageTable t = MessageTable::English();
    const MessageTable before = t;
    const bool applied = ApplyLanguageLine(t, c.line);
    EXPECT_EQ(applied, c.index >= 0) << c.line;
    // The whole table is compared, so a line that writes a wrong slot fails too.
    for (int i = 0; i < MessageTable::kSlots; ++i) {
      const std::string expected = i == c.index ? std::string(c.text) : before[i];
      ASSERT_EQ(t[i], expected) << "line '" << c.line << "' slot " << i;
    }
  }
}

TEST(LanguageFile, LineOneIsTheNameAndLaterLinesWin) {
  MessageTable t = MessageTable::English();
  ApplyLanguageText(t, "5=Name line\r\n7=Bytes\r\n8=first\n8=second\r9=lone CR\r\n");
  EXPECT_EQ(t[5], "Loading");  // line 1 is never an entry
  EXPECT_EQ(t[7], "Bytes");
  EXPECT_EQ(t[8], "second");
  EXPECT_EQ(t[9], "lone CR");
}

TEST(LanguageFile, CodesOfEntriesAndFileNames) {
  // The code is the bracketed part upper-cased; empty or missing brackets give "Internal", spelt
  // differently from "INTERNAL".
  EXPECT_EQ(LanguageCode("Deutsch (DE) [de]"), "DE");
  EXPECT_EQ(LanguageCode("English [Internal]"), "INTERNAL");
  EXPECT_EQ(LanguageCode("Leeg []"), "Internal");
  EXPECT_EQ(LanguageCode("no brackets"), "Internal");
  // The code is the part between '_' and the first '.', upper-cased: "Tolvarin_de.old.lng" gives
  // "DE".
  EXPECT_EQ(FileNameCode("Tolvarin_nl.lng"), "NL");
  EXPECT_EQ(FileNameCode("Tolvarin_de.old.lng"), "DE");
  EXPECT_EQ(FileNameCode("Tolvarin_.lng"), "");
  // Case is ignored; the name must start with "Tolvarin_" and end in ".lng", which
  // "Tolvarin_.lng.bak" does not.
  EXPECT_TRUE(IsLanguageFileName("TOLVARIN_FR.LNG"));
  EXPECT_TRUE(IsLanguageFileName("tolvarin_x.lng"));
  EXPECT_FALSE(IsLanguageFileName("Tolvarin_.lng.bak"));
  EXPECT_FALSE(IsLanguageFileName("Other_DE.lng"));
}

// The program's two directories with language files and a controller over a live table.
struct Languages {
  TempDir exe, data;
  ScriptedUi ui;
  MessageTable table = MessageTable::English();
  MemorySettingsStore settings;
  // exe comes first in the list, and the later test shows its files win over those in data.
  LanguageController controller{table, ui, {exe.path(), data.path()}};
  int translations = 0;
  Languages() {
    // Counts calls so a test sees when the window texts were applied again.
    controller.translate = [this] { ++translations; };
  }
};

TEST(LanguageList, ListsFilesByNameAndSelectsTheStoredCode) {
  Languages l;
  // The files cover a lower-case code, a name already holding "(DE)", a second DE file, an empty
  // code, an empty file, a file that is not a language file, a directory with a language-file name
  // and a 60-character name.
  WriteFile(l.exe.file("Tolvarin_nl.lng"), "Nederlands\r\n7=bytes (nl)\r\n");
  WriteFile(l.exe.file("Tolvarin_DE.lng"), "Deutsch [DE]\r\n7=Bytes\r\n124=&Laden\r\n");
  WriteFile(l.exe.file("Tolvarin_de.old.lng"), "Deutsch alt\r\n7=alt\r\n");
  WriteFile(l.exe.file("Tolvarin_.lng"), "Leer\r\n");
  WriteFile(l.exe.file("TOLVARIN_FR.LNG"), "");
  WriteFile(l.exe.file("readme.txt"), "not a language\r\n");
  std::filesystem::create_directory(l.exe.file("Tolvarin_xx.lng"));
  WriteFile(l.exe.file("Tolvarin_long.lng"), std::string(60, 'n') + "\r\n");

  l.controller.ListLanguages("de");
  // Entries follow the byte order of the file names, after "English [Internal]"; each is the
  // file's first line cut to 50 characters plus the code in brackets. The readme and the directory
  // give no entry.
  EXPECT_EQ(l.controller.entries(),
            (std::vector<std::string>{"English [Internal]", " [FR]", "Leer []", "Deutsch (DE) [DE]",
                                      "Deutsch alt [DE]", std::string(50, 'n') + " [LONG]",
                                      "Nederlands [NL]"}));
  // Two entries give DE; the later one is selected, and both load tolvarin_DE.lng.
  EXPECT_EQ(l.controller.selected(), 4);
  EXPECT_EQ(l.table[7], "Bytes");
  EXPECT_EQ(l.table[124], "&Laden");
  // One load so far, so translate ran once.
  EXPECT_EQ(l.translations, 1);
  EXPECT_TRUE(l.ui.texts().empty());

  // Back to the built-in table: every text English again, the window texts applied.
  l.controller.Select(0);
  EXPECT_EQ(l.table[7], "bytes");
  EXPECT_EQ(l.table[124], "&Load Bin");
  EXPECT_EQ(l.translations, 2);
  // An empty code part counts as the built-in table.
  l.controller.Select(2);
  EXPECT_EQ(l.table[7], "bytes");
  EXPECT_TRUE(l.ui.texts().empty());

  // A stored code without a file: English.
  l.controller.ListLanguages("SV");
  // SV matches no entry, so selection falls back to entry 0.
  EXPECT_EQ(l.controller.selected(), 0);
}

TEST(LanguageList, TheExecutablesDirectoryWinsOverTheDataDirectory) {
  Languages l;
  WriteFile(l.data.file("Tolvarin_DE.lng"), "Deutsch (installiert)\r\n7=installiert\r\n");
  WriteFile(l.data.file("Tolvarin_ES.lng"), "Espa\xF1ol\r\n7=octetos\r\n");
  WriteFile(l.exe.file("tolvarin_de.lng"), "Deutsch (eigen)\r\n7=eigen\r\n");
  // Both directories hold a DE file; only the one in exe is listed, and its text is loaded.
  l.controller.ListLanguages("DE");
  EXPECT_EQ(
      l.controller.entries(),
      (std::vector<std::string>{"English [Internal]", "Espa\xF1ol [ES]", "Deutsch (eigen) [DE]"}));
  EXPECT_EQ(l.table[7], "eigen");
  l.controller.Select(1);
  EXPECT_EQ(l.table[7], "octetos");
}

TEST(LanguageList, Utf8AndIso88591FilesReadAlike) {
  Languages l;
  // "Français" and "Ελληνικά" in UTF-8 (with a byte-order mark), "Español" in ISO-8859-1.
  WriteFile(l.exe.file("Tolvarin_FR.lng"),
            "Fran\xC3\xA7"
            "ais\r\n7=octets \xC3\xA0 \xE2\x82\xAC\r\n");
  WriteFile(l.exe.file("Tolvarin_EL.lng"),
            "\xEF\xBB\xBF\xCE\x95\xCE\xBB\r\n7=\xCE\xB1\xCE\xB2\r\n");
  WriteFile(l.exe.file("Tolvarin_ES.lng"), "Espa\xF1ol\r\n7=octetos \xE0\r\n");
  l.controller.ListLanguages("FR");
  EXPECT_EQ(l.controller.entries(),
            (std::vector<std::string>{"English [Internal]", "?? [EL]", "Espa\xF1ol [ES]",
                                      "Fran\xE7"
                                      "ais [FR]"}));
  // "à" becomes one byte, and "€", which ISO-8859-1 lacks, becomes '?'.
  EXPECT_EQ(l.table[7], "octets \xE0 ?");
  l.controller.Select(2);
  EXPECT_EQ(l.table[7], "octetos \xE0");
  l.controller.Select(1);
  EXPECT_EQ(l.table[7], "??");
}

TEST(LanguageList, FilesLargerThanOneMegabyteAreSkippedWithAMessage) {
  Languages l;
  WriteFile(l.exe.file("Tolvarin_NL.lng"), "Nederlands\r\n7=bytes (nl)\r\n");
  std::string huge = "Reusachtig\r\n7=groot\r\n";
  // One byte over the limit, padded with blanks after the real entries.
  huge.resize(static_cast<size_t>(kMaxLanguageFileBytes) + 1, ' ');
  WriteFile(l.exe.file("Tolvarin_XL.lng"), huge);
  l.controller.ListLanguages("XL");
  EXPECT_EQ(l.controller.entries(),
            (std::vector<std::string>{"English [Internal]", "Nederlands [NL]"}));
  ASSERT_EQ(l.ui.texts().size(), 1u);
  EXPECT_EQ(l.ui.texts()[0], "The language file " + l.exe.file("Tolvarin_XL.lng") +
                                 " is larger than 1 MB and is skipped.");
  // One that grew after the list was made loads nothing either.
  l.controller.ListLanguages("NL");
  l.ui.clear();
  // The file grows after the list was made, so Select reports it and the table stays English.
  WriteFile(l.exe.file("Tolvarin_NL.lng"), huge);
  l.controller.Select(1);
  EXPECT_EQ(l.table[7], "bytes");
  ASSERT_EQ(l.ui.texts().size(), 1u);
  EXPECT_NE(l.ui.texts()[0].find("is larger than 1 MB"), std::string::npos);
  // Exactly 1 MB still loads.
  huge.resize(static_cast<size_t>(kMaxLanguageFileBytes));
  WriteFile(l.exe.file("Tolvarin_NL.lng"), huge);
  l.controller.Select(1);
  EXPECT_EQ(l.table[7], "groot");
}

TEST(LanguageList, MissingFileIsReportedAndTheTableStaysEnglish) {
  Languages l;
  WriteFile(l.exe.file("Tolvarin_IT.lng"), "Italiano\r\n7=byte\r\n");
  l.controller.ListLanguages("INTERNAL");
  // Removed after listing: Select reports the path "tolvarin_" + code + ".lng" in exe, and the
  // table stays English.
  std::filesystem::remove(l.exe.file("Tolvarin_IT.lng"));
  l.controller.Select(1);
  ASSERT_EQ(l.ui.texts().size(), 1u);
  EXPECT_EQ(l.ui.texts()[0], "File " + l.exe.path() + "/tolvarin_IT.lng can not be found!");
  EXPECT_EQ(l.table[7], "bytes");
}

TEST(LanguageList, OkStoresTheChoiceAndCancelRestoresIt) {
  Languages l;
  WriteFile(l.exe.file("Tolvarin_NL.lng"), "Nederlands\r\n7=bytes (nl)\r\n");
  // Nothing is stored yet, so the built-in entry 0 is selected.
  l.controller.ListLanguages(StoredLanguage(l.settings));
  EXPECT_EQ(l.controller.selected(), 0);
  l.controller.Select(1);
  l.controller.StoreChoice(l.settings);
  EXPECT_EQ(l.settings.get(settings::kLanguage), "NL");
  l.controller.Select(0);
  EXPECT_EQ(l.table[7], "bytes");
  // Selects and loads the stored code again, undoing the Select(0).
  l.controller.RestoreStored(l.settings);
  EXPECT_EQ(l.controller.selected(), 1);
  EXPECT_EQ(l.table[7], "bytes (nl)");
  l.controller.Select(0);
  l.controller.StoreChoice(l.settings);
  // The built-in choice is stored as "INTERNAL".
  EXPECT_EQ(l.settings.get(settings::kLanguage), "INTERNAL");
}

// The template holds every text and loads back to the built-in table, except the outer blanks
// of texts 34 and 241, which the format cannot carry.
TEST(LanguageTemplate, LoadsBackToTheBuiltInTable) {
  const MessageTable english = MessageTable::English();
  const std::string file = LanguageTemplate(english, "English");
  // The file opens with the given name on its own line, followed by "index=text" lines ending in
  // CR LF.
  EXPECT_EQ(file.substr(0, 9), "English\r\n");
  EXPECT_NE(file.find("\r\n286=Compare Selected Blocks\r\n"), std::string::npos);
  MessageTable loaded;
  // Every slot starts as "stale", so a slot the file does not set is seen.
  for (int i = 0; i < MessageTable::kSlots; ++i) loaded.Set(i, "stale");
  ApplyLanguageText(loaded, file);
  for (int i = 0; i < MessageTable::kSlots; ++i) {
    if (i == 14 || i == 80) {
      // "14=" is too short to be an entry; the built-in table has no text there either.
      EXPECT_EQ(loaded[i], "stale") << "slot " << i;
    } else if (i == 34 || i == 241) {
      // The format cannot keep the outer blanks, so these two load back trimmed.
      EXPECT_EQ(loaded[i], Trim(english[i])) << "slot " << i;
    } else {
      EXPECT_EQ(loaded[i], english[i]) << "slot " << i;
    }
  }
}

}  // namespace
}  // namespace tolvarin
