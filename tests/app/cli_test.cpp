// The data-file commands of tolvarin-cli, run as a user would run them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "cli_runner.h"
#include "config/language_files.h"
#include "core/hex_dump.h"
#include "sample_image.h"

namespace tolvarin {
namespace {

using testing::RunCli;
using testing::ShellQuote;

// Each test gets its own temporary home; Sample writes a generated image there and returns its
// shell-quoted path for a command line.
struct Cli : ::testing::Test {
  testing::TempDir home;
  std::string Sample(const std::string& name, samples::SampleOptions o = {}) {
    const std::string path = home.file(name);
    testing::WriteFile(path, samples::MakeSampleImage(o));
    return ShellQuote(path);
  }
};

TEST_F(Cli, InfoPrintsSizeTypeAndBlockLinesForEveryFamily) {
  struct Case {
    ReceiverFamily family;
    const char* type;
    const char* line1;
  } cases[] = {
      {ReceiverFamily::Philips, "Philips PHI-DSX6072-SAMPLE",
       "Block:1 TPT  ($10044-$10134) $00F0 bytes (20)"},
      {ReceiverFamily::Asscom, "Asscom", "Block:1 TPT  ($10044-$10134) $00F0 bytes (20)"},
      {ReceiverFamily::Pioneer, "Pioneer", "Block:1 TPT  ($10044-$10134) $00F0 bytes (20)"},
      {ReceiverFamily::Strong, "Strong", "Block:1 TPT  ($10054-$10144) $00F0 bytes (20)"},
      {ReceiverFamily::PhilipsDsi, "Philips DSI", "Block:1 TCS  ($04044-$04BFC) $0BB8 bytes (100)"},
  };
  for (const auto& c : cases) {
    samples::SampleOptions o;
    o.family = c.family;
    const auto r = RunCli(home, "info " + Sample("img.bin", o));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    // Only text ended by a newline counts as a line.
    for (size_t b = 0, e; (e = r.out.find('\n', b)) != std::string::npos; b = e + 1)
      lines.push_back(r.out.substr(b, e - b));
    ASSERT_EQ(lines.size(), 10u) << r.out;
    EXPECT_EQ(lines[0], "524288 bytes");
    EXPECT_EQ(lines[1], c.type);
    EXPECT_EQ(lines[3], c.line1);
  }
}

TEST_F(Cli, CommandsThatOnlyReadWriteNoSettingsFile) {
  const std::string img = Sample("img.bin");
  const std::string ini = home.file("Ostmere/Tolvarin.ini");
  const std::vector<std::string> reads = {"info " + img, "hexdump " + img + " 1", "check " + img,
                                          "diff " + img + " " + img};
  for (const auto& args : reads) {
    // A status below 2 allows 1, which check and diff may return when they find something.
    EXPECT_LT(RunCli(home, args).status, 2) << args;  // check and diff may find something
    EXPECT_FALSE(std::filesystem::exists(ini)) << args;
  }
  // A command that changes something stores the ID's position it found.
  ASSERT_EQ(RunCli(home, "save-block " + img + " 0 " + ShellQuote(home.file("TCS"))).status, 0);
  // The save stores the found ID position as 197633 at the start of the list.
  EXPECT_NE(testing::ReadFile(ini).find("KnownIDLocations=\"197633,"), std::string::npos);
  // An existing file is neither rewritten by a read nor by a run that found nothing new.
  struct stat before {};
  ASSERT_EQ(::stat(ini.c_str(), &before), 0);
  for (const auto& args : reads) EXPECT_LT(RunCli(home, args).status, 2) << args;
  EXPECT_EQ(RunCli(home, "--yes save-block " + img + " 0 " + ShellQuote(home.file("TCS"))).status,
            0);
  struct stat after {};
  ASSERT_EQ(::stat(ini.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // Nor do they read it: a run that did would report a settings path that is no file.
  std::filesystem::remove(ini);
  // A FIFO in place of the settings file makes any read of it report something, so empty error
  // output shows that no read took place.
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  for (const auto& args : reads) {
    const auto r = RunCli(home, args);
    EXPECT_LT(r.status, 2) << args;
    EXPECT_EQ(r.err, "") << args;
  }
}

// A program without its settings library still reads the settings and does its work, and says
// that what it would store is not kept.
TEST_F(Cli, WithoutItsSettingsLibraryTheRunSaysWhatIsNotKept) {
  const std::string img = Sample("img.bin");
  // The program runs as a lone copy in its own folder, apart from the build tree.
  const std::string alone = home.file("bin/tolvarin-cli");
  std::filesystem::create_directories(home.file("bin"));
  std::filesystem::create_directories(home.file("Ostmere"));
  std::filesystem::copy_file(testing::BuildDir() + "/src/cli/tolvarin-cli", alone);
  std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
  // The stored settings hold a known ID location of 5, so any change to the file would show.
  testing::WriteFile(home.file("Ostmere/Tolvarin.ini"), "[General]\nKnownIDLocations=\"5\"\n");
  const std::string run = "XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " " + ShellQuote(alone);
  // Runs the copy with its own config home, stdout discarded, stderr in err.txt and no input; a
  // run that did not exit normally gives -1.
  auto status = [&](const std::string& args) {
    const int st = std::system((run + " " + args + " >/dev/null 2>" +
                                ShellQuote(home.file("err.txt")) + " </dev/null").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(status("info " + img), 0);
  EXPECT_EQ(testing::ReadFile(home.file("err.txt")), "");
  // A command that would store a new ID position still succeeds, reports that the settings are not
  // kept, and leaves the file unchanged.
  EXPECT_EQ(status("save-block " + img + " 0 " + ShellQuote(home.file("TCS"))), 0);
  EXPECT_NE(testing::ReadFile(home.file("err.txt")).find("settings are not kept"),
            std::string::npos);
  EXPECT_EQ(testing::ReadFile(home.file("Ostmere/Tolvarin.ini")),
            "[General]\nKnownIDLocations=\"5\"\n");
}

// Two runs at once, each finding the ID at a place not yet known: both places are kept.
TEST_F(Cli, TwoRunsAtOnceKeepBothNewIdPositions) {
  const std::string ini = home.file("Ostmere/Tolvarin.ini");
  const std::string cli = ShellQuote(testing::BuildDir() + "/src/cli/tolvarin-cli");
  // Eight rounds of two runs each, every run with an ID at 197632 plus a distinct multiple of 256
  // that is not yet stored.
  for (int round = 0; round < 8; ++round) {
    std::vector<FILE*> runs;
    std::vector<int64_t> offsets;
    for (int i = 0; i < 2; ++i) {
      samples::SampleOptions o;
      o.idOffset = 197632 + 256 * (2 * round + i + 1);
      offsets.push_back(o.idOffset);
      const std::string img = Sample("img" + std::to_string(i) + ".bin", o);
      const std::string out = ShellQuote(home.file("TCS" + std::to_string(i)));
      // popen starts both runs before either is waited on, so they overlap.
      runs.push_back(::popen(("XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " " + cli +
                              " --yes save-block " + img + " 0 " + out + " >/dev/null 2>&1")
                                 .c_str(),
                             "r"));
    }
    for (FILE* run : runs) EXPECT_EQ(::pclose(run), 0);
    const std::string stored = testing::ReadFile(ini);
    for (int64_t offset : offsets)
      EXPECT_NE(stored.find(std::to_string(offset + 1)), std::string::npos)
          << "round " << round << ": " << stored;
  }
}

TEST_F(Cli, UsageErrorsAndFailures) {
  // Usage errors exit with 2: no command, an unknown one, missing arguments, a bad block or fill
  // value and an empty path.
  EXPECT_EQ(RunCli(home, "").status, 2);
  EXPECT_EQ(RunCli(home, "no-such-command").status, 2);
  EXPECT_EQ(RunCli(home, "info").status, 2);
  EXPECT_EQ(RunCli(home, "save-block x 9 out").status, 2);
  EXPECT_EQ(RunCli(home, "clear-block x 1 --fill 11").status, 2);
  EXPECT_EQ(RunCli(home, "info ''").status, 2);
  EXPECT_EQ(RunCli(home, "save-block x 1 ''").status, 2);
  const auto help = RunCli(home, "save-block --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tolvarin-cli save-block"), std::string::npos);
  EXPECT_EQ(RunCli(home, "--version").out, "tolvarin-cli 2.1.4\n");
  const auto missing = RunCli(home, "info " + ShellQuote(home.file("none.bin")));
  // A file that can not be opened is a failure, status 1, with the system's reason on stderr.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("can not be opened !\nNo such file or directory"), std::string::npos)
      << missing.err;
}

TEST_F(Cli, ASettingsFileThatIsNotAFileIsSaidOnceAndNotWaitedOn) {
  const std::string img = Sample("img.bin");
  std::filesystem::create_directories(home.file("Ostmere"));
  const std::string ini = home.file("Ostmere/Tolvarin.ini");
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  // Bounded by timeout(1): reading the pipe as a settings file would never end.
  const std::string cmd = "XDG_CONFIG_HOME=" + ShellQuote(home.path()) + " timeout 60 " +
                          ShellQuote(testing::BuildDir() + "/src/cli/tolvarin-cli") +
                          " export-tcs --from-image " + img + " - >/dev/null 2>" + ShellQuote(home.file("err.txt")) + " </dev/null";
  // The run must exit normally with status 0, so it neither hung until the timeout nor failed.
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  const std::string notice =
      "Settings file " + ini + " is not a regular file; settings are not kept.\n";
  EXPECT_EQ(testing::ReadFile(home.file("err.txt")), notice);
  EXPECT_TRUE(std::filesystem::is_fifo(ini));
}

TEST_F(Cli, BlockCommandsAskBeforeReplacingAndWriteTheImageBack) {
  const std::string img = Sample("Flash512K.bin");
  const std::string out = home.file("TCS");
  testing::WriteFile(out, "old");
  // Without --yes, an existing output file is kept and the command fails.
  auto r = RunCli(home, "save-block " + img + " 0 --scope data " + ShellQuote(out));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("already exists !"), std::string::npos);
  EXPECT_EQ(testing::ReadFile(out), "old");
  r = RunCli(home, "--yes save-block " + img + " 0 --scope data " + ShellQuote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  // With --yes, the data of block 0 is written, 3000 bytes.
  EXPECT_EQ(testing::ReadFile(out).size(), 3000u);

  // Filling the whole block with FF leaves block 0 with no recognised contents, shown as "----".
  r = RunCli(home, "clear-block " + img + " 0 --scope block --fill FF");
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli(home, "info " + img);
  EXPECT_NE(r.out.find("Block:0 ---- ($00000-$00000) $0000 bytes"), std::string::npos);

  r = RunCli(home, "load-block " + img + " 0 --scope block " + ShellQuote(home.file("TCS")));
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCli(home, "info " + img);
  EXPECT_NE(r.out.find("Block:0 CODE"), std::string::npos) << r.out;
}

// The output is exactly the viewer's text: one block gives the dump of its 64 KiB, and --whole
// gives 32768 lines of 79 characters for 524288 bytes, 16 bytes per line.
TEST_F(Cli, HexdumpPrintsTheViewersTextOfABlockOrTheWholeArea) {
  const std::string img = Sample("img.bin");
  const std::string bytes = testing::ReadFile(home.file("img.bin"));
  auto r = RunCli(home, "hexdump " + img + " 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, FillHexView(bytes.substr(65536, 65536)));
  r = RunCli(home, "hexdump " + img + " --whole");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.size(), 32768u * 79);
  EXPECT_EQ(r.out.substr(0, 79), FillHexView(bytes.substr(0, 16)));
  // Block 9 and a missing file name are usage errors; a file that is missing is a failure.
  EXPECT_EQ(RunCli(home, "hexdump " + img + " 9").status, 2);
  EXPECT_EQ(RunCli(home, "hexdump").status, 2);
  EXPECT_EQ(RunCli(home, "hexdump " + ShellQuote(home.file("missing.bin"))).status, 1);
}

// The template a translator starts from: every built-in text, loaded back to the same table.
TEST_F(Cli, LanguageTemplateWritesTheWholeTable) {
  const std::string out = home.file("Tolvarin_NL.lng");
  const auto r = RunCli(home, "language-template " + ShellQuote(out) + " --name Nederlands");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = testing::ReadFile(out);
  EXPECT_EQ(file, LanguageTemplate(MessageTable::English(), "Nederlands"));
  MessageTable loaded = MessageTable::English();
  // Every slot is set to "x" first, so any text found afterwards can only have come from the file.
  for (int i = 0; i < MessageTable::kSlots; ++i) loaded.Set(i, "x");
  ApplyLanguageText(loaded, file);
  EXPECT_EQ(loaded[124], "&Load Bin");
  EXPECT_EQ(loaded[286], "Compare Selected Blocks");
  // An existing file is replaced only with --yes.
  testing::WriteFile(out, "mine");
  EXPECT_EQ(RunCli(home, "language-template " + ShellQuote(out)).status, 1);
  EXPECT_EQ(testing::ReadFile(out), "mine");
  EXPECT_EQ(RunCli(home, "--yes language-template " + ShellQuote(out)).status, 0);
  // Without --name, the first line is "English" followed by CRLF.
  EXPECT_EQ(testing::ReadFile(out).substr(0, 9), "English\r\n");
  EXPECT_EQ(RunCli(home, "language-template").status, 2);
  // The name is line 1: a line break in it would turn the rest into texts.
  for (const char* name : {"'Neder\nlands'", "\"$(printf 'Neder\\rlands')\""}) {
    const auto bad = RunCli(home, "--yes language-template " + ShellQuote(out) + " --name " + name);
    // A name holding a line feed or a carriage return is refused as a usage error, and the file
    // written before stays.
    EXPECT_EQ(bad.status, 2) << name;
    EXPECT_NE(bad.err.find("--name must be one line"), std::string::npos) << bad.err;
  }
  EXPECT_EQ(testing::ReadFile(out).substr(0, 9), "English\r\n");
}

}  // namespace
}  // namespace tolvarin
