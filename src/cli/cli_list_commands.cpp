// Channel and transponder list commands: export-tcs, export-tpt, import-tcs, import-tpt,
// swap-diseqc, cleanup-tpt, apply-order.
#include <cstdio>

#include "cli/cli.h"
#include "core/block_table.h"
#include "core/file_io.h"
#include "core/text_encoding.h"
#include "core/text_format.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/list_maintenance.h"
#include "lists/transponder_list.h"

namespace tolvarin::cli {
namespace {

// Picks which list a conversion works on. KindOf maps it to the application's ListKindId.
enum class List { Channels, Transponders };

// Options shared by the four conversions, already checked.
struct ConversionArgs {
  // Exactly one of image and list is non-empty once ParseConversion succeeds.
  std::string image;  // --from-image / --to-image
  std::string list;   // --from-list / --to-list
  std::string text;   // the text or CSV file
  // Either a number or the No Change text in the table's own spelling.
  std::string max;    // the maximum box's text
  bool cleanNames = false;
  TextEncoding encoding = TextEncoding::Auto;  // an export writes ISO-8859-1 unless told
  // The value 1 forces the swap on, 0 forces it off.
  int pioneerSwap = -1;                        // -1: the default for the source or destination
};

// Accepts the No Change text in any case. Otherwise it accepts one to seven characters, each taken
// by the maximum box's key filter and none a backspace, whose LeadingNumber does not exceed
// kMaxEntriesCeiling.
bool ValidMax(const std::string& text, const MessageTable& texts) {
  if (EqualsIgnoreCase(text, texts[msg::kNoChange])) return true;
  if (text.empty() || text.size() > 7) return false;
  for (char ch : text)
    if (!MaxEntriesBox::AcceptsKey(ch) || ch == '\b') return false;
  return LeadingNumber(text) <= kMaxEntriesCeiling;
}

int ParseConversion(const Command& self, Context& c, const Args& a, List list, bool exporting,
                    ConversionArgs& out) {
  if (!a.ok()) return UsageError(self, a.error());
  if (a.positional().size() != 1) return UsageError(self, "expects one text or CSV file");
  out.text = a.positional()[0];
  // An export reads from the image or list and an import writes into it, hence the two pairs of
  // option names.
  const char* imageOption = exporting ? "--from-image" : "--to-image";
  const char* listOption = exporting ? "--from-list" : "--to-list";
  out.image = a.value(imageOption);
  out.list = a.value(listOption);
  // Exactly one of the two options must be given; both or neither are refused.
  if (a.has(imageOption) == a.has(listOption))
    return UsageError(self, std::string("give either ") + imageOption + " or " + listOption);
  if ((a.has(imageOption) && out.image.empty()) || (a.has(listOption) && out.list.empty()))
    return UsageError(self, "the file name is empty");
  // Without --max, the No Change text is used, so every entry is kept.
  out.max = a.value("--max", c.texts[msg::kNoChange]);
  if (!ValidMax(out.max, c.texts))
    return UsageError(self, "--max must be a number from 0 to " +
                                std::to_string(kMaxEntriesCeiling) + " or \"" +
                                c.texts[msg::kNoChange] + "\"");
  // A differently cased No Change, such as "no change", is replaced by the table's exact text.
  // That exact text is what ApplyOptions hands to the box for Validate.
  if (EqualsIgnoreCase(out.max, c.texts[msg::kNoChange])) out.max = c.texts[msg::kNoChange];
  out.cleanNames = a.has("--clean-names");
  // An export must name latin1 or utf-8, while auto is allowed only for an import. Without
  // --encoding, the Auto default stays.
  if (a.has("--encoding") && (!ParseTextEncoding(a.value("--encoding"), out.encoding) ||
                              (exporting && out.encoding == TextEncoding::Auto)))
    return UsageError(self, exporting ? "--encoding must be latin1 or utf-8"
                                      : "--encoding must be latin1, utf-8 or auto");
  // Only the transponder commands accept the swap flags, as ConversionFlags shows, so channel
  // commands never reach this.
  if (list == List::Transponders) {
    if (a.has("--pioneer-swap") && a.has("--no-pioneer-swap"))
      return UsageError(self, "give --pioneer-swap or --no-pioneer-swap, not both");
    // When neither flag is given, pioneerSwap stays -1 and ApplyOptions leaves the option as the
    // image load or the caller set it.
    if (a.has("--pioneer-swap")) out.pioneerSwap = 1;
    if (a.has("--no-pioneer-swap")) out.pioneerSwap = 0;
  }
  return kOk;
}

// The flags each list kind accepts. Any other flag makes Args report an unknown option.
std::set<std::string> ConversionFlags(List list) {
  if (list == List::Channels) return {"--clean-names"};
  return {"--pioneer-swap", "--no-pioneer-swap"};
}

// The main window's options as the command line set them. Called after an image was loaded,
// since the block scan puts the list counts into the maximum boxes and sets the swap option.
void ApplyOptions(AppSession& s, const ConversionArgs& o, List list) {
  ListOptions& options = s.app.form().lists;
  // Only the maximum box of the list being converted is set; the other keeps what the load put
  // there.
  MaxEntriesBox& box = list == List::Channels ? options.tcsMax : options.tptMax;
  box.text = o.max;
  box.Validate(s.svc.T(msg::kNoChange));
  options.cleanNames = o.cleanNames;
  // Scripts rely on the exported bytes: only --encoding makes an export UTF-8, whatever the
  // window's setting says.
  options.exportUtf8 = o.encoding == TextEncoding::Utf8;
  // The asked encoding goes to imports as given, Auto included, while exports were reduced to a
  // yes or no for UTF-8 above.
  options.importEncoding = o.encoding;
  if (o.pioneerSwap >= 0) options.pioneerSwap = o.pioneerSwap == 1;
}

ListKindId KindOf(List list) {
  return list == List::Channels ? ListKindId::Channels : ListKindId::Transponders;
}

int Export(const Command& self, Context& c, const std::vector<std::string>& argv, List list) {
  Args a(argv, {"--from-image", "--from-list", "--max", "--encoding"}, ConversionFlags(list));
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  ConversionArgs o;
  if (int st = ParseConversion(self, c, a, list, true, o)) return st;
  // "-" becomes the name the export treats as standard output.
  if (o.text == "-") o.text = kStandardOutputName;
  AppSession s(c);
  if (!o.image.empty()) {
    if (s.app.LoadBin(o.image) != Outcome::Done) return kFailed;
    // Options are applied only after LoadBin, so the values the block scan put into the boxes and
    // the swap option are overwritten by the command line's.
    ApplyOptions(s, o, list);
    return StatusOf(s.app.ExportList(KindOf(list), o.text));
  }
  // A binary list file has no image to take the swap default from, so it starts off;
  // --pioneer-swap can still turn it on in ApplyOptions.
  s.app.form().lists.pioneerSwap = false;
  ApplyOptions(s, o, list);
  // Without an image, ConvertFile writes the binary list as text, with the options just applied.
  return StatusOf(s.app.ConvertFile(KindOf(list), o.list, o.text));
}

int Import(const Command& self, Context& c, const std::vector<std::string>& argv, List list) {
  Args a(argv, {"--to-image", "--to-list", "--max", "--encoding"}, ConversionFlags(list));
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  ConversionArgs o;
  if (int st = ParseConversion(self, c, a, list, false, o)) return st;
  AppSession s(c);
  Outcome outcome;
  if (!o.image.empty()) {
    if (s.app.LoadBin(o.image) != Outcome::Done) return kFailed;
    ApplyOptions(s, o, list);
    outcome = s.app.ImportList(KindOf(list), o.text);
  } else {
    // As for exports, a list file starts with the swap off unless --pioneer-swap is given.
    s.app.form().lists.pioneerSwap = false;
    ApplyOptions(s, o, list);
    outcome = s.app.ConvertText(KindOf(list), o.text, o.list);
  }
  // The count is reported even when the import failed. It goes to stderr, so a text on standard
  // output stays unmixed.
  if (s.app.lastOutOfRangeEntries() > 0)
    std::fprintf(stderr,
                 "tolvarin-cli: %lld transponder line(s) with a frequency outside the range a "
                 "record can hold were stored as unused records (first: entry %lld)\n",
                 static_cast<long long>(s.app.lastOutOfRangeEntries()),
                 static_cast<long long>(s.app.lastFirstOutOfRangeEntry()));
  if (outcome != Outcome::Done) return kFailed;
  // With --to-list there is no image to write back, so a finished conversion ends here.
  if (o.image.empty()) return kOk;
  return StatusOf(s.app.WriteImageBack(o.image));
}

// Runs a no-argument AppController tool on one image. The image is written back only when the tool
// marked the document changed. swap-diseqc and cleanup-tpt both use it.
int ImageTool(const Command& self, Context& c, const std::vector<std::string>& argv,
              Outcome (AppController::*tool)()) {
  Args a(argv, {}, {});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  if (a.positional().size() != 1) return UsageError(self, "expects one IMAGE");
  const std::string image = a.positional()[0];
  AppSession s(c);
  if (s.app.LoadBin(image) != Outcome::Done) return kFailed;
  if ((s.app.*tool)() != Outcome::Done) return kFailed;
  // A tool that changed nothing leaves the file untouched and still succeeds.
  if (!s.app.document().dataChanged) return kOk;  // nothing to save
  return StatusOf(s.app.WriteImageBack(image));
}

int ApplyOrder(const Command& self, Context& c, const std::vector<std::string>& argv) {
  Args a(argv, {}, {"--dry-run"});
  if (a.help()) return std::printf("%s", self.usage.c_str()), kOk;
  if (!a.ok()) return UsageError(self, a.error());
  if (a.positional().size() != 2) return UsageError(self, "expects IMAGE and REFERENCE");
  const std::string image = a.positional()[0];
  AppSession s(c);
  if (s.app.LoadBin(image) != Outcome::Done) return kFailed;
  std::string report;
  const bool dryRun = a.has("--dry-run");
  // The reference may be another image, a binary channel list, or an exported text. The report is
  // filled whether or not the order is applied.
  const Outcome o = s.app.ApplyOrder(a.positional()[1], dryRun, report);
  // The report is printed before the outcome is checked, so a failed run still shows what matched.
  std::fputs(report.c_str(), stdout);
  if (o != Outcome::Done) return kFailed;
  // A dry run never writes, even when the document reports changed data.
  if (dryRun || !s.app.document().dataChanged) return kOk;  // nothing to save
  return StatusOf(s.app.WriteImageBack(image));
}

// The help blocks below are shared by the usage builders, so the four conversion commands describe
// their options alike.
const char* kMaxHelp =
    "  --max N|\"No Change\"  the maximum entry count (default \"No Change\": every entry,\n"
    "                       no filling); a list with more entries is cut only with --yes\n";

const char* kCleanHelp =
    "  --clean-names        remove unprintable characters from the channel names\n";

const char* kSwapHelp =
    "  --pioneer-swap, --no-pioneer-swap\n"
    "                       invert bit 1 of the symbol-rate byte (Pioneer/Servi8); default:\n"
    "                       on for a Pioneer image or a Philips image with the signature,\n"
    "                       off for a binary list file\n";

// Builds an export usage. The last option block depends on the kind: the swap flags for
// transponders, --clean-names for channels.
std::string ExportUsage(const char* name, const char* what, bool tpt) {
  return std::string("Usage: tolvarin-cli ") + name +
         " (--from-image IMAGE | --from-list FILE) [options] OUT\n"
         "Writes the " +
         what +
         " of IMAGE (its first block of that kind) or of a binary list\n"
         "file FILE as text to OUT; OUT ending in \".csv\" (any case) gets the CSV layout.\n"
         "OUT \"-\" is standard output. An existing OUT is replaced only with --yes, and only\n"
         "once the new text is complete; a pipe or a device (/dev/stdout) is written as it is.\n"
         "Options:\n" +
         kMaxHelp +
         "  --encoding latin1|utf-8\n"
         "                       latin1 (default): the receiver's bytes as they are\n"
         "                       (ISO-8859-1); utf-8: for editors and spreadsheets\n" +
         (tpt ? kSwapHelp : kCleanHelp);
}

// Builds an import usage in the same way as ExportUsage, but with auto among the encodings and the
// --to- options.
std::string ImportUsage(const char* name, const char* what, bool tpt) {
  return std::string("Usage: tolvarin-cli ") + name +
         " (--to-image IMAGE | --to-list FILE) [options] IN\n"
         "Reads the " +
         what +
         " from the text or CSV file IN (the separator is taken from its\n"
         "first line) and writes it into every block of that kind in IMAGE (header lengths\n"
         "updated, IMAGE saved back) or as a binary list file FILE (replaced only with --yes).\n"
         "A UTF-8 text is converted to the receiver's characters (ISO-8859-1); characters\n"
         "it cannot store are replaced by their closest plain form only with --yes.\n"
         "Options:\n" +
         kMaxHelp +
         "  --encoding latin1|utf-8|auto\n"
         "                       how IN is read (default auto: UTF-8 when it starts with a\n"
         "                       byte-order mark or all its non-ASCII bytes are UTF-8)\n" +
         (tpt ? kSwapHelp : kCleanHelp);
}

}  // namespace

std::vector<Command> ListCommands() {
  std::vector<Command> v;
  v.push_back({"export-tcs",
               "write the channel list of an image or a TCS file as text or CSV",
               ExportUsage("export-tcs", "channel list (TCS)", false),
               {}});
  v.push_back({"export-tpt",
               "write the transponder list of an image or a TPT file as text or CSV",
               ExportUsage("export-tpt", "transponder list (TPT)", true),
               {}});
  v.push_back({"import-tcs",
               "read a channel list text or CSV into an image or a TCS file",
               ImportUsage("import-tcs", "channel list (TCS)", false),
               {}});
  v.push_back({"import-tpt",
               "read a transponder list text or CSV into an image or a TPT file",
               ImportUsage("import-tpt", "transponder list (TPT)", true),
               {}});
  v.push_back({"swap-diseqc",
               "swap DiSEqC A/B of every used transponder and save the image",
               "Usage: tolvarin-cli swap-diseqc IMAGE\n"
               "Flips DiSEqC port A/B of every used transponder in every TPT block (for monoblock\n"
               "LNBs) and writes IMAGE back.\n",
               {}});
  v.push_back(
      {"cleanup-tpt",
       "remove unused transponders, renumber channels, save the image",
       "Usage: tolvarin-cli cleanup-tpt IMAGE\n"
       "Removes from the first TPT block every transponder no channel refers to, renumbers\n"
       "the channels and writes IMAGE back when something changed. The cleaned list is\n"
       "copied to further TPT blocks only with --yes.\n",
       {}});
  v.push_back(
      {"apply-order",
       "put the channel list of an image into the order of a reference list",
       "Usage: tolvarin-cli apply-order IMAGE REFERENCE [--dry-run]\n"
       "Reorders the channel list of IMAGE (its first TCS block, written into every TCS\n"
       "block) to the order of REFERENCE: another image, a binary channel list, or an\n"
       "exported text or CSV channel list. A channel matches by service ID and transponder\n"
       "frequency, else by name; channels not in the reference follow in their old order.\n"
       "Prints what matched and what did not, then writes IMAGE back.\n"
       "Options:\n"
       "  --dry-run            print the report only; IMAGE is left as it is\n",
       {}});
  // Entries 0 to 3 share Export and Import, differing only in the list kind. Entries 4 and 5 pass
  // the AppController member that ImageTool runs.
  v[0].run = [c = v[0]](Context& x, const std::vector<std::string>& a) {
    return Export(c, x, a, List::Channels);
  };
  v[1].run = [c = v[1]](Context& x, const std::vector<std::string>& a) {
    return Export(c, x, a, List::Transponders);
  };
  v[2].run = [c = v[2]](Context& x, const std::vector<std::string>& a) {
    return Import(c, x, a, List::Channels);
  };
  v[3].run = [c = v[3]](Context& x, const std::vector<std::string>& a) {
    return Import(c, x, a, List::Transponders);
  };
  v[4].run = [c = v[4]](Context& x, const std::vector<std::string>& a) {
    return ImageTool(c, x, a, &AppController::SwapDiseqc);
  };
  v[5].run = [c = v[5]](Context& x, const std::vector<std::string>& a) {
    return ImageTool(c, x, a, &AppController::CleanupTransponders);
  };
  v[6].run = [c = v[6]](Context& x, const std::vector<std::string>& a) {
    return ApplyOrder(c, x, a);
  };
  return v;
}

}  // namespace tolvarin::cli
