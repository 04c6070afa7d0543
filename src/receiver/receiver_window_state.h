// What the Receiver I/O window shows and lets the user choose, without a widget: the lamps and
// buttons, the option boxes of each mode, the segment bar, the port choices, the log and the
// progress. The window only draws this state and forwards clicks to it.
//
// Threading: the state belongs to the user-interface thread. It hears the engine as a
// ReceiverObserver; when the engine runs on a worker thread, the window forwards the engine's
// observer calls here as queued signals. The state prepares each operation as a job (see
// receiver_job.h); RunJob carries it out, inline through Run or on the window's worker, and
// JobEnded takes in what it left.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/services.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_job.h"
#include "receiver/segments.h"

namespace tolvarin::receiver {

class ReceiverWindowState : public ReceiverObserver {
 public:
  ReceiverWindowState(const Services& services, ReceiverEngine& engine);

  // Where this state reports its changes (the window, or the command line's console).
  void setObserver(ReceiverObserver* view) { view_ = view; }

  // ---- Opening and closing --------------------------------------------------------------
  // Sets up a fresh opening in read or write mode over the loaded image: options, segment
  // bar, stored port choices, lamps. The link and the EEPROM buffer stay as they were.
  void Open(bool writeMode, const Document& image);
  // The closing question while the port is open or connected; false keeps the window open.
  // Stores the port choices. Neither closes the port nor leaves service mode.
  bool Close();
  // The stored ComPort, ComSpeed, Com4Port, ComDevice and PortDevice settings; user-interface
  // thread only.
  void LoadSettings();
  void StoreSettings();

  // ---- Options --------------------------------------------------------------------------
  bool writeMode() const { return writeMode_; }
  // The option boxes of each mode. Read: "&Full Firmware (2Mb)", "&Smart I/O" and "Verify
  // reads" (remembered in the settings, also for the EEPROM read). Write: "Verify Writes",
  // "Ignore empty space", the full-firmware box of a 2 MB image, and "Read first (backup,
  // skip unchanged)" (remembered in the settings).
  ReadOptions readOptions;
  WriteOptions writeOptions;
  bool full2MbVisible() const { return writeMode_ && imageIsFirmware_; }
  bool fullFirmware() const {
    return writeMode_ ? writeOptions.fullFirmware : readOptions.fullFirmware;
  }
  int lastSegmentInUse() const { return fullFirmware() ? kLastFirmwareSegment : kLastDataSegment; }
  // The full-firmware box clicked to the given value: in read mode the "&Full Firmware (2Mb)"
  // box; in write mode with the disclaimer and the check of image's ID against the receiver's.
  void SetFullFirmwareOption(bool checked, const Document& image);

  // ---- Port choices ---------------------------------------------------------------------
  int portOption = 1;         // 1 to 4: "Com&1", "Com&2", "Com&3", "Com" + box
  std::string com4Box = "4";  // the port-number box
  std::string speedOption = "115200";
  std::string devicePath;  // when set, opened instead of the "COM" name
  std::string portDevice;  // the "Device" choice as remembered (by-id name); empty for "Com"
  std::string comDevice;   // what "COM" + n opens (the ComDevice setting)
  int16_t GetPortNr() const;
  std::string GetPortName() const;
  std::string GetSelectedSpeed() const;
  // The port-number box: which typed characters it takes, and the rules on leaving it.
  static bool PortBoxAccepts(char c);
  void PortBoxLeft();
  LinkSettings linkSettings() const;

  // ---- Display state --------------------------------------------------------------------
  const std::string& log() const { return log_; }
  const Lights& lights() const { return lights_; }
  const Progress& progress() const { return progress_; }
  const Segment& segment(int s) const { return segments_[s]; }
  SegmentStates segmentStates() const;
  bool running() const { return running_; }
  bool portFrameEnabled = true;
  bool speedFrameEnabled = true;
  bool advancedPanel = false;

  void LogItem(const std::string& text, const std::string& replacePrefix = {}, double seconds = 0);
  // The log as a service record: a heading with the date and time given, the program's
  // version, the port and the receiver, then the log's lines (CR LF).
  std::string LogForSaving(const std::string& dateTime) const;
  // "&Abort": asks, and on Yes sets the engine's abort flag.
  void AbortCommand();
  void ExpandAdvanced(bool expand);
  // The lamp clicks, taken only while the advanced panel is open; the job when one is due.
  std::optional<StepJob> lampJob(StepJob::Step toggle) const;
  void ToggleConnectedLamp();
  void TogglePortLamp();
  // The engine as the last job left it (or as it was when this state was made).
  const EngineFacts& facts() const { return facts_; }

  // ---- Segment bar ----------------------------------------------------------------------
  void SetSegmentState(int s, SegmentState state);
  bool BlockIsSelected(int b) const;
  void EnableSegmentBar(bool flag);
  void InitialSegments(const Document& image);
  void ClickSegment(int s);  // left button
  void SelectAll();
  void SelectNone();
  void InitialSelection(const Document& image);
  void SelectDataAreaOnly();
  void SelectFirmwareOnly();

  // ---- Jobs ---------------------------------------------------------------------------
  ConnectJob connectJob(bool skipIdAfterFailedTest = false) const;
  DisconnectJob disconnectJob() const { return {linkSettings()}; }
  StepJob stepJob(StepJob::Step step, std::string command = {}) const;
  // With "Verify reads", image (the one the main window holds) is the read's reference when it
  // is as long as what is read.
  ReadJob readJob(const Document& image = {}) const;
  // Empty when a read-first write has nowhere to keep its backup (logged): chosenBackup, else
  // the default backup file.
  std::optional<WriteJob> writeJob(const Document& image, const WriteOptions& options,
                                   const std::string& chosenBackup = {});
  // "Compare Selected Blocks", or with all "Compare All Blocks" (all selected while connected).
  CompareJob compareJob(bool all, const Document& image, bool fullFirmware);
  // The EEPROM button of this mode: a read, or a write of a chosen file.
  EepromJob eepromJob() const;
  // Runs job on the calling thread and takes in what it left.
  JobResult Run(const ReceiverJob& job);
  // What a finished job leaves for the window: after a Connect the speed is fixed and the
  // selection may start afresh.
  void JobEnded(const ReceiverJob& job, const JobResult& result);

  // ---- The engine's reports -------------------------------------------------------------
  void logLineAdded(const std::string& line, bool replacedLast) override;
  void progressChanged(const Progress& p) override;
  void linkChanged(const LinkState& state) override;
  void segmentStateChanged(int s, SegmentState state) override;
  void operationChanged(bool running, const std::string& caption) override;

 private:
  const std::string& T(int i) const { return services_.T(i); }
  void AddLine(const std::string& line, bool replacedLast);
  void NotifySegment(int s);
  void NotifyLights();
  // Whether the initial selection takes segment s: the segments a backup holds when the image
  // is one (its note says so), otherwise those whose blocks hold data.
  bool Preselected(int s) const;
  void Preselect();
  void ConnectEnded(bool connected, const LinkSettings& link);

  const Services& services_;
  ReceiverEngine& engine_;
  ReceiverObserver* view_ = nullptr;
  // Read here instead of from the engine, which belongs to the thread running a job.
  EngineFacts facts_;
  bool writeMode_ = false;
  bool imageIsFirmware_ = false;  // the image is a whole 2 MB flash
  std::string log_;
  Lights lights_;
  Progress progress_;
  bool running_ = false;
  bool latencyAdvised_ = false;
  std::array<Segment, kSegmentCount> segments_{};
  std::array<bool, kSegmentCount> dataSegments_{};  // of the image opened with
  std::vector<int> backupSegments_;                 // when that image is a read-first backup
  // The selection is what an operation left (a write empties it, a compare narrows it), which
  // says nothing about the next receiver connected.
  bool selectionFromOperation_ = false;
};

}  // namespace tolvarin::receiver
