// The diff and check commands of tolvarin-cli, run as a user would run them.
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "lists/channel_list.h"
#include "sample_image.h"

namespace tolvarin {
namespace {

using testing::RunCli;
using testing::ShellQuote;

struct DiffCli : ::testing::Test {
  testing::TempDir home;
  std::string Put(const std::string& name, const std::string& bytes) {
    testing::WriteFile(home.file(name), bytes);
    return ShellQuote(home.file(name));
  }
};

TEST_F(DiffCli, ExitStatusesAndWhatTheyPrint) {
  const std::string image = samples::MakeSampleImage({});
  std::string changed = image;
  changed[0x20100] ^= 0x55;
  std::string damaged = samples::ChannelRecordBytes("Ch\x01", 0, 1, 7, 100, 101, 0, 0, 100);
  const std::string a = Put("a.bin", image), b = Put("b.bin", changed);
  const std::string bad = Put("bad.tcs", damaged);
  const std::string utf8 =
      Put("utf8.tcs", samples::ChannelRecordBytes("T\xC3\xA9l\xC3\xA9", 0, 1, 7, 100, 101, 0, 0, 100));
  // 60 bytes fit both record sizes, and unused records tell nothing.
  const std::string unknown = Put("unknown", UnusedChannelRecord() + UnusedChannelRecord());
  const std::string missing = ShellQuote(home.file("missing.bin"));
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
  EXPECT_EQ(help.out.rfind("Usage: tolvarin-cli diff", 0), 0u);
}

TEST_F(DiffCli, AnImagesListBlockAgainstAListFile) {
  auto ch = [](const std::string& name, uint16_t sid) {
    return samples::ChannelRecordBytes(name, 0, 1, sid, 100, 101, 0, 0, 100);
  };
  std::string image(524288, '\xFF');
  samples::PutDataBlock(image, ReceiverFamily::Philips, 0, "TCS",
                        ch("One", 1) + ch("Two", 2) + ch("Three", 3));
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
