// Channel and transponder texts in the encodings users have: UTF-8 from editors and
// spreadsheets, ISO-8859-1 byte for byte as the program writes by default.
#include <gtest/gtest.h>

#include "core/setting_keys.h"
#include "core/file_io.h"
#include "core/text_encoding.h"
#include "list_fixtures.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

using samples::ChannelRecordBytes;
using testing::ReadFile;
using testing::WriteFile;

std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += ChannelRecordBytes(names[i], 0, 1, static_cast<uint16_t>(100 + i), 1, 2, 3, 4, 5);
  return list;
}

struct Encodings : ::testing::Test, testing::TestApp {
  testing::TempDir dir;
  // Imports text into a fresh TCS file; empty when nothing was written.
  std::string Import(const std::string& text, const std::string& name) {
    WriteFile(dir.file(name), text);
    std::remove(dir.file("TCS").c_str());
    if (!ImportChannelList(lc, dir.file("TCS"), dir.file(name))) return {};
    return ReadFile(dir.file("TCS"));
  }
  std::string Export(const std::string& list, const std::string& name) {
    WriteFile(dir.file("in.tcs"), list);
    std::remove(dir.file(name).c_str());
    EXPECT_TRUE(ExportChannelList(lc, dir.file("in.tcs"), dir.file(name)));
    return ReadFile(dir.file(name));
  }
};

// Names as the receiver stores them (ISO-8859-1).
const std::vector<std::string> kNames = {
    "T\xE9l\xE9 Caf\xE9",  // Télé Café
    "M\xFCnchen \xC4\xD6\xDC",
    "Stra\xDF"
    "e",
    "\xC5land \xD8 \xC6 \xE5",
    "Espa\xF1"
    "a \xE7",
};

TEST_F(Encodings, NamesComeBackFromTextAndCsvInBothEncodings) {
  const std::string list = ListOf(kNames);
  for (const char* file : {"tcs.txt", "tcs.csv"}) {
    for (bool utf8 : {false, true}) {
      form.lists.exportUtf8 = utf8;
      const std::string text = Export(list, file);
      EXPECT_EQ(LooksLikeUtf8(text), utf8) << file;
      EXPECT_EQ(Import(text, file), list) << file << " utf8=" << utf8;
    }
  }
  // What an editor saves: the UTF-8 form of the exported text, with a byte-order mark.
  form.lists.exportUtf8 = false;
  const std::string latin1 = Export(list, "tcs.txt");
  EXPECT_EQ(Import(std::string(kUtf8Bom) + ReceiverToUtf8(latin1), "bom.txt"), list);
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(Encodings, EveryByteValueRoundTripsByteForByte) {
  // Names of 16 bytes holding 0x20 to 0xFF, none ending in a blank (the text trims those).
  std::vector<std::string> names;
  for (int b = 0x20; b <= 0xFF; b += 15) {
    std::string n;
    for (int k = 0; k < 15; ++k) n.push_back(static_cast<char>(std::min(b + k, 0xFF)));
    n.push_back('x');
    names.push_back(n);
  }
  const std::string list = ListOf(names);
  for (bool utf8 : {false, true}) {
    form.lists.exportUtf8 = utf8;
    EXPECT_EQ(Import(Export(list, "all.txt"), "all.txt"), list) << utf8;
  }
}

TEST_F(Encodings, CharactersWithoutASingleByteFormAreNamedAndReplacedOnlyOnYes) {
  // Česká, Ελλάδα, Euro €.
  const std::string csv =
      "001,\xC4\x8C"
      "esk\xC3\xA1,00,01,00100,00001,00002,00003,00004,00005\r\n"
      "002,\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1,00,01,00101,00001,00002,00003,00004,"
      "00005\r\n"
      "\r\n"
      "003,Euro \xE2\x82\xAC,00,01,00102,00001,00002,00003,00004,00005\r\n";
  EXPECT_EQ(Import(csv, "in.csv"), "");  // unscripted: the default answer
  ASSERT_EQ(ui.shown().size(), 1u);
  const auto q = ui.shown()[0];
  EXPECT_EQ(q.byDefault, Answer::No);
  EXPECT_NE(q.text.find("line 1, channel 1 \"Cesk\xE1\": U+010C LATIN CAPITAL LETTER C WITH CARON"),
            std::string::npos)
      << q.text;
  EXPECT_NE(q.text.find("line 2, channel 2 \"??????\": U+0395 GREEK CAPITAL LETTER EPSILON"),
            std::string::npos);
  EXPECT_NE(q.text.find("line 4, channel 3 \"Euro ?\": U+20AC EURO SIGN"), std::string::npos);
  EXPECT_FALSE(FileExists(dir.file("TCS")));  // No stores nothing
  EXPECT_TRUE(lc.declined);

  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(Import(csv, "in.csv"), ListOf({"Cesk\xE1", "??????", "Euro ?"}));
}

TEST_F(Encodings, LongNamesAreCutAtSixteenBytesAfterConversion) {
  // 17 characters, 21 bytes of UTF-8: the 16 bytes kept are whole characters.
  const std::string csv =
      "001,T\xC3\xA9l\xC3\xA9vision Suiss\xC3\xA9,00,01,00100,00001,00002,00003,00004,00005\r\n"
      "002,\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "ABCDEFGHIJKL,00,01,00101,00001,00002,00003,00004,00005\r\n";
  EXPECT_EQ(Import(csv, "long.csv"), ListOf({"T\xE9l\xE9vision Suiss",
                                             "\xE9\xE9\xE9\xE9"
                                             "ABCDEFGHIJKL"}));
}

TEST_F(Encodings, TheChosenEncodingOverridesTheDetection) {
  const std::string text = ReceiverToUtf8(Export(ListOf({"T\xE9l\xE9"}), "t.csv"));
  form.lists.importEncoding = TextEncoding::Latin1;
  // Read byte for byte, "Télé" is 6 bytes: "TÃ©lÃ©".
  EXPECT_EQ(Import(text, "t.csv"), ListOf({"T\xC3\xA9l\xC3\xA9"}));
  form.lists.importEncoding = TextEncoding::Utf8;
  EXPECT_EQ(Import(text, "t.csv"), ListOf({"T\xE9l\xE9"}));
}

TEST_F(Encodings, LineBreaksInNamesSurviveTheCrLfTextWithAWarning) {
  const std::string list = ListOf({"A\nB", "C\rD", "NEXT"});
  for (const char* file : {"lf.txt", "lf.csv"}) {
    ui.clear();
    const std::string text = Export(list, file);
    ASSERT_EQ(ui.texts().size(), 1u) << file;
    EXPECT_NE(ui.texts()[0].find("2 channel name(s) hold line breaks"), std::string::npos);
    EXPECT_EQ(ui.shown()[0].icon, Icon::Exclamation);
    EXPECT_EQ(Import(text, file), list) << file;
  }
  // A file of lone LF lines still splits at every LF.
  EXPECT_EQ(CountNonBlankLines("a\nb\nc\r\nd\n"), 4);
  EXPECT_EQ(CountNonBlankLines("a\r\nb\nc\r\nd\r\n"), 3);
}

TEST_F(Encodings, AByteOrderMarkDoesNotGarbleTheFirstFixedColumnEntry) {
  const std::string text = Export(ListOf({"NEWS ONE"}), "n.txt");
  form.lists.importEncoding = TextEncoding::Latin1;
  EXPECT_EQ(Import(std::string(kUtf8Bom) + text, "n.txt"), ListOf({"NEWS ONE"}));
  form.lists.importEncoding = TextEncoding::Auto;
  EXPECT_EQ(Import(std::string(kUtf8Bom) + text, "n.txt"), ListOf({"NEWS ONE"}));
}

TEST_F(Encodings, TheStoredUtf8ExportChoiceHoldsFromTheStart) {
  settings.set(settings::kExportUtf8, "1");
  app.StartUp();
  EXPECT_TRUE(form.lists.exportUtf8);
  EXPECT_EQ(Export(ListOf({"T\xE9l\xE9"}), "t.csv").substr(0, 11), "001,T\xC3\xA9l\xC3\xA9,");
}

}  // namespace
}  // namespace tolvarin
