// The program shell without a window: the main window's commands over the loaded image, shared
// by the desktop window and the command line. Interactive forms ask for files through the user
// interface; path-taking forms serve the command line. Every command says what became of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/main_form_state.h"
#include "core/data_files.h"
#include "core/document.h"
#include "core/outcome.h"
#include "core/services.h"
#include "lists/list_context.h"
#include "lists/list_editing.h"

namespace tolvarin {

enum class ListKindId { Channels, Transponders };

// How a receiver operation ended, as the Read Sat command reads it afterwards.
enum class ReadStatus { NotRun = 0, Completed = 1, AbortedOrFailed = 2 };

// The window position (in twips) and state at exit.
struct WindowPlacement {
  int left = 0, top = 0;
  bool minimised = false;
};

class AppController {
 public:
  explicit AppController(const Services& svc);

  const Services& services() const { return svc_; }
  Document& document() { return doc_; }
  const Document& document() const { return doc_; }
  MainFormState& form() { return form_; }
  const MainFormState& form() const { return form_; }
  ListBuffers& buffers() { return buffers_; }
  std::string& knownIdLocations() { return knownIdLocations_; }
  // The list conversions' view of this program's state.
  ListContext lists() { return {svc_, doc_, form_.lists, buffers_}; }

  // Images loaded from now on are mapped, not copied: for a run that only reads them and ends
  // soon (see MappedFile).
  void MapImagesForReading() { imageReading_ = FileReading::Mapped; }

  // ---- Start-up and exit ----------------------------------------------------------------
  // The stored settings the main window starts with, in their order (layout and position,
  // file boxes, "Cleanup Names", AutoEdit, KnownIDLocations), then an empty file, the maximum
  // boxes and the status line.
  void StartUp();
  // The question before the window closes; false keeps the program open.
  bool MayClose();
  // The settings stored at exit, in their order; each only when it changed.
  void StoreSettings(const WindowPlacement& placement);
  // KnownIDLocations, when this run changed it, merged with what other runs stored meanwhile.
  void StoreKnownIdLocations();

  // ---- Block list -----------------------------------------------------------------------
  // ScanBlocks, then what the window derives from it: the maximum boxes, the Pioneer swap
  // option and the selected line (kept where it still exists).
  void Rescan();
  // Enables the commands that need a data area and selects the first block.
  void EnableButtons();
  // The precondition of every block command; false after its message.
  bool CheckBlockSelected(const std::string& action);
  // The status line and the file fields: the action and a detail.
  void ShowStatus(const std::string& action = {}, const std::string& detail = {});

  // ---- File and block commands ----------------------------------------------------------
  Outcome LoadBin();  // "&Load Bin"
  Outcome LoadBin(const std::string& path);
  // A file dropped on the window: the unsaved-changes question, then LoadBin(path).
  Outcome OpenDroppedFile(const std::string& path);
  Outcome SaveBin();  // "&Save Bin"
  Outcome SaveBin(const std::string& path);
  // Writes the DataArea back over path without asking: the command line's last step after it
  // changed an image the user named.
  Outcome WriteImageBack(const std::string& path);
  Outcome ReadBlock();   // "&Read Block" with the chosen scope
  Outcome SaveBlock();   // "Save &Block"
  Outcome ClearBlock();  // "&Clear Block", with the fill dialog
  Outcome LoadBlock(int k, BlockScope scope, const std::string& path);
  Outcome SaveBlock(int k, BlockScope scope, const std::string& path);
  Outcome ClearBlock(int k, BlockScope scope, uint8_t fill);
  // The block-list menu's load and save entries: a scope of their own, a chooser.
  Outcome LoadBlockChosen(BlockScope scope);
  Outcome SaveBlockChosen(BlockScope scope);

  // ---- Lists ----------------------------------------------------------------------------
  Outcome ExportMemoryToText();  // "Export Memory to Text": both lists
  Outcome ImportTextToMemory();  // "Import Text to Memory": both lists, then a rescan
  // One list, chosen through its text box (the block-list menu's entries).
  Outcome ExportListChosen(ListKindId kind);
  Outcome ImportListChosen(ListKindId kind);
  // One list between the DataArea and a text file; an import rescans.
  Outcome ExportList(ListKindId kind, const std::string& textFile);
  Outcome ImportList(ListKindId kind, const std::string& textFile);
  // The conversion buttons between the binary and text file boxes, and their path forms.
  Outcome ConvertBinaryToText(ListKindId kind);
  Outcome ConvertTextToBinary(ListKindId kind);
  Outcome ConvertFile(ListKindId kind, const std::string& binaryFile, const std::string& textFile);
  Outcome ConvertText(ListKindId kind, const std::string& textFile, const std::string& binaryFile);
  // The file-box choosers ("TCS Bin" ...): a chosen name goes into the box.
  void ChooseListFile(ListKindId kind, bool text);
  Outcome SwapDiseqc();           // "Swap &DiSEqC (Monoblock)"
  Outcome CleanupTransponders();  // "Cleanup &Transponders", then a rescan
  // The import's report of transponder lines that could not be stored as they were.
  int64_t lastOutOfRangeEntries() const { return lastOutOfRange_; }
  int64_t lastFirstOutOfRangeEntry() const { return lastFirstOutOfRange_; }

  // ---- List editor ----------------------------------------------------------------------
  // The first TCS and TPT blocks' lists as the editor holds them, without the unused records
  // at their ends.
  EditedLists ListsForEditing() const;
  // Stores each list that differs from before into every block of its kind as an import does:
  // filled up to the maximum box, header lengths, DataChanged, then a rescan. Refused, with
  // nothing changed, when a list no longer fits its block.
  Outcome StoreEditedLists(const EditedLists& before, const EditedLists& after);
  // Puts the channel list into the order of a reference file and stores it (not with dryRun);
  // report receives what matched and what did not.
  Outcome ApplyOrder(const std::string& reference, bool dryRun, std::string& report);

  // ---- Read Sat and Write Sat -----------------------------------------------------------
  // The question before a read may replace changed data; Cancelled on No.
  Outcome BeginReadSat();
  // After the Receiver I/O window closed. bytesRead: what the last memory read handed back
  // (empty after an abort or a failure), null when no read ran.
  void FinishReadSat(ReadStatus status, const std::string* bytesRead);
  // The checks before the image goes to the receiver: a selected block, then the questions on
  // a short image, another family, a missing TCS or TPT block. Refused when one is answered No.
  Outcome CheckWriteSat();
  // The image questions alone (the command line names no block).
  Outcome CheckImageForReceiver();

  // Hook for AutoEdit after an export: opens a written text file in the editor.
  std::function<void(ListKindId, const std::string&)> openInEditor;

 private:
  std::string& TextBox(ListKindId kind);
  std::string& BinaryBox(ListKindId kind);
  Outcome ExportInto(ListKindId kind, const std::string& source, const std::string& textFile);
  Outcome ImportFrom(ListKindId kind, const std::string& destination, const std::string& textFile);
  std::string ProposedBlockName(int k, BlockScope scope) const;
  void NoteListBox(int k, BlockScope scope, const std::string& path);
  bool AskReplaceChanged();
  // Tells the window's user about transponder lines the last import stored as unused.
  void ReportOutOfRange();

  const Services& svc_;
  Document doc_;
  FileReading imageReading_ = FileReading::Copied;
  MainFormState form_;
  ListBuffers buffers_;
  std::string knownIdLocations_ = settings::kDefaultKnownIDLocations;
  std::string knownIdLocationsAtStart_ = settings::kDefaultKnownIDLocations;
  int64_t lastOutOfRange_ = 0, lastFirstOutOfRange_ = 0;
};

// A binary channel or transponder list file opened in the list editor: its records without
// the unused ones at the end, and how many records the file held. False with the reason when it
// cannot be read or is no list.
bool LoadListFileForEditing(const std::string& path, EditedLists& lists, int64_t& records,
                            std::string& error);
// Writes an edited list file back, filled with unused records up to the count it held (a
// transponder list at least to the import's least length); the old file stays until the new one
// is complete.
Outcome StoreListFileEdits(const Services& svc, const std::string& path, const EditedLists& lists,
                           int64_t records);

}  // namespace tolvarin
