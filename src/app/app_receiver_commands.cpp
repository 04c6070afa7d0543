// Read Sat and Write Sat: the questions before the image goes to the receiver or is replaced
// by what the receiver holds, and taking over what a read brought back.
#include "app/app_controller.h"
#include "core/block_table.h"
#include "core/firmware_id.h"
#include "core/text_format.h"

namespace tolvarin {

Outcome AppController::BeginReadSat() {
  if (!doc_.dataChanged) return Outcome::Done;
  // A read replaces the DataArea, so the safe answer keeps the unsaved changes.
  return svc_.ui.ask(svc_.T(msg::kFileChangedNotSaved) + kCrLf + svc_.T(msg::kContinueAnyway),
                     Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes
             ? Outcome::Done
             : Outcome::Cancelled;
}

void AppController::FinishReadSat(ReadStatus status, const std::string* bytesRead) {
  // A read replaces the DataArea with what it brought back, which is nothing after an abort or
  // a failure.
  if (bytesRead) doc_.data.Assign(*bytesRead);
  form_.sizeField = std::to_string(doc_.data.size()) + " " + svc_.T(msg::kBytes);
  if (status == ReadStatus::Completed) {
    Rescan();
    EnableButtons();
    doc_.currentFileName = doc_.data.size() <= kDataAreaSize ? kDefaultDataFileName : "Flash.bin";
    doc_.dataChanged = true;
  } else if (status == ReadStatus::AbortedOrFailed) {
    doc_.currentFileName.clear();
    doc_.dataChanged = false;
    doc_.blockList.clear();
    form_.selectedBlock = -1;
  }
  ShowStatus();
  ShowReceiverFamily(doc_, knownIdLocations_);
}

Outcome AppController::CheckWriteSat() {
  if (!CheckBlockSelected("Write to Sat")) return Outcome::Refused;
  return CheckImageForReceiver();
}

Outcome AppController::CheckImageForReceiver() {
  auto ask = [&](const std::string& text) {
    return svc_.ui.ask(text + kCrLf + svc_.T(msg::kUseThisFileQuestion), Buttons::YesNo,
                       Icon::Critical, Answer::No) == Answer::Yes;
  };
  const int64_t size = doc_.data.size();
  if (size < kDataAreaSize && !ask(svc_.T(msg::kFileSmallerThan512Kb) + " " + std::to_string(size) +
                                   " " + svc_.T(msg::kBytes) + ")."))
    return Outcome::Refused;
  if (doc_.family != ReceiverFamily::Philips &&
      !ask(svc_.T(msg::kNotPhilipsDataFile) + " " + doc_.fileTypeDisplay + ")." + kCrLf +
           svc_.T(msg::kOnlyPhilipsSupported)))
    return Outcome::Refused;
  const bool tcs = FindBlock(doc_, "TCS") >= 0, tpt = FindBlock(doc_, "TPT") >= 0;
  if (!tcs || !tpt) {
    const int missing = !tcs && !tpt ? msg::kTcsAndTpt : !tcs ? msg::kTcs : msg::kTpt;
    if (!ask(svc_.T(msg::kFileMissingA) + " " + svc_.T(missing) + " " +
             ToLower(svc_.T(msg::kBlock)) + "."))
      return Outcome::Refused;
  }
  return Outcome::Done;
}

}  // namespace tolvarin
