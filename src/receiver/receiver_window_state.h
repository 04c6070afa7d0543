// What the Receiver I/O window shows and lets the user choose, without a widget: the lamps and
// buttons, the option boxes of each mode, the segment bar, the port choices, the log and the
// progress. The window only draws this state and forwards clicks to it.
//
// Threading: the state belongs to the user-interface thread. It hears the engine as a
// ReceiverObserver; when the engine runs on a worker thread, the window forwards the engine's
// observer calls here as queued signals. The commands below run the engine on the calling
// thread (the command line, tests); a window running them on a worker takes the same inputs
// from here (linkSettings, transferOptions, segmentStates, a copy of the image), adopts what
// a read hands back, and calls ConnectEnded after a Connect.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/services.h"
#include "receiver/receiver_engine.h"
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
  // Check boxes by control: in read mode chkVerify is "&Full Firmware (2Mb)" and chkSmart
  // "&Smart I/O"; in write mode "Verify Writes", "Ignore empty space" and chkFull2Mb.
  bool chkVerify = false;
  bool chkSmart = true;
  bool chkFull2Mb = false;
  // Read mode: "Verify reads", remembered in the settings.
  bool chkVerifyReads = false;
  // Write mode: "Read first (backup, skip unchanged)", remembered in the settings.
  bool chkReadFirst = false;
  bool full2MbVisible() const { return writeMode_ && imageIsFirmware_; }
  bool fullFirmware() const { return writeMode_ ? chkFull2Mb : chkVerify; }
  int lastSegmentInUse() const { return fullFirmware() ? kLastFirmwareSegment : kLastDataSegment; }
  // The full-firmware box clicked to the given value: in read mode the "&Full Firmware (2Mb)"
  // box; in write mode with the disclaimer and the check of image's ID against the receiver's.
  void SetFullFirmwareOption(bool checked, const Document& image);
  // The boxes of this mode as the engine takes them.
  TransferOptions transferOptions() const;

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
  void ToggleConnectedLamp();
  void TogglePortLamp();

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

  // ---- Commands on the calling thread ---------------------------------------------------
  // skipIdAfterFailedTest: see ReceiverEngine::Connect.
  bool Connect(bool skipIdAfterFailedTest = false);
  void ConnectEnded(bool connected);  // the speed is fixed while connected
  bool Disconnect();
  void OpenPortButton();
  // bytes: what was read, for the caller to adopt (empty when aborted or failed).
  bool ReadCommand(std::string& bytes);
  bool WriteCommand(const Document& image);
  // "Compare Selected Blocks", or with all = true "Compare All Blocks".
  uint32_t CompareCommand(bool all, const Document& image);
  bool EraseDataArea();
  bool EepromCommand(bool erase);
  bool CompareEeprom();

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

  const Services& services_;
  ReceiverEngine& engine_;
  ReceiverObserver* view_ = nullptr;
  bool writeMode_ = false;
  bool imageIsFirmware_ = false;  // the image is a whole 2 MB flash
  std::string log_;
  Lights lights_;
  Progress progress_;
  bool running_ = false;
  bool latencyAdvised_ = false;
  std::array<Segment, kSegmentCount> segments_{};
  std::array<bool, kSegmentCount> dataSegments_{};  // of the image opened with
  std::vector<int> backupSegments_;                  // when that image is a read-first backup
  // The selection is what an operation left (a write empties it, a compare narrows it), which
  // says nothing about the next receiver connected.
  bool selectionFromOperation_ = false;
};

}  // namespace tolvarin::receiver
