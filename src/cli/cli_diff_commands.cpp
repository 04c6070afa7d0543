// diff and check: comparing two images or list files, and checking one.
#include <cstdio>

#include "cli/cli.h"
#include "lists/comparison.h"
#include "lists/list_check.h"

namespace tolvarin::cli {
namespace {

// The list kind the options name; false when both are given.
bool AskedListType(const Args& a, std::optional<ListType>& type) {
  // Giving both flags is an error. Giving neither leaves type unset, so the readers and the
  // comparison decide the kind themselves.
  if (a.has("--tcs") && a.has("--tpt")) return false;
  if (a.has("--tcs")) type = ListType::Channels;
  if (a.has("--tpt")) type = ListType::Transponders;
  return true;
}

// True only when every byte was written and the flush succeeded. Callers turn false into status 2.
bool Print(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

int DiffCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {}, {"--tcs", "--tpt", "--csv"});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  const auto& p = a.positional();
  if (p.size() != 2) return UsageError(self, "expects two files");
  if (p[0].empty() || p[1].empty()) return UsageError(self, "file names must not be empty");
  std::optional<ListType> type;
  if (!AskedListType(a, type)) return UsageError(self, "--tcs and --tpt exclude each other");
  // Both inputs are read before comparing. The first one that cannot be read stops the command
  // with status 2 and the reader's error text.
  CompareInput in[2];
  std::string error;
  for (int i = 0; i < 2; ++i)
    if (!ReadCompareInput(p[static_cast<size_t>(i)], c.texts, in[i], error, type,
                          FileReading::Mapped))
      return Fail(kUsage, error);
  Comparison result;
  // type is passed on as the user gave it, possibly unset, so the comparison works from the same
  // choice as the readers.
  if (!CompareFiles(in[0], in[1], type, result, error)) return Fail(kUsage, error);
  // --csv switches the formatter to the line layout described in the usage; without it the text
  // layout is printed.
  if (!Print(FormatComparison(result, a.has("--csv"))))
    return Fail(kUsage, "could not write the differences to standard output");
  // Matches the usage's exit rule: 0 when the files are the same, 1 when they differ. Every error
  // path above has already returned 2.
  return result.same() ? kOk : kFailed;
}

int CheckCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {}, {"--tcs", "--tpt"});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  const auto& p = a.positional();
  if (p.size() != 1) return UsageError(self, "expects one IMAGE or LIST");
  if (p[0].empty()) return UsageError(self, "the file name must not be empty");
  std::optional<ListType> type;
  if (!AskedListType(a, type)) return UsageError(self, "--tcs and --tpt exclude each other");
  CompareInput in;
  std::string error;
  if (!ReadCompareInput(p[0], c.texts, in, error, type, FileReading::Mapped))
    return Fail(kUsage, error);
  std::vector<Finding> findings;
  // An image is checked without a list type; only a list file needs to know whether it holds
  // channels or transponders.
  if (in.image) {
    findings = CheckImage(in.doc);
  } else {
    // Without --tcs or --tpt, GuessListType is asked. If it gives no answer, the user must name
    // the kind, and the command fails with status 2.
    if (!type) type = GuessListType(in.list);
    if (!type)
      return Fail(kUsage, "cannot tell whether " + p[0] +
                              " lists channels or transponders; say --tcs or --tpt");
    findings = CheckListFile(*type, in.list);
  }
  if (!Print(FormatFindings(findings)))
    return Fail(kUsage, "could not write the findings to standard output");
  // Any finding at all gives status 1, as the check usage states.
  return findings.empty() ? kOk : kFailed;
}

}  // namespace

std::vector<Command> DiffCommands() {
  std::vector<Command> v;
  v.push_back(
      {"diff",
       "compare two images, two channel lists or two transponder lists",
       "Usage: tolvarin-cli diff [--tcs|--tpt] [--csv] A B\n"
       "Compares A (old) with B (new). A file of 64 KB or more is an image; a shorter one is a\n"
       "binary list file: --tcs (channels, 30-byte records) or --tpt (transponders, 12-byte\n"
       "records) says which. With --tcs or --tpt a longer file is a list file too, unless it\n"
       "holds a block of that list or is whole 64 KB blocks that are no whole records.\n"
       "Without them the size decides: a whole number of one record size but not of the\n"
       "other. A size that fits both (a multiple of 60) is read as\n"
       "channels when most records in use have a readable name, else as transponders.\n"
       "An image against a list file compares the image's first block of that list.\n"
       "Images: each block whose bytes differ (number, name, range of differing bytes, their\n"
       "count), and for a TCS or TPT block on both sides its records.\n"
       "Lists: records compared by position, each added, removed or changed one with every\n"
       "changed field and its old and new value. Numbers are decimal and counted from 1;\n"
       "use, chn, sr and flags are hexadecimal.\n"
       "--csv prints a header, then one line per change: kind,record,field,old,new\n"
       "  kind    file, block, channel-added|removed|changed, transponder-added|...\n"
       "  record  the record number, K:N for record N of image block K, the block number\n"
       "          (\"after\" for what follows block 7) for a block line\n"
       "  field   the changed field; for an added or removed record name (channels) or\n"
       "          frequency (transponders) with its value; bytes for a block, with the\n"
       "          range of its differing bytes as old and their count as new\n"
       "Exit status: 0 when the files are the same, 1 when they differ, 2 on a usage error or\n"
       "a file that cannot be read.\n",
       {}});
  v.push_back(
      {"check",
       "check the lists of an image or a list file for damaged or dubious entries",
       "Usage: tolvarin-cli check [--tcs|--tpt] IMAGE|LIST\n"
       "Checks every TCS and TPT block of an image, or a binary list file (kind as for diff):\n"
       "  - channels that refer to no transponder (TP 0 or 255), to one past the end of the\n"
       "    image's first transponder list, or to an unused one (a list file of channels has\n"
       "    no transponders to check against)\n"
       "  - two channels with the same service ID (not 0) on one transponder\n"
       "  - names with control characters, and names that look like UTF-8 stored byte for\n"
       "    byte, with the name they probably meant\n"
       "  - transponder frequencies outside the Ku band (10700000 to 12750000 kHz), the only\n"
       "    band the receivers' oscillators can store\n"
       "  - a length word that reaches past its block\n"
       "  - lists longer than the largest choice of the maximum box (2182 channels,\n"
       "    254 transponders), and a list file that ends in a partial record\n"
       "Unused records (filling, erased) are not checked. Each finding names its block and\n"
       "record number.\n"
       "Exit status: 0 when nothing is found, 1 when something is, 2 on a usage error or a\n"
       "file that cannot be read.\n",
       {}});
  // As for the other tables, each run keeps its own copy of the Command it prints the usage of.
  v[0].run = [c = v[0]](Context& ctx, const std::vector<std::string>& a) {
    return DiffCmd(c, ctx, a);
  };
  v[1].run = [c = v[1]](Context& ctx, const std::vector<std::string>& a) {
    return CheckCmd(c, ctx, a);
  };
  return v;
}

}  // namespace tolvarin::cli
