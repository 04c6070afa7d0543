// The diff and check commands of tolvarin-cli, run as a user would run them.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "lists/channel_list.h"
#include "sample_image.h"

namespace tolvarin {
namespace {

using testing::RunCli;
using testing::ShellQuote;

// Each test gets a fresh temporary folder. RunCli also makes that folder the config home, so the
// program's settings and the files Put writes both live there and go away with the test.
struct DiffCli : ::testing::Test {
  testing::TempDir home;
  // Returns the path shell-quoted, because RunCli pastes its arguments into a shell command line
  // as they are.
  std::string Put(const std::string& name, const std::string& bytes) {
    testing::WriteFile(home.file(name), bytes);
    return ShellQuote(home.file(name));
  }
};

TEST_F(DiffCli, ExitStatusesAndWhatTheyPrint) {
  const std::string image = samples::MakeSampleImage({});
  std::string changed = image;
  // XOR with 0x55 changes this byte whatever it held. 0x20100 lies in the third 64 KiB block,
  // which the expected diff line calls block 2.
  changed[0x20100] ^= 0x55;
  // The name is "Ch" followed by the control byte 0x01, which check prints escaped as \x01.
  std::string damaged = samples::ChannelRecordBytes("Ch\x01", 0, 1, 7, 100, 101, 0, 0, 100);
  const std::string a = Put("a.bin", image), b = Put("b.bin", changed);
  const std::string bad = Put("bad.tcs", damaged);
  // Each é is stored as its two UTF-8 bytes. Check shows every stored byte as a character of its
  // own, so each é turns into four bytes in the expected output, and it then proposes the name
  // read as UTF-8.
  const std::string utf8 = Put(
      "utf8.tcs", samples::ChannelRecordBytes("T\xC3\xA9l\xC3\xA9", 0, 1, 7, 100, 101, 0, 0, 100));
  // 60 bytes fit both record sizes, and unused records tell nothing.
  const std::string unknown = Put("unknown", UnusedChannelRecord() + UnusedChannelRecord());
  // This file is never written, so any command reading it fails with status 2.
  const std::string missing = ShellQuote(home.file("missing.bin"));
  // Status 0 means nothing was found, 1 means differences or findings, and 2 means a usage or read
  // error. err is searched for, not compared: an empty err matches any stderr, because find of an
  // empty string returns 0.
  const struct {
    std::string args;
    int status;
    std::string out, err;  // err: text stderr holds
  } cases[] = {
      {"diff " + a + " " + a, 0, "No differences.\n", ""},
      {"diff " + a + " " + b, 1, "block 2 SET: 1 byte differs in $20100-$20100\n", ""},
      {"diff --csv " + a + " " + b, 1, "kind,record,field,old,new\nblock,2,bytes,$20100-$20100,1\n",
       ""},
      {"diff " + a + " " + missing, 2, "", "cannot read " + home.file("missing.bin")},
      {"diff " + a, 2, "", "expects two files"},
      {"diff --tcs --tpt " + a + " " + b, 2, "", "exclude each other"},
      {"diff " + unknown + " " + unknown, 2, "", "say --tcs or --tpt"},
      {"check " + a, 0, "No findings.\n", ""},
      {"check " + bad, 1,
       "TCS channel 1 \"Ch\\x01\": name holds control characters \\x01\n1 finding\n", ""},
      {"check " + utf8, 1,
       "TCS channel 1 \"T\xC3\x83\xC2\xA9l\xC3\x83\xC2\xA9\": name looks like UTF-8 stored "
       "byte for byte; probably meant \"T\xC3\xA9l\xC3\xA9\"\n1 finding\n",
       ""},
      {"check " + missing, 2, "", "cannot read"},
      {"check " + unknown, 2, "", "say --tcs or --tpt"},
      {"check --tcs " + unknown, 0, "No findings.\n", ""},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(home, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
  }
  const auto help = RunCli(home, "diff --help");
  EXPECT_EQ(help.status, 0);
  // rfind at position 0 returns 0 only when stdout starts with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: tolvarin-cli diff", 0), 0u);
}

TEST_F(DiffCli, ALongListFileIsTheNamedKindOfList) {
  std::string list;
  for (int i = 0; i < 4000; ++i)
    list += samples::ChannelRecordBytes("Ch " + std::to_string(i), 0, 1,
                                        static_cast<uint16_t>(i + 1), 100, 101, 0, 0, 100);
  std::string changed = list;
  // Records here are 30 bytes, so 30 * 3000 is where the 3001st record starts. Flipping bit 0 of
  // this byte turns its service ID from 3001 into 3000, as the expected diff line shows.
  changed[30 * 3000 + 18 + 1] ^= 0x01;  // channel 3001's service ID
  const std::string a = Put("a.tcs", list), b = Put("b.tcs", changed);
  auto r = RunCli(home, "check --tcs " + a);
  EXPECT_EQ(r.status, 1) << r.err;
  // The same limit of 2182 appears both in check's finding and in the import's warning below.
  EXPECT_EQ(r.out,
            "TCS list: 4000 channels, more than the largest choice of the maximum box (2182)\n"
            "1 finding\n");
  r = RunCli(home, "diff --tcs " + a + " " + b);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("channel 3001 \"Ch 3000\" changed: sid 3001 -> 3000"), std::string::npos)
      << r.out;
  // A sample image given with --tcs stays an image.
  const std::string image = Put("img.bin", samples::MakeSampleImage({}));
  EXPECT_EQ(RunCli(home, "check --tcs " + image).status, 0);
  EXPECT_EQ(RunCli(home, "diff --tcs " + image + " " + image).status, 0);

  // The import writes such a list file, and says that it is too long.
  std::string text;
  for (int i = 1; i <= 4000; ++i)
    text += std::to_string(i) + ",Ch,00,01,00001,00100,00101,00000,00000,00100\r\n";
  testing::WriteFile(home.file("long.csv"), text);
  r = RunCli(home, "import-tcs --to-list " + ShellQuote(home.file("L.tcs")) + " " +
                       ShellQuote(home.file("long.csv")));
  EXPECT_EQ(r.status, 0) << r.err;
  // The import still exits 0; the length of the list is only a warning on stderr.
  EXPECT_NE(r.err.find("holds 4000 channels, more than the 2182 a receiver's list can take."),
            std::string::npos)
      << r.err;
}

TEST_F(DiffCli, AnImagesListBlockAgainstAListFile) {
  auto ch = [](const std::string& name, uint16_t sid) {
    return samples::ChannelRecordBytes(name, 0, 1, sid, 100, 101, 0, 0, 100);
  };
  // 512 KiB of 0xFF, with one list block of three channels written as block 0.
  std::string image(524288, '\xFF');
  samples::PutDataBlock(image, ReceiverFamily::Philips, 0, "TCS",
                        ch("One", 1) + ch("Two", 2) + ch("Three", 3));
  // Compared with the block: One is unchanged, Two is renamed and its sid changed, Three's slot is
  // an unused record, and Four is new in the fourth slot. Because the new name holds a comma, the
  // CSV quotes it.
  const std::string list = ch("One", 1) + ch("Two, HD", 22) + UnusedChannelRecord() + ch("Four", 4);
  const auto r = RunCli(home, "diff --csv " + Put("a.bin", image) + " " + Put("b.tcs", list));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "kind,record,field,old,new\n"
            "channel-changed,0:2,name,Two,\"Two, HD\"\n"
            "channel-changed,0:2,sid,2,22\n"
            "channel-removed,0:3,name,Three,\n"
            "channel-added,0:4,name,,Four\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace tolvarin
