// The list editor's way into the image and into list files, and the reference order, shared by
// the editor window and the command line.
#include "app/app_controller.h"
#include "core/file_io.h"
#include "core/write_error.h"
#include "lists/channel_list.h"
#include "lists/list_common.h"
#include "lists/reference_order.h"
#include "lists/transponder_list.h"

namespace tolvarin {
namespace {

// Every type other than Channels gives "TPT". These strings are the block names that
// FirstListBlock and StoreListBlock look up.
const char* TypeName(ListType type) {
  return type == ListType::Channels ? "TCS" : "TPT";
}

// The records of a list as an import builds it: unused records up to fill, then a transponder
// list's zero bytes up to its least length.
std::string FilledList(ListType type, const std::vector<std::string>& records, int64_t fill) {
  // Example: 3 records with fill 5 gives the 3 records plus 2 blank ones. A fill at or below the
  // record count, including a negative one, adds nothing. Transponder bytes are then padded with
  // zeros up to kMinTransponderListBytes but are never shortened.
  std::string bytes = JoinRecords(records);
  for (int64_t i = static_cast<int64_t>(records.size()); i < fill; ++i) bytes += BlankRecord(type);
  if (type == ListType::Transponders &&
      static_cast<int64_t>(bytes.size()) < kMinTransponderListBytes)
    bytes.resize(static_cast<size_t>(kMinTransponderListBytes), '\0');
  return bytes;
}

}  // namespace

EditedLists AppController::ListsForEditing() const {
  EditedLists lists;
  // A negative block index means the list is absent. The has-flags keep that apart from an empty
  // list.
  const int tcs = FirstListBlock(doc_, "TCS");
  const int tpt = FirstListBlock(doc_, "TPT");
  lists.hasChannels = tcs >= 0;
  lists.hasTransponders = tpt >= 0;
  if (tcs >= 0) lists.channels = SplitRecords(ListType::Channels, ListBytesOfBlock(doc_, tcs));
  // The transponder split receives the channel records, so channels must be split first.
  if (tpt >= 0)
    lists.transponders =
        SplitRecords(ListType::Transponders, ListBytesOfBlock(doc_, tpt), &lists.channels);
  return lists;
}

Outcome AppController::StoreEditedLists(const EditedLists& before, const EditedLists& after) {
  ListContext lc = lists();
  struct Pending {
    ListType type;
    std::string bytes;
  };
  std::vector<Pending> pending;
  for (ListType type : {ListType::Channels, ListType::Transponders}) {
    const bool present = type == ListType::Channels ? after.hasChannels : after.hasTransponders;
    // Absent or unchanged lists are skipped, so an edit that changed nothing writes nothing.
    if (!present || after.of(type) == before.of(type)) continue;
    // A changed list whose block is missing refuses the whole store before any list is written.
    if (FirstListBlock(doc_, TypeName(type)) < 0) {
      ShowMissingBlock(lc, type == ListType::Channels ? msg::kTcs : msg::kTpt);
      return Outcome::Refused;
    }
    std::vector<std::string> records = after.of(type);
    MaxEntriesBox& box = type == ListType::Channels ? form_.lists.tcsMax : form_.lists.tptMax;
    // A negative limit leaves the records uncut and, in FilledList, adds no blank records.
    // Example: 120 records with a limit of 100 are cut to 100.
    const int64_t most =
        CheckMaxEntries(lc, box, static_cast<int64_t>(records.size()), std::string());
    if (most >= 0 && static_cast<int64_t>(records.size()) > most)
      records.resize(static_cast<size_t>(most));
    pending.push_back({type, FilledList(type, records, most)});
  }
  if (pending.empty()) return Outcome::Done;
  // Both lists are checked before either is stored: a list is never cut to fit here, since an
  // editor's user expects every entry of the table to arrive.
  const int64_t room = doc_.blockSize - 70;
  for (const auto& p : pending) {
    const int64_t size = static_cast<int64_t>(p.bytes.size());
    if (size <= room) continue;
    const int64_t recordSize = RecordSizeOf(p.type);
    svc_.ui.message(std::string("The ") +
                        (p.type == ListType::Channels ? "channel" : "transponder") +
                        " list no longer fits its block: " + std::to_string(size / recordSize) +
                        " entries need " + std::to_string(size) + " bytes, a block holds " +
                        std::to_string(room) + " (" + std::to_string(room / recordSize) +
                        " entries). Nothing was stored.",
                    Icon::Critical);
    return Outcome::Refused;
  }
  for (auto& p : pending) {
    // Each list passes through buffers_.buffer, which StoreListBlock stores under the type's block
    // name. Channels are stored first, so if the transponder store fails, the channel list is
    // already written and no Rescan follows.
    buffers_.buffer = std::move(p.bytes);
    if (!StoreListBlock(lc, TypeName(p.type))) return Outcome::Refused;
  }
  Rescan();
  ShowStatus();
  return Outcome::Done;
}

Outcome AppController::ApplyOrder(const std::string& reference, bool dryRun, std::string& report) {
  // before is kept so that StoreEditedLists can see which lists changed.
  const EditedLists before = ListsForEditing();
  if (!before.hasChannels) {
    ListContext lc = lists();
    ShowMissingBlock(lc, msg::kTcs);
    return Outcome::Refused;
  }
  ReferenceList ref;
  std::string error;
  if (!ReadReferenceList(reference, svc_.texts, ref, error)) {
    svc_.ui.message(error, Icon::Critical);
    return Outcome::Failed;
  }
  OrderReport r;
  const RowOrder order = ReferenceOrder(before, ref, r);
  // The report is built before any store. A dry run returns Done here and leaves the image
  // untouched.
  report = FormatOrderReport(before, ref, r);
  if (dryRun) return Outcome::Done;
  EditedLists after = before;
  Reorder(after, ListType::Channels, order);
  // Only channels are reordered, so the transponder list still equals before and is skipped.
  return StoreEditedLists(before, after);
}

bool LoadListFileForEditing(const std::string& path, EditedLists& lists, int64_t& records,
                            std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  const auto type = GuessListType(bytes);
  if (!type) {
    error = path + " is no channel or transponder list";
    return false;
  }
  lists = {};
  // The count of whole records, with any trailing partial record dropped. It is later passed as
  // the fill to StoreListFileEdits, so deleted entries come back as blank records and the file
  // keeps its record count.
  records = static_cast<int64_t>(bytes.size()) / RecordSizeOf(*type);
  if (*type == ListType::Channels) {
    lists.hasChannels = true;
    // Unlike ListsForEditing, the transponder split here receives no channel list.
    lists.channels = SplitRecords(*type, bytes);
  } else {
    lists.hasTransponders = true;
    lists.transponders = SplitRecords(*type, bytes);
  }
  return true;
}

Outcome StoreListFileEdits(const Services& svc, const std::string& path, const EditedLists& lists,
                           int64_t records) {
  // A list with neither flag set is treated as a transponder list.
  const ListType type = lists.hasChannels ? ListType::Channels : ListType::Transponders;
  const std::string bytes = FilledList(type, lists.of(type), records);
  std::string error;
  // A failed write is reported through ReportWriteError and the function returns Failed.
  if (WriteFileReplacing(path, bytes, error)) return Outcome::Done;
  ReportWriteError(svc, path, error);
  return Outcome::Failed;
}

}  // namespace tolvarin
