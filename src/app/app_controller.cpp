// Start-up and exit, the block list and the file and block commands of the main window.
#include "app/app_controller.h"

#include "app/select_file.h"
#include "core/block_table.h"
#include "core/file_io.h"
#include "core/firmware_id.h"
#include "core/setting_keys.h"
#include "core/text_format.h"
#include "core/write_error.h"

namespace tolvarin {
namespace {

// A stored window coordinate: a number, possibly negative and with a decimal part (it was
// written as a single-precision number); anything else is not used.
std::optional<int> StoredCoordinate(const std::string& text) {
  // The input is an optional '-', digits, and an optional '.' with digits. Only the first fraction
  // digit rounds, away from zero: "-123.6" gives whole "123", becomes 124 and returns -124, while
  // "12.4" gives 12. The input "1e5", "-", ".5", "1.2.3" and "1.-2" are all refused by the checks
  // below.
  if (text.empty()) return std::nullopt;
  size_t i = text[0] == '-' ? 1 : 0;
  const size_t point = text.find('.');
  const std::string whole =
      text.substr(i, point == std::string::npos ? std::string::npos : point - i);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  auto digits = [](const std::string& s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Allowing at most nine whole digits keeps LeadingNumber within int64_t. The 20000000 limit then
  // keeps the result, negated or not, inside int.
  if (whole.empty() || !digits(whole) || !digits(fraction) || whole.size() > 9) return std::nullopt;
  int64_t v = LeadingNumber(whole);
  if (!fraction.empty() && fraction[0] >= '5') ++v;
  if (v > 20000000) return std::nullopt;
  return static_cast<int>(i ? -v : v);
}

}  // namespace

// The maximum boxes are filled here so that they hold entries even before StartUp runs.
AppController::AppController(const Services& svc) : svc_(svc) {
  form_.lists.FillMaxBoxes(svc_.texts);
}

// A notice left in the store is shown before anything else is read. A position that does not parse
// stays nullopt, so the window keeps its own placement.
void AppController::StartUp() {
  SettingsStore& s = svc_.settings;
  const std::string notice = s.TakeNotice();
  if (!notice.empty()) svc_.ui.message(notice, Icon::Exclamation);
  form_.left = StoredCoordinate(s.get(settings::kMainLeft));
  form_.top = StoredCoordinate(s.get(settings::kMainTop));
  form_.expanded = s.get(settings::kAdvOptions) == "1";
  // An empty stored value leaves the form's default in the box rather than blanking it.
  auto box = [&](const char* key, std::string& field) {
    const std::string v = s.get(key);
    if (!v.empty()) field = v;
  };
  box(settings::kTCSBin, form_.tcsBinBox);
  box(settings::kTCSTxt, form_.tcsTxtBox);
  box(settings::kTPTBin, form_.tptBinBox);
  box(settings::kTPTTxt, form_.tptTxtBox);
  const std::string clean = s.get(settings::kCleanNames);
  // Only the exact values "0" and "1" change the option; any other stored text keeps the default.
  if (clean == "0") form_.lists.cleanNames = false;
  if (clean == "1") form_.lists.cleanNames = true;
  form_.autoEdit = s.get(settings::kAutoEdit) == "1";
  form_.lists.exportUtf8 = s.get(settings::kExportUtf8) == "1";
  ReadButtonConfigs(s, form_.buttons);
  knownIdLocations_ = s.get(settings::kKnownIDLocations);
  if (knownIdLocations_.empty()) knownIdLocations_ = settings::kDefaultKnownIDLocations;
  // This snapshot is the baseline StoreKnownIdLocations compares with and merges against.
  knownIdLocationsAtStart_ = knownIdLocations_;
  doc_.currentFileName.clear();
  doc_.dataChanged = false;
  form_.lists.FillMaxBoxes(svc_.texts);
  ShowStatus();
}

bool AppController::MayClose() {
  if (!doc_.dataChanged) return true;
  return svc_.ui.ask(svc_.T(msg::kFileChangedNotSaved) + kCrLf + svc_.T(msg::kExitAnyway),
                     Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes;
}

void AppController::StoreSettings(const WindowPlacement& placement) {
  SettingsStore& s = svc_.settings;
  // A minimised window's position is not written, so the last stored position stays.
  if (!placement.minimised) {
    s.set(settings::kMainLeft, std::to_string(placement.left));
    s.set(settings::kMainTop, std::to_string(placement.top));
  }
  s.set(settings::kAdvOptions, form_.expanded ? "1" : "0");
  s.set(settings::kTCSBin, form_.tcsBinBox);
  s.set(settings::kTCSTxt, form_.tcsTxtBox);
  s.set(settings::kTPTBin, form_.tptBinBox);
  s.set(settings::kTPTTxt, form_.tptTxtBox);
  s.set(settings::kCleanNames, form_.lists.cleanNames ? "1" : "0");
  s.set(settings::kAutoEdit, form_.autoEdit ? "1" : "0");
  // With no file open, the previous run's file stays stored, and LoadBin proposes it next time.
  if (!doc_.currentFileName.empty()) s.set(settings::kBinFile, doc_.currentFileName);
  WriteButtonConfigs(s, form_.buttons);
  StoreKnownIdLocations();
}

void AppController::StoreKnownIdLocations() {
  // Nothing is written when this run made no change, so a value stored meanwhile by another run
  // survives.
  if (knownIdLocations_ == knownIdLocationsAtStart_) return;
  // A three-way merge inside the store's update: this run's starting value, its current value, and
  // what is stored now (the defaults when empty). Moving the baseline afterwards keeps a second
  // call from merging the same change twice.
  svc_.settings.update(settings::kKnownIDLocations, [this](const std::string& stored) {
    return MergeKnownLocations(knownIdLocationsAtStart_, knownIdLocations_,
                               stored.empty() ? settings::kDefaultKnownIDLocations : stored);
  });
  knownIdLocationsAtStart_ = knownIdLocations_;
}

void AppController::Rescan() {
  ScanBlocks(doc_, svc_.texts, knownIdLocations_);
  form_.lists.FollowScan(doc_, svc_.texts);
  // A selection past the new end becomes -1, so CheckBlockSelected asks for a choice instead of
  // indexing a block that is gone.
  if (form_.selectedBlock >= static_cast<int>(doc_.blockList.size())) form_.selectedBlock = -1;
}

void AppController::EnableButtons() {
  form_.fileCommandsEnabled = true;
  if (!doc_.blockList.empty()) form_.selectedBlock = 0;
}

bool AppController::CheckBlockSelected(const std::string& action) {
  if (doc_.blockList.empty()) {
    // The message separates "no file open" from "a file without usable blocks" by whether a file
    // name is set.
    svc_.ui.message(svc_.T(doc_.currentFileName.empty() ? msg::kNoFileOpen : msg::kNoUsableBlocks),
                    Icon::Critical);
    return false;
  }
  if (form_.selectedBlock < 0) {
    svc_.ui.message(svc_.T(msg::kPleaseSelectBlockTo) + " " + action, Icon::Critical);
    return false;
  }
  return true;
}

void AppController::ShowStatus(const std::string& action, const std::string& detail) {
  svc_.ShowStatus(action, detail);
}

bool AppController::AskReplaceChanged() {
  if (!doc_.dataChanged) return true;
  // The default here is Yes, unlike MayClose, whose default of No keeps the program open.
  return svc_.ui.ask(svc_.T(msg::kFileChangedNotSaved) + kCrLf + svc_.T(msg::kContinueAnyway),
                     Buttons::YesNo, Icon::Question, Answer::Yes) == Answer::Yes;
}

Outcome AppController::LoadBin() {
  if (!AskReplaceChanged()) return Outcome::Cancelled;
  // With no data file yet in this run, the chooser starts at the file of the last run.
  std::string proposed = doc_.currentFileName;
  if (proposed.empty()) proposed = svc_.settings.get(settings::kBinFile);
  if (proposed.empty()) proposed = kDefaultDataFileName;
  const std::string path = ChooseDataFile(svc_, FileDialog::Open, proposed, kDefaultDataFileName,
                                          DataFileFilters(svc_.texts));
  const Outcome o = path.empty() ? Outcome::Cancelled : LoadBin(path);
  ShowStatus();
  return o;
}

// On failure the form is left untouched. On success the size field is set, the type display is
// reset, and the rescan runs before EnableButtons so that block 0 exists when selected.
Outcome AppController::LoadBin(const std::string& path) {
  const Outcome o = LoadDataFile(doc_, svc_, path, imageReading_);
  if (o != Outcome::Done) return o;
  form_.sizeField = std::to_string(doc_.data.size()) + " " + svc_.T(msg::kBytes);
  doc_.fileTypeDisplay.clear();
  Rescan();
  EnableButtons();
  return o;
}

Outcome AppController::OpenDroppedFile(const std::string& path) {
  const Outcome o = AskReplaceChanged() ? LoadBin(path) : Outcome::Cancelled;
  ShowStatus();
  return o;
}

Outcome AppController::SaveBin() {
  const std::string path = ChooseDataFile(svc_, FileDialog::Save, doc_.currentFileName,
                                          kDefaultDataFileName, DataFileFilters(svc_.texts));
  const Outcome o = path.empty() ? Outcome::Cancelled : SaveBin(path);
  ShowStatus();
  return o;
}

Outcome AppController::SaveBin(const std::string& path) {
  return SaveDataFile(doc_, svc_, path);
}

Outcome AppController::WriteImageBack(const std::string& path) {
  std::string error;
  // DataChanged is cleared only after a complete write. A failed write is reported and the image
  // stays marked as changed.
  if (!WriteFileReplacing(path, doc_.data.bytes(), error)) {
    ReportWriteError(svc_, path, error);
    return Outcome::Failed;
  }
  doc_.dataChanged = false;
  return Outcome::Done;
}

std::string AppController::ProposedBlockName(int k, BlockScope scope) const {
  if (scope == BlockScope::WholeArea) return kDefaultDataFileName;
  const std::string& name = doc_.blocks[k].name;
  // The proposal matches "TCS" and "TPT" without regard to case. NoteListBox, below, compares the
  // exact upper-case names.
  const std::string upper = ToUpper(name);
  if (upper == "TCS" && !form_.tcsBinBox.empty()) return form_.tcsBinBox;
  if (upper == "TPT" && !form_.tptBinBox.empty()) return form_.tptBinBox;
  return name;
}

// A list block's data saved or loaded by name becomes the list's binary file.
void AppController::NoteListBox(int k, BlockScope scope, const std::string& path) {
  // Only the DataOnly scope holds just the list, so only then does the chosen file become the
  // list's binary file.
  if (scope != BlockScope::DataOnly) return;
  if (doc_.blocks[k].name == "TCS") form_.tcsBinBox = path;
  if (doc_.blocks[k].name == "TPT") form_.tptBinBox = path;
}

Outcome AppController::LoadBlockChosen(BlockScope scope) {
  const int k = form_.selectedBlock;
  // A missing block is refused before any chooser opens. The box is noted before loading, so it
  // takes the path even if the load then fails.
  if (!BlockPresent(doc_, k, scope)) return Outcome::Refused;
  const std::string path = ChooseDataFile(svc_, FileDialog::Open, ProposedBlockName(k, scope), "",
                                          BlockFileFilters(svc_.texts));
  if (path.empty()) return Outcome::Cancelled;
  NoteListBox(k, scope, path);
  return LoadBlock(k, scope, path);
}

Outcome AppController::SaveBlockChosen(BlockScope scope) {
  const int k = form_.selectedBlock;
  if (!BlockPresent(doc_, k, scope)) return Outcome::Refused;
  const std::string path = ChooseDataFile(svc_, FileDialog::Save, ProposedBlockName(k, scope), "",
                                          BlockFileFilters(svc_.texts));
  if (path.empty()) return Outcome::Cancelled;
  NoteListBox(k, scope, path);
  return SaveBlock(k, scope, path);
}

Outcome AppController::ReadBlock() {
  Outcome o = Outcome::Refused;
  if (CheckBlockSelected(svc_.T(msg::kUpdateAction))) o = LoadBlockChosen(form_.scope);
  ShowStatus();
  return o;
}

Outcome AppController::SaveBlock() {
  Outcome o = Outcome::Refused;
  if (CheckBlockSelected(svc_.T(msg::kSaveAction))) o = SaveBlockChosen(form_.scope);
  ShowStatus();
  return o;
}

Outcome AppController::ClearBlock() {
  Outcome o = Outcome::Refused;
  if (CheckBlockSelected(svc_.T(msg::kClearAction))) {
    const int k = form_.selectedBlock;
    const BlockEntry& e = doc_.blocks[k];
    std::string question;
    switch (form_.scope) {
      case BlockScope::DataOnly:
        question = svc_.T(msg::kClearDataOfBlock) + " " + SignedNumber(k) + " (" + e.name + " , " +
                   std::to_string(e.length) + " " + svc_.T(msg::kBytes) + ")";
        break;
      case BlockScope::FullBlock:
        question =
            svc_.T(msg::kClearBlock) + " " + SignedNumber(k) + " " + svc_.T(msg::kSixtyFourKbytes);
        break;
      case BlockScope::WholeArea:
        question = svc_.T(msg::kClearWholeDataArea);
        break;
    }
    // Clearing the data of an empty block only shows a message, and the outcome stays Refused.
    if (form_.scope == BlockScope::DataOnly && e.length == 0) {
      svc_.ui.message(svc_.T(msg::kEmptyBlockNothingToDo), Icon::Critical);
    } else {
      // Choice 1 fills with 0x00 and choice 2 with 0xFF; any other answer cancels.
      switch (MyDialog(svc_, question)) {
        case 1:
          o = ClearBlock(k, form_.scope, 0x00);
          break;
        case 2:
          o = ClearBlock(k, form_.scope, 0xFF);
          break;
        default:
          o = Outcome::Cancelled;
      }
    }
  }
  ShowStatus();
  return o;
}

Outcome AppController::LoadBlock(int k, BlockScope scope, const std::string& path) {
  const Outcome o = tolvarin::LoadBlock(doc_, svc_, k, scope, path);
  // The rescan runs only after a successful load; a failed load leaves the block list and
  // selection as they were.
  if (o == Outcome::Done) Rescan();
  return o;
}

Outcome AppController::SaveBlock(int k, BlockScope scope, const std::string& path) {
  return tolvarin::SaveBlock(doc_, svc_, k, scope, path);
}

Outcome AppController::ClearBlock(int k, BlockScope scope, uint8_t fill) {
  const Outcome o = tolvarin::ClearBlock(doc_, svc_, k, scope, fill);
  // Clearing can change what the scan finds, so a successful clear rescans too.
  if (o == Outcome::Done) Rescan();
  return o;
}

}  // namespace tolvarin
