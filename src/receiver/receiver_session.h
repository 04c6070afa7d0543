// The Receiver I/O session: the link to the receiver in service mode, the flash and EEPROM
// operations, the segment bar and the receiver ID check, as state plus commands. A window or
// the command line shows the state through a ReceiverObserver and forwards its clicks here.
//
// Threading: a session may run its commands on a thread of its own. It reaches the user only
// through the workspace's UserInterface and reports only through the observer, both called
// on the session's thread (so a window's seam must hand questions over to its own thread and
// make letPendingEventsThrough a no-op elsewhere). While a command runs, the workspace (the
// DataArea, KnownIDLocations) belongs to that thread; the one thing another thread may touch
// meanwhile is the abort flag (RequestAbort, or AbortCommand through the seam).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "core/workspace.h"
#include "receiver/segments.h"

namespace tolvarin::receiver {

// The two lamps, the speed label and the three buttons that need a connection.
struct Lights {
  bool portOpen = false;
  bool connected = false;
  std::string speedLabel;  // "(115200bps.)" while the port is open
  bool dataButton = false;
  bool eepromButton = false;
  bool compareButton = false;
};

struct Progress {
  int percent = 0;
  std::string caption;
  int64_t done = 0;   // bytes of the running operation transferred or examined
  int64_t total = 0;  // bytes the operation covers, 0 when unknown
};

struct Segment {
  SegmentState state = SegmentState::Unselected;
  bool clickable = true;
  std::string tooltip;
};

class ReceiverObserver {
 public:
  virtual ~ReceiverObserver() = default;
  // A line was added to the log; replacedLast: the previous last line was removed first.
  virtual void logLineAdded(const std::string& /*line*/, bool /*replacedLast*/) {}
  virtual void progressChanged(const Progress& /*p*/) {}
  virtual void lightsChanged(const Lights& /*l*/) {}
  virtual void segmentChanged(int /*s*/, const Segment& /*segment*/) {}
  // An operation began (running, with its caption) or ended.
  virtual void operationChanged(bool /*running*/, const std::string& /*caption*/) {}
};

// Operation status as the main window reads it after the session closes.
enum class OperationStatus : int { None = 0, Completed = 1, AbortedOrFailed = 2 };

// Result bits of CompareMemory.
inline constexpr uint32_t kCompareCountMask = 0x1F;
inline constexpr uint32_t kCompareDataArea = 0x20;
inline constexpr uint32_t kCompareFirmware = 0x40;
inline constexpr uint32_t kCompareAborted = 0x80;

class ReceiverSession {
 public:
  explicit ReceiverSession(Workspace& ws);
  // The serial layer stops letting events through to this session's user interface.
  ~ReceiverSession();
  ReceiverSession(const ReceiverSession&) = delete;
  ReceiverSession& operator=(const ReceiverSession&) = delete;

  void setObserver(ReceiverObserver* o) { observer_ = o; }

  // ---- Opening and closing --------------------------------------------------------------
  // Sets up a fresh opening in read or write mode: status 0, options, segment bar, stored
  // port choices, lamps. The link state and the EEPROM buffer stay as they were.
  void Open(bool writeMode);
  // The closing question while the port is open or connected; false keeps the session open.
  // Stores the port choices. Neither closes the port nor leaves service mode.
  bool Close();
  void LoadSettings();
  void StoreSettings();

  // ---- Options and port choices ---------------------------------------------------------
  bool writeMode() const { return writeMode_; }
  // Check boxes by control: in read mode chkVerify is "&Full Firmware (2Mb)" and chkSmart
  // "&Smart I/O"; in write mode "Verify Writes", "Ignore empty space" and chkFull2Mb.
  bool chkVerify = false;
  bool chkSmart = true;
  bool chkFull2Mb = false;
  bool full2MbVisible() const;
  bool fullFirmware() const { return writeMode_ ? chkFull2Mb : chkVerify; }
  int lastSegmentInUse() const { return fullFirmware() ? kLastFirmwareSegment : kLastDataSegment; }
  // The full-firmware box clicked to the given value (in read mode the "&Full Firmware (2Mb)"
  // box, in write mode with the disclaimer and the receiver ID check).
  void SetFullFirmwareOption(bool checked);

  int portOption = 1;         // 1 to 4: "Com&1", "Com&2", "Com&3", "Com" + box
  std::string com4Box = "4";  // the port-number box
  std::string speedOption = "115200";
  std::string devicePath;  // when set, opened instead of the "COM" name
  int16_t GetPortNr() const;
  std::string GetPortName() const;
  std::string GetSelectedSpeed() const;
  // The port-number box: which typed characters it takes, and the rules on leaving it.
  static bool PortBoxAccepts(char c);
  void PortBoxLeft();

  // ---- Window state ---------------------------------------------------------------------
  bool portOpen() const { return portOpen_; }
  bool connected() const { return connected_; }
  const std::string& currentSpeed() const { return currentSpeed_; }
  const std::string& identificationLine() const { return identificationLine_; }
  const std::string& receiverId() const { return receiverId_; }
  const std::string& receiverCaption() const { return receiverCaption_; }
  OperationStatus operationStatus() const { return operationStatus_; }
  const std::string& eepromBuffer() const { return eepromBuffer_; }
  const std::string& log() const { return log_; }
  const Lights& lights() const { return lights_; }
  const Progress& progress() const { return progress_; }
  const Segment& segment(int s) const { return segments_[s]; }
  bool running() const { return running_.load(); }
  bool portFrameEnabled = true;
  bool speedFrameEnabled = true;
  bool advancedPanel = false;
  // Erases whose status poll never read back an erased word, since the session was opened.
  int eraseFailures() const { return eraseFailures_; }

  // ---- Log, progress, lamps, operations -------------------------------------------------
  void LogItem(const std::string& text, const std::string& replacePrefix = {}, double seconds = 0);
  void UpdateStatus(int percent, const std::string& caption);
  void SetLights(bool enableOperations);
  void BeginOperation(const std::string& caption);
  void EndOperation();
  // "&Abort": asks, and on Yes sets the abort flag.
  void AbortCommand();
  // Sets the abort flag without asking (Ctrl-C on the command line); safe from any thread.
  void RequestAbort() { abort_.store(true); }
  bool abortRequested() const { return abort_.load(); }
  void ExpandAdvanced(bool expand);
  void ToggleConnectedLamp();
  void TogglePortLamp();

  // ---- Protocol and link ----------------------------------------------------------------
  std::string ReadResponse(int32_t maximum, bool quiet);
  bool ReadWriteFlash(const std::string& command, const std::string& expected);
  bool OpenPort(const std::string& speed);
  void ClosePort();
  std::string EnterServiceMode(bool enableOperations);
  bool ExitServiceMode();
  void ChangeSpeed(bool logReply);
  bool TestConnection();
  // True when the receiver is connected afterwards.
  bool Connect();
  // True when the port was closed after leaving service mode.
  bool Disconnect();
  void OpenPortButton();
  void FlushCom();
  void ManualCommand(const std::string& text);

  // ---- Flash ----------------------------------------------------------------------------
  std::string ReadFlash(uint32_t address);
  bool WriteFlash(uint32_t address, const std::string& word);
  bool AutoSelectFlash();
  bool EraseFlash(uint32_t address);
  void ReadMemory();
  int64_t WriteMemory();
  // The Read and Write commands; true when the whole operation completed.
  bool ReadCommand();
  bool WriteCommand();
  // True when every sector was erased.
  bool EraseDataArea();

  // ---- EEPROM ---------------------------------------------------------------------------
  std::string ReadEEprom(uint32_t address);
  bool WriteEEprom(uint32_t address, const std::string& data);
  void ReadEepromAll();
  void WriteEepromAll();
  template <typename Transfer>
  void EepromPass(int failureText, Transfer transfer);
  // Read (read mode), write or erase (write mode); true when it completed.
  bool EepromCommand(bool erase);
  // True when the receiver's EEPROM was read and equals the chosen file.
  bool CompareEeprom();

  // ---- Segment bar and compare ----------------------------------------------------------
  void SetSegmentState(int s, SegmentState state);
  bool BlockIsSelected(int b) const;
  void EnableSegmentBar(bool flag);
  void InitialSegments();
  void ClickSegment(int s);  // left button
  void SelectAll();
  void SelectNone();
  void InitialSelection();
  void SelectDataAreaOnly();
  void SelectFirmwareOnly();
  uint32_t CompareMemory();
  // "Compare Selected Blocks", or with all = true "Compare All Blocks". Returns the
  // CompareMemory result, kCompareAborted when nothing was compared.
  uint32_t CompareCommand(bool all);

  // ---- Receiver ID ----------------------------------------------------------------------
  std::string GetReceiverId(const std::string& line);
  std::string FindBeginningId(int64_t position);
  Answer IdMismatchPrompt(const std::string& fileId);
  // The loaded image's ID against the receiver's, asking on a mismatch; false on No.
  bool IdCheckPasses();

  // Pauses of the erase status poll, shortened only by tests and benchmarks.
  std::chrono::milliseconds eraseFirstPause{400};
  std::chrono::milliseconds erasePollPause{200};

 private:
  const std::string& T(int i) const { return ws_.T(i); }
  bool Aborting();  // lets pending events through, then looks at the abort flag
  // One 256-byte read of a whole-memory pass over size bytes: progress at every 4 KB, and
  // "Error Reading at $..." logged when the read fails (empty result).
  std::string ReadFlashForPass(int64_t address, int64_t size);
  bool RequireConnection();
  int32_t Send(const std::string& line);  // the line + CR; the count written
  void NotifySegment(int s);
  double Elapsed(std::chrono::steady_clock::time_point start) const;
  bool ReadEepromFile(std::string& name, std::string& bytes);

  Workspace& ws_;
  ReceiverObserver* observer_ = nullptr;
  bool writeMode_ = false;

  bool portOpen_ = false;
  bool connected_ = false;
  std::string currentSpeed_;
  std::string identificationLine_;
  std::string receiverId_;
  std::string receiverCaption_;
  std::atomic<bool> abort_{false};
  OperationStatus operationStatus_ = OperationStatus::None;
  std::string eepromBuffer_;
  std::string log_;
  Lights lights_;
  Progress progress_;
  std::atomic<bool> running_{false};  // read by the window's thread
  int64_t progressTotal_ = 0;
  int eraseFailures_ = 0;
  bool writeCompleted_ = false;  // the last WriteMemory reached its end
  std::array<Segment, kSegmentCount> segments_{};
};

}  // namespace tolvarin::receiver
