// info, save-block, load-block, clear-block, hexdump.
#include <cstdio>

#include "cli/cli.h"
#include "core/data_files.h"
#include "core/hex_dump.h"
#include "viewers/block_view.h"

namespace tolvarin::cli {
namespace {

// Maps the --scope word to a BlockScope. For an unknown word, scope is left untouched and false is
// returned, so callers must check the result.
bool ParseScope(const std::string& text, BlockScope& scope) {
  if (text == "data")
    scope = BlockScope::DataOnly;
  else if (text == "block")
    scope = BlockScope::FullBlock;
  else if (text == "area")
    scope = BlockScope::WholeArea;
  else
    return false;
  return true;
}

int Info(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {}, {});
  // The comma expression prints the usage and then returns kOk. --help wins over a parse error
  // only if it came before the faulty argument.
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  if (a.positional().size() != 1) return UsageError(self, "expects one IMAGE");
  // An empty name would end the load as silently as a cancelled chooser.
  if (a.positional()[0].empty()) return UsageError(self, "IMAGE is empty");
  // info only reads the image, so it neither reads nor stores settings.
  AppSession s(c, AppSession::Stores::Nothing);
  if (s.app.LoadBin(a.positional()[0]) != Outcome::Done) return kFailed;
  const Document& doc = s.app.document();
  std::printf("%s\n%s\n", s.app.form().sizeField.c_str(), doc.fileTypeDisplay.c_str());
  for (const auto& line : doc.blockList) std::printf("%s\n", line.c_str());
  return kOk;
}

// Shared by the three block commands: IMAGE K --scope S [FILE].
struct BlockArgs {
  std::string image;
  // Stays -1 until ParseBlockArgs sets it from K.
  int block = -1;
  BlockScope scope = BlockScope::DataOnly;
  std::string file;
};

// Returns kOk (0) on success, otherwise the non-zero status of UsageError. Callers use that status
// directly as their exit status with "if (int st = ...)".
int ParseBlockArgs(const Command& self, const Args& a, bool wantsFile, BlockArgs& out) {
  if (!a.ok()) return UsageError(self, a.error());
  const size_t want = wantsFile ? 3 : 2;
  if (a.positional().size() != want) return UsageError(self, "wrong number of arguments");
  out.image = a.positional()[0];
  const std::string& k = a.positional()[1];
  // K must be exactly one digit from 0 to 7: "07", "8" and "" are all rejected.
  if (k.size() != 1 || k[0] < '0' || k[0] > '7') return UsageError(self, "K must be 0 to 7");
  out.block = k[0] - '0';
  // Without --scope, the default "data" gives BlockScope::DataOnly.
  if (!ParseScope(a.value("--scope", "data"), out.scope))
    return UsageError(self, "--scope must be data, block or area");
  if (wantsFile) out.file = a.positional()[2];
  // Empty names are caught only after the count and K checks, so those errors are reported first.
  if (out.image.empty() || (wantsFile && out.file.empty()))
    return UsageError(self, "file names must not be empty");
  return kOk;
}

// The block must be listed, as on the main window where only listed blocks can be selected.
bool BlockListed(AppSession& s, int k) {
  // The check takes the list to cover blocks 0 up to its length minus one. For example, three
  // lines accept K 0, 1 and 2.
  if (k < static_cast<int>(s.app.document().blockList.size())) return true;
  // Fail prints the message; its status is dropped here and the caller returns kFailed itself.
  Fail(kFailed, "block " + std::to_string(k) + " is not in the image");
  return false;
}

// save-block and load-block: IMAGE K [--scope S] FILE, IMAGE loaded and block K listed, then
// the block's own step.
int BlockFileCommand(const Command& self, Context& c, const std::vector<std::string>& argv,
                     int (*step)(AppSession&, const BlockArgs&)) {
  Args a(argv, {"--scope"}, {});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  BlockArgs b;
  if (int st = ParseBlockArgs(self, a, true, b)) return st;
  // These commands use the stored options and store KnownIDLocations back, so the session uses
  // settings.
  AppSession s(c);
  // LoadBin is checked first, since BlockListed reads the block list of the loaded document.
  if (s.app.LoadBin(b.image) != Outcome::Done || !BlockListed(s, b.block)) return kFailed;
  return step(s, b);
}

int SaveBlockCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  return BlockFileCommand(self, c, argv, [](AppSession& s, const BlockArgs& b) {
    return StatusOf(s.app.SaveBlock(b.block, b.scope, b.file));
  });
}

int LoadBlockCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  return BlockFileCommand(self, c, argv, [](AppSession& s, const BlockArgs& b) {
    if (s.app.LoadBlock(b.block, b.scope, b.file) != Outcome::Done) return kFailed;
    // The block changes only in memory until the image is written back. A failed LoadBlock returns
    // before anything is written.
    return StatusOf(s.app.WriteImageBack(b.image));
  });
}

int ClearBlockCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {"--scope", "--fill"}, {});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  BlockArgs b;
  if (int st = ParseBlockArgs(self, a, false, b)) return st;
  // There is no default here: without --fill the empty value fails the check below.
  const std::string fill = a.value("--fill");
  if (fill != "00" && fill != "FF" && fill != "ff")
    return UsageError(self, "--fill must be 00 or FF");
  AppSession s(c);
  if (s.app.LoadBin(b.image) != Outcome::Done || !BlockListed(s, b.block)) return kFailed;
  // fill is "00", "FF" or "ff" at this point, so anything other than "00" means 0xFF.
  if (s.app.ClearBlock(b.block, b.scope, fill == "00" ? 0x00 : 0xFF) != Outcome::Done)
    return kFailed;
  return StatusOf(s.app.WriteImageBack(b.image));
}

// The block viewer's hex text of a block or of the whole data area, on standard output.
int HexDumpCmd(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {}, {"--whole"});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  const auto& p = a.positional();
  if (p.empty() || p.size() > 2) return UsageError(self, "expects IMAGE and an optional K");
  if (p[0].empty()) return UsageError(self, "IMAGE is empty");
  // K defaults to 0 when only IMAGE is given.
  int k = 0;
  if (p.size() == 2) {
    if (p[1].size() != 1 || p[1][0] < '0' || p[1][0] > '7')
      return UsageError(self, "K must be 0 to 7");
    k = p[1][0] - '0';
  }
  AppSession s(c, AppSession::Stores::Nothing);
  if (s.app.LoadBin(p[0]) != Outcome::Done) return kFailed;
  const bool whole = a.has("--whole");
  // With --whole the block need not be listed, since the whole data area is shown; k is still
  // passed to ShowBlock.
  if (!whole && !BlockListed(s, k)) return kFailed;
  const BlockView view = ShowBlock(s.svc, s.app.document(), s.app.form().lists, k, whole);
  const std::string text = FillHexView(view.bytes);
  // A short write or a failed flush, for example on a closed pipe, ends with status 1 instead of
  // passing silently.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return Fail(kFailed, "could not write the hex text to standard output");
  return kOk;
}

}  // namespace

std::vector<Command> DataFileCommands() {
  std::vector<Command> v;
  v.push_back({"info",
               "show the size, receiver type and block list of an image",
               "Usage: tolvarin-cli info IMAGE\n"
               "Prints the size field, the file type and the block list lines, one per line.\n",
               {}});
  v.push_back({"save-block",
               "save one block (or its data, or the whole area) to a file",
               "Usage: tolvarin-cli save-block IMAGE K [--scope data|block|area] OUT\n"
               "Writes the bytes of block K (0 to 7) to OUT:\n"
               "  data   the block's data only (default)\n"
               "  block  the whole 64 KB block\n"
               "  area   the first 512 KB of the image\n"
               "An existing OUT is replaced only with --yes.\n",
               {}});
  v.push_back({"load-block",
               "load a file into one block and save the image",
               "Usage: tolvarin-cli load-block IMAGE K [--scope data|block|area] IN\n"
               "Loads IN into block K of IMAGE and writes IMAGE back. A file longer than the\n"
               "scope is cut to its first bytes only with --yes.\n",
               {}});
  v.push_back({"clear-block",
               "fill one block with 00 or FF and save the image",
               "Usage: tolvarin-cli clear-block IMAGE K [--scope data|block|area] --fill 00|FF\n"
               "Fills the bytes of block K and writes IMAGE back. With --scope data the block's\n"
               "header length is set to 0 only with --yes.\n",
               {}});
  v.push_back({"hexdump",
               "print the block viewer's hex text of a block or of the whole data area",
               "Usage: tolvarin-cli hexdump IMAGE [K] [--whole]\n"
               "Prints block K (0 to 7, default 0) of IMAGE as the block viewer shows it: 16\n"
               "bytes a line, the offset within the block, the bytes in hex and as characters\n"
               "(ISO-8859-1; \".\" for control characters). --whole prints the first 512 KB.\n",
               {}});
  // Each run captures a copy of its own Command, made while run is still empty. That copy supplies
  // the usage and name the command prints. Each assignment touches one entry, so their order does
  // not matter.
  v[0].run = [c = v[0]](Context& ctx, const std::vector<std::string>& a) {
    return Info(c, ctx, a);
  };
  v[4].run = [c = v[4]](Context& ctx, const std::vector<std::string>& a) {
    return HexDumpCmd(c, ctx, a);
  };
  v[1].run = [c = v[1]](Context& ctx, const std::vector<std::string>& a) {
    return SaveBlockCmd(c, ctx, a);
  };
  v[2].run = [c = v[2]](Context& ctx, const std::vector<std::string>& a) {
    return LoadBlockCmd(c, ctx, a);
  };
  v[3].run = [c = v[3]](Context& ctx, const std::vector<std::string>& a) {
    return ClearBlockCmd(c, ctx, a);
  };
  return v;
}

}  // namespace tolvarin::cli
