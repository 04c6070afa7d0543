// The main window's list commands: export and import between the DataArea and text, the
// conversion buttons between the file boxes, the file-box choosers and the list tools.
#include "app/app_controller.h"
#include "app/select_file.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/list_maintenance.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

// Channels get the channel default and every other kind gets the transponder default;
// DefaultBinaryName below follows the same rule.
const char* DefaultTextName(ListKindId kind) {
  return kind == ListKindId::Channels ? settings::kDefaultTCSTxt : settings::kDefaultTPTTxt;
}

const char* DefaultBinaryName(ListKindId kind) {
  return kind == ListKindId::Channels ? settings::kDefaultTCSBin : settings::kDefaultTPTBin;
}

// Several steps make one command: a failure outweighs a refusal, which outweighs work done.
Outcome Combine(Outcome a, Outcome b) {
  // The ranks are Failed 3, Refused 2, Done 1 and Cancelled 0. Example: Combine(Cancelled, Done)
  // gives Done, and Combine(Done, Refused) gives Refused.
  auto rank = [](Outcome o) {
    switch (o) {
      case Outcome::Failed:
        return 3;
      case Outcome::Refused:
        return 2;
      case Outcome::Done:
        return 1;
      case Outcome::Cancelled:
        break;
    }
    return 0;
  };
  // With ">=", a tie keeps the first argument.
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace

// Returns a reference into form_, so assigning to the result changes the box itself, as in
// TextBox(kind) = name. Any kind other than Channels gets the transponder box.
std::string& AppController::TextBox(ListKindId kind) {
  return kind == ListKindId::Channels ? form_.tcsTxtBox : form_.tptTxtBox;
}

std::string& AppController::BinaryBox(ListKindId kind) {
  return kind == ListKindId::Channels ? form_.tcsBinBox : form_.tptBinBox;
}

// source names where the records come from: kMemoryName for the DataArea, or a binary file when
// converting. The list code's bool becomes an Outcome through OutcomeOf.
Outcome AppController::ExportInto(ListKindId kind, const std::string& source,
                                  const std::string& textFile) {
  ListContext lc = lists();
  const bool ok = kind == ListKindId::Channels ? ExportChannelList(lc, source, textFile)
                                               : ExportTransponderList(lc, source, textFile);
  return OutcomeOf(ok);
}

Outcome AppController::ImportFrom(ListKindId kind, const std::string& destination,
                                  const std::string& textFile) {
  ListContext lc = lists();
  // The counters are cleared before every import, so a channel import, or a transponder import
  // that sets nothing, leaves ReportOutOfRange silent instead of repeating an earlier count.
  lastOutOfRange_ = lastFirstOutOfRange_ = 0;
  bool ok;
  if (kind == ListKindId::Channels) {
    ok = ImportChannelList(lc, destination, textFile);
  } else {
    TransponderImportReport report;
    ok = ImportTransponderList(lc, destination, textFile, &report);
    lastOutOfRange_ = report.outOfRangeEntries;
    lastFirstOutOfRange_ = report.firstOutOfRangeEntry;
  }
  // A failure that the list code marked as declined becomes Refused, which Combine ranks below a
  // real failure.
  if (!ok && lc.declined) return Outcome::Refused;
  return OutcomeOf(ok);
}

void AppController::ReportOutOfRange() {
  // Only transponder imports set the count, and a count of zero shows no message.
  if (lastOutOfRange_ <= 0) return;
  svc_.ui.message(std::to_string(lastOutOfRange_) +
                      " transponder line(s) with a frequency outside the range a record can "
                      "hold were stored as unused records (first: entry " +
                      std::to_string(lastFirstOutOfRange_) + ").",
                  Icon::Exclamation);
}

Outcome AppController::ExportList(ListKindId kind, const std::string& textFile) {
  return ExportInto(kind, kMemoryName, textFile);
}

Outcome AppController::ImportList(ListKindId kind, const std::string& textFile) {
  const Outcome o = ImportFrom(kind, kMemoryName, textFile);
  // Rescan runs even after a failed import, so the block list matches the DataArea as it now
  // stands.
  Rescan();
  return o;
}

Outcome AppController::ExportMemoryToText() {
  Outcome all = Outcome::Cancelled;
  // Holds, for each kind, the name of the file whose export ended Done, so the editor later opens
  // only those files.
  std::string written[2];
  for (ListKindId kind : {ListKindId::Channels, ListKindId::Transponders}) {
    const std::string name = SelectFile(svc_, TextBox(kind), DefaultTextName(kind), true, false);
    // An empty name means the chooser was closed, and that kind is skipped. If both are skipped,
    // the result stays Cancelled.
    if (name.empty()) continue;
    TextBox(kind) = name;
    const Outcome o = ExportList(kind, name);
    if (o == Outcome::Done) written[static_cast<int>(kind)] = name;
    all = Combine(all, o);
  }
  // Editors open only after both exports have run, and only when AutoEdit is set and an
  // openInEditor callback is installed.
  if (form_.autoEdit && openInEditor)
    for (ListKindId kind : {ListKindId::Channels, ListKindId::Transponders})
      if (!written[static_cast<int>(kind)].empty())
        openInEditor(kind, written[static_cast<int>(kind)]);
  ShowStatus();
  return all;
}

Outcome AppController::ImportTextToMemory() {
  Outcome all = Outcome::Cancelled;
  for (ListKindId kind : {ListKindId::Channels, ListKindId::Transponders}) {
    const std::string name = SelectFile(svc_, TextBox(kind), DefaultTextName(kind), true, true);
    if (name.empty()) continue;
    TextBox(kind) = name;
    all = Combine(all, ImportFrom(kind, kMemoryName, name));
    // Reported straight after each import, because the next ImportFrom clears the counters.
    ReportOutOfRange();
  }
  // Rescanned whether or not anything was imported.
  Rescan();
  ShowStatus();
  return all;
}

Outcome AppController::ExportListChosen(ListKindId kind) {
  // Starts as Cancelled, so closing the chooser returns Cancelled but still refreshes the status.
  Outcome o = Outcome::Cancelled;
  const std::string name = SelectFile(svc_, TextBox(kind), DefaultTextName(kind), true, false);
  if (!name.empty()) {
    TextBox(kind) = name;
    o = ExportList(kind, name);
    if (o == Outcome::Done && form_.autoEdit && openInEditor) openInEditor(kind, name);
  }
  ShowStatus();
  return o;
}

Outcome AppController::ImportListChosen(ListKindId kind) {
  Outcome o = Outcome::Cancelled;
  const std::string name = SelectFile(svc_, TextBox(kind), DefaultTextName(kind), true, true);
  if (!name.empty()) {
    TextBox(kind) = name;
    o = ImportList(kind, name);
    ReportOutOfRange();
  }
  ShowStatus();
  return o;
}

// Uses the same export path as ExportList, but reads from a binary file instead of the DataArea.
// Unlike ExportList, no Rescan follows.
Outcome AppController::ConvertFile(ListKindId kind, const std::string& binaryFile,
                                   const std::string& textFile) {
  return ExportInto(kind, binaryFile, textFile);
}

// The argument order swaps here because ImportFrom takes the destination before the text file.
Outcome AppController::ConvertText(ListKindId kind, const std::string& textFile,
                                   const std::string& binaryFile) {
  return ImportFrom(kind, binaryFile, textFile);
}

Outcome AppController::ConvertBinaryToText(ListKindId kind) {
  // Uses the box contents as they stand, without a chooser.
  const Outcome o = ConvertFile(kind, BinaryBox(kind), TextBox(kind));
  ShowStatus();
  return o;
}

Outcome AppController::ConvertTextToBinary(ListKindId kind) {
  const Outcome o = ConvertText(kind, TextBox(kind), BinaryBox(kind));
  ReportOutOfRange();
  ShowStatus();
  return o;
}

void AppController::ChooseListFile(ListKindId kind, bool text) {
  // box is a reference, so a chosen name goes straight into the text or binary box. A closed
  // chooser leaves the box unchanged.
  std::string& box = text ? TextBox(kind) : BinaryBox(kind);
  const std::string name =
      SelectFile(svc_, box, text ? DefaultTextName(kind) : DefaultBinaryName(kind), text, false);
  if (!name.empty()) box = name;
  ShowStatus();
}

Outcome AppController::SwapDiseqc() {
  ListContext lc = lists();
  // The qualified name calls the free list function, not this member.
  const Outcome o = tolvarin::SwapDiseqc(lc);
  ShowStatus();
  return o;
}

Outcome AppController::CleanupTransponders() {
  ListContext lc = lists();
  int copies = 0;
  const Outcome o = tolvarin::CleanupTransponders(lc, &copies);
  // Rescans only when the cleanup counted at least one copy.
  if (copies > 0) Rescan();
  ShowStatus();
  return o;
}

}  // namespace tolvarin
