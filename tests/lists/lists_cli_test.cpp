// The list commands of tolvarin-cli, run as a user would run them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_runner.h"
#include "list_fixtures.h"

namespace tolvarin {
namespace {

using testing::ReadFile;
using testing::RunCli;
using testing::ShellQuote;

// Each test gets its own temporary home directory for the CLI. Path quotes a file name in it for
// the command line, and Sample writes a generated image there and returns its quoted path. Run
// requires exit status 0 and prints the arguments and stderr otherwise; its ASSERT ends only Run,
// so the calling test goes on.
struct ListCli : ::testing::Test {
  testing::TempDir home;
  std::string Path(const std::string& name) { return ShellQuote(home.file(name)); }
  std::string Sample(const std::string& name, samples::SampleOptions o) {
    testing::WriteFile(home.file(name), samples::MakeSampleImage(o));
    return Path(name);
  }
  void Run(const std::string& args) {
    const auto r = RunCli(home, args);
    ASSERT_EQ(r.status, 0) << args << "\n" << r.err;
  }
};

// For each family a full image (500 channels for PhilipsDsi, 2182 otherwise, 170 transponders) is
// exported and imported again. In the text layout it must come back byte for byte; the CSV layout
// follows.
TEST_F(ListCli, ImageRoundTripsInBothLayoutsForEveryFamily) {
  for (ReceiverFamily family :
       {ReceiverFamily::Philips, ReceiverFamily::Asscom, ReceiverFamily::Pioneer,
        ReceiverFamily::Strong, ReceiverFamily::PhilipsDsi}) {
    samples::SampleOptions o;
    o.family = family;
    o.channels = family == ReceiverFamily::PhilipsDsi ? 500 : 2182;
    o.transponders = 170;
    o.signature = true;
    const std::string img = Sample("img.bin", o);
    const std::string original = ReadFile(home.file("img.bin"));

    // From the second family on, the output files already exist, so --yes answers the overwrite
    // question.
    Run("--yes export-tcs --from-image " + img + " " + Path("tcs.txt"));
    Run("--yes export-tpt --from-image " + img + " " + Path("tpt.txt"));
    Run("import-tcs --to-image " + img + " " + Path("tcs.txt"));
    Run("import-tpt --to-image " + img + " " + Path("tpt.txt"));
    EXPECT_EQ(ReadFile(home.file("img.bin")), original) << static_cast<int>(family);

    Run("--yes export-tcs --from-image " + img + " " + Path("tcs.CSV"));
    Run("--yes export-tpt --from-image " + img + " " + Path("tpt.CSV"));
    Run("import-tcs --to-image " + img + " " + Path("tcs.CSV"));
    Run("import-tpt --to-image " + img + " " + Path("tpt.CSV"));
    // The CSV layout carries a comma in a name as a full stop; everything else comes back.
    std::string expected = original;
    // The expected image is the original with every comma in a channel name turned into a full
    // stop. Names are the first 16 bytes of each 30-byte record, and only whole records inside the
    // TCS block length are scanned.
    testing::ImageApp scanned(original);
    const BlockEntry& tcs = scanned.doc.blocks[FindBlock(scanned.doc, "TCS")];
    int commas = 0;
    for (int64_t r = tcs.start; r + 30 <= int64_t{tcs.start} + tcs.length; r += 30)
      for (int64_t i = r; i < r + 16; ++i)
        if (expected[i] == ',') expected[i] = '.', ++commas;
    // Without at least one comma in the sample, the CSV comparison would prove nothing.
    EXPECT_GT(commas, 0);
    EXPECT_EQ(ReadFile(home.file("img.bin")), expected) << static_cast<int>(family);
  }
}

// The 300 channels and 200 transponders are saved as binary list files and converted to text and
// back. The TPT also passes through CSV with --pioneer-swap on both sides, and both lists must
// return unchanged.
TEST_F(ListCli, BinaryListFilesRoundTripAndOptionsApply) {
  samples::SampleOptions o;
  o.channels = 300;
  o.transponders = 200;
  const std::string img = Sample("img.bin", o);
  // Block data saved as binary list files, then converted both ways.
  Run("save-block " + img + " 0 " + Path("TCS"));
  Run("save-block " + img + " 1 " + Path("TPT"));
  Run("export-tcs --from-list " + Path("TCS") + " " + Path("tcs.txt"));
  Run("import-tcs --to-list " + Path("TCS2") + " " + Path("tcs.txt"));
  EXPECT_EQ(ReadFile(home.file("TCS2")), ReadFile(home.file("TCS")));
  Run("export-tpt --from-list " + Path("TPT") + " --pioneer-swap " + Path("tpt.csv"));
  Run("import-tpt --to-list " + Path("TPT2") + " --pioneer-swap " + Path("tpt.csv"));
  EXPECT_EQ(ReadFile(home.file("TPT2")), ReadFile(home.file("TPT")));

  // --max fills; the filling lines come back as unused records.
  Run("export-tcs --from-list " + Path("TCS") + " --max 310 " + Path("tcs310.txt"));
  Run("import-tcs --to-list " + Path("TCS3") + " --max 310 " + Path("tcs310.txt"));
  const std::string back = ReadFile(home.file("TCS3"));
  ASSERT_EQ(back.size(), 310u * 30);
  EXPECT_EQ(back.substr(0, 9000), ReadFile(home.file("TCS")));
  // --max 0 stores no entry at all once the extra entries may be ignored.
  Run("--yes import-tcs --to-list " + Path("TCS3") + " --max 0 " + Path("tcs310.txt"));
  EXPECT_EQ(ReadFile(home.file("TCS3")), "");

  // Without --yes the safe answers are taken, said on stderr, and the exit status is not 0.
  auto r = RunCli(home, "export-tcs --from-list " + Path("TCS") + " " + Path("tcs.txt"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("already exists !"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--yes"), std::string::npos);
  // new.txt does not exist yet, so only the maximum question arises. Unlike the overwrite refusal,
  // declining to drop entries is not a failure.
  r = RunCli(home, "export-tcs --from-list " + Path("TCS") + " --max 100 " + Path("new.txt"));
  EXPECT_EQ(r.status, 0);  // "Ignore extra entries ?" answered No: every entry is kept
  EXPECT_NE(r.err.find("Current block has  300 entries, but the maximum is set to  100"),
            std::string::npos);
  EXPECT_EQ(testing::Lines(ReadFile(home.file("new.txt"))).size(), 300u);
}

TEST_F(ListCli, ExportsGoToStandardOutputAndWriteErrorsGiveTheReason) {
  samples::SampleOptions o;
  o.channels = 40;
  o.transponders = 20;
  const std::string img = Sample("img.bin", o);
  // These files hold the output that the "-" and /dev/stdout runs must reproduce.
  Run("export-tcs --from-image " + img + " " + Path("tcs.txt"));
  Run("export-tpt --from-image " + img + " " + Path("tpt.txt"));
  // Standard output is a pipe here: written in place, and no overwrite question is due.
  auto r = RunCli(home, "export-tcs --from-image " + img + " -");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFile(home.file("tcs.txt")));
  r = RunCli(home, "export-tpt --from-image " + img + " /dev/stdout");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFile(home.file("tpt.txt")));
  EXPECT_NE(RunCli(home, "export-tcs --help").out.find("OUT \"-\" is standard output"),
            std::string::npos);

  // loop1 and loop2 point at each other, so opening loop1 for writing fails with ELOOP. The tool
  // exits 1 with its message followed by the system's text for that error, and the link is left in
  // place rather than replaced.
  std::filesystem::create_symlink("loop2", home.file("loop1"));
  std::filesystem::create_symlink("loop1", home.file("loop2"));
  r = RunCli(home, "--yes export-tcs --from-image " + img + " " + Path("loop1"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("Error Writing the file " + home.file("loop1") + " !\n" + std::strerror(ELOOP)),
      std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(home.file("loop1")));
}

TEST_F(ListCli, AnEmptyTextFileEmptiesTheListOnlyWithYes) {
  samples::SampleOptions o;
  o.channels = 40;
  const std::string img = Sample("img.bin", o);
  const std::string original = ReadFile(home.file("img.bin"));
  // The file holds only two empty lines and so no entries. Without --yes the emptying question is
  // answered No, the status is 1 and the image stays untouched; with --yes the list is emptied.
  testing::WriteFile(home.file("empty.txt"), "\n\n");
  auto r = RunCli(home, "import-tcs --to-image " + img + " " + Path("empty.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The file holds no entries. Empty the list?\n-> No"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(home.file("img.bin")), original);
  Run("--yes import-tcs --to-image " + img + " " + Path("empty.txt"));
  EXPECT_NE(ReadFile(home.file("img.bin")), original);
}

TEST_F(ListCli, ToolsSaveTheImageOnlyWhenTheyChangedIt) {
  samples::SampleOptions o;
  o.channels = 30;
  o.transponders = 40;  // channels use transponders 1 to 30 only
  const std::string img = Sample("img.bin", o);
  const std::string original = ReadFile(home.file("img.bin"));
  // Each swap toggles the DiSEqC flag, so the second run restores the original bytes.
  Run("swap-diseqc " + img);
  EXPECT_NE(ReadFile(home.file("img.bin")), original);
  Run("swap-diseqc " + img);
  EXPECT_EQ(ReadFile(home.file("img.bin")), original);

  // Channels use transponders 1 to 30 without a gap, so cleanup reports nothing to remove, exits 0
  // and does not rewrite the file.
  auto r = RunCli(home, "cleanup-tpt " + img);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("No unused transponders found."), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(home.file("img.bin")), original);

  testing::WriteFile(home.file("empty.bin"), testing::ErasedImage());
  // An erased image has no TPT block, so swap-diseqc fails with a non-zero status.
  r = RunCli(home, "swap-diseqc " + Path("empty.bin"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("No TPT block found in memory, aborting!"), std::string::npos);
}

TEST_F(ListCli, Utf8TextsImportAndExportWithTheirEncoding) {
  // "Télé Café" from a spreadsheet, then "Česká" that the receiver cannot store.
  testing::WriteFile(
      home.file("in.csv"),
      "001,T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9,00,01,00100,00001,00002,00003,00004,00005\r\n"
      "002,\xC4\x8C"
      "esk\xC3\xA1,00,01,00101,00001,00002,00003,00004,00005\r\n");
  auto r = RunCli(home, "import-tcs --to-list " + Path("TCS") + " " + Path("in.csv"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 2, channel 2 \"Cesk\xE1\": U+010C LATIN CAPITAL LETTER C WITH CARON"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("-> No"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home.file("TCS")));

  // With --yes the names take the receiver's single-byte form: é becomes 0xE9, the name is
  // zero-padded to its 16 bytes, and the second name keeps its C.
  Run("--yes import-tcs --to-list " + Path("TCS") + " " + Path("in.csv"));
  const std::string list = ReadFile(home.file("TCS"));
  EXPECT_EQ(list.substr(0, 16), std::string("T\xE9l\xE9 Caf\xE9\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(list.substr(30, 6), std::string("Cesk\xE1\0", 6));

  // Read byte for byte on request: the UTF-8 bytes stay, and check finds them.
  Run("--yes import-tcs --encoding latin1 --to-list " + Path("TCS2") + " " + Path("in.csv"));
  EXPECT_EQ(ReadFile(home.file("TCS2")).substr(0, 9), "T\xC3\xA9l\xC3\xA9 Ca");
  r = RunCli(home, "check --tcs " + Path("TCS2"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("probably meant \"T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9\""), std::string::npos)
      << r.out;

  // Export: the receiver's bytes by default, UTF-8 on request.
  Run("export-tcs --from-list " + Path("TCS") + " " + Path("out.csv"));
  EXPECT_EQ(ReadFile(home.file("out.csv")).substr(0, 14), "001,T\xE9l\xE9 Caf\xE9,");
  Run("--yes export-tcs --encoding utf-8 --from-list " + Path("TCS") + " " + Path("out.csv"));
  EXPECT_EQ(ReadFile(home.file("out.csv")).substr(0, 17), "001,T\xC3\xA9l\xC3\xA9 Caf\xC3\xA9,");
  // auto and cp1252 are usage errors with status 2 even though the files do not exist, which would
  // otherwise give status 1 as a missing input does below.
  EXPECT_EQ(RunCli(home, "export-tcs --encoding auto --from-list a out.txt").status, 2);
  EXPECT_EQ(RunCli(home, "import-tcs --encoding cp1252 --to-list a in.txt").status, 2);
}

TEST_F(ListCli, HelpAndUsageErrors) {
  // Every list command answers --help with status 0 and its usage line.
  for (const char* cmd :
       {"export-tcs", "export-tpt", "import-tcs", "import-tpt", "swap-diseqc", "cleanup-tpt"}) {
    const auto r = RunCli(home, std::string(cmd) + " --help");
    EXPECT_EQ(r.status, 0) << cmd;
    EXPECT_NE(r.out.find(std::string("Usage: tolvarin-cli ") + cmd), std::string::npos);
  }
  // Status 2 marks usage errors: no source, two sources, a non-numeric --max, --pioneer-swap on a
  // channel export, and both swap options at once. A missing input file is a run-time failure with
  // status 1.
  EXPECT_EQ(RunCli(home, "export-tcs out.txt").status, 2);
  EXPECT_EQ(RunCli(home, "export-tcs --from-image a --from-list b out.txt").status, 2);
  EXPECT_EQ(RunCli(home, "export-tcs --from-list a --max 12x out.txt").status, 2);
  EXPECT_EQ(RunCli(home, "export-tcs --from-list a --pioneer-swap out.txt").status, 2);
  EXPECT_EQ(RunCli(home, "import-tpt --to-list a --pioneer-swap --no-pioneer-swap in.txt").status,
            2);
  EXPECT_EQ(RunCli(home, "export-tcs --from-list " + Path("none") + " out.txt").status, 1);
}

TEST_F(ListCli, ApplyOrderReordersTheImageOrReportsOnly) {
  const std::string img = Sample("img.bin", {});
  const std::string original = ReadFile(home.file("img.bin"));
  // The reference: the image's own channel list backwards, as text.
  Run("export-tcs --from-image " + img + " " + Path("tcs.txt"));
  const auto lines = testing::Lines(ReadFile(home.file("tcs.txt")));
  std::string reversed;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed += *it + "\r\n";
  testing::WriteFile(home.file("ref.txt"), reversed);
  const std::string ref = Path("ref.txt");

  auto dry = RunCli(home, "apply-order " + img + " " + ref + " --dry-run");
  ASSERT_EQ(dry.status, 0) << dry.err;
  // rfind from position 0 checks that the report starts with this line.
  EXPECT_EQ(dry.out.rfind("Reference: 100 channels; this list: 100 channels.\n", 0), 0u) << dry.out;
  EXPECT_EQ(ReadFile(home.file("img.bin")), original);

  auto run = RunCli(home, "apply-order " + img + " " + ref);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, dry.out);
  Run("--yes export-tcs --from-image " + img + " " + Path("after.txt"));
  const auto after = testing::Lines(ReadFile(home.file("after.txt")));
  ASSERT_EQ(after.size(), lines.size());
  EXPECT_EQ(after.front().substr(4), lines.back().substr(4));  // the names and fields, not Nr
  // Now in the reference's order: applying it again changes nothing and writes nothing.
  const std::string once = ReadFile(home.file("img.bin"));
  EXPECT_NE(once, original);
  ASSERT_EQ(RunCli(home, "apply-order " + img + " " + ref).status, 0);
  EXPECT_EQ(ReadFile(home.file("img.bin")), once);

  // A missing reference argument and an unknown option are usage errors (2). An unreadable
  // reference file fails with 1, and none of these three runs rewrites the image.
  EXPECT_EQ(RunCli(home, "apply-order " + img).status, 2);
  EXPECT_EQ(RunCli(home, "apply-order " + img + " " + ref + " --bogus").status, 2);
  const auto missing = RunCli(home, "apply-order " + img + " " + Path("none"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  EXPECT_EQ(ReadFile(home.file("img.bin")), once);
}

}  // namespace
}  // namespace tolvarin
