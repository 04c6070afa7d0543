// The receiver engine: the link to the receiver in service mode and the flash and EEPROM
// operations, over a transport of its own (a serial port in the program). What a window shows
// of it (lamps, options, segment bar, log) lives in ReceiverWindowState; the engine reports to
// it through a ReceiverObserver. Its operations are carried out only by RunJob (receiver_job.h).
//
// Threading: an engine belongs to the thread running its job, one job at a time; a window's
// worker owns it from the job's start until it is joined, and what others read of it comes
// back as a copy (EngineFacts) with the job's result.
// It reaches the user only through the services' UserInterface, never touches the settings,
// and reports only through the observer, every call carrying copies; all of these are called
// on the engine's thread, so a window's seam hands questions over to its own thread and
// forwards observer calls as queued signals. The port's waits let the user interface's events
// through unless setEventPump gives it another pump or none, as a worker thread needs. A write
// works on its own copy of the image and a read hands its bytes back; the caller adopts them.
// The one thing another thread may touch while a job runs is the abort flag (RequestAbort).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/document.h"
#include "core/services.h"
#include "receiver/segments.h"
#include "receiver/transport.h"
#include "serial/serial_port.h"

namespace tolvarin::receiver {

// Logged when a read-first write has nowhere to keep the receiver's previous content.
inline constexpr const char* kNoBackupFolder =
    "No folder for the backup of the receiver's data: nothing written.";

inline constexpr const char* kNothingSelectedToWrite = "Nothing selected to write.";
inline constexpr const char* kNothingSelectedToCompare = "Nothing selected to compare.";

// A read of the flash.
struct ReadOptions {
  bool fullFirmware = false;  // the whole 2 MB flash, not only the 512 KB data area
  bool smartIo = true;        // a block starting with 256 bytes of $00 or $FF is empty
  // Every 256-byte chunk is read until two reads agree, since the protocol carries no
  // checksum and a reply damaged on the line would otherwise go into the image unnoticed.
  bool verifyReads = false;
  // With verifyReads, an independent copy of what the receiver should hold (the image in
  // memory or a file), exactly as long as the read: a chunk equal to it is confirmed by that
  // agreement and read only once; only chunks that differ are read again. Empty: none.
  std::string reference;
};

// A write of the flash.
struct WriteOptions {
  bool fullFirmware = false;     // the firmware segments may be written too
  bool verifyWrites = true;      // every word programmed is read back
  bool ignoreEmptySpace = true;  // only the used part of each block is programmed
  // Each selected segment is read first; one already equal to the image is left alone, and
  // what was read is saved as the backup before anything is erased.
  bool readFirst = false;
};

// A read, write, erase or compare of the EEPROM.
struct EepromOptions {
  bool verifyReads = false;  // a read takes each 128-byte chunk only once two reads agree
};

// Where and how fast to talk to the receiver.
struct LinkSettings {
  std::string portName;          // "COM3" or a device path
  std::string comDevice;         // what "COM" + n opens; empty: /dev/ttyS(n - 1)
  std::string speed = "115200";  // the speed chosen: 9600, 38400 or 115200
};

// The state of the link as the lamps show it.
struct LinkState {
  bool portOpen = false;
  bool connected = false;
  std::string speed;  // the line speed in use while the port is open
  // Whether the operation buttons are to be enabled now (while connected).
  bool operationsEnabled = false;
};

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
  // What the time still needed follows, where bytes do not measure it: a write passes over
  // words of $FF at no cost, so it counts the words it programs. 0: the bytes measure it.
  int64_t workDone = 0;
  int64_t workTotal = 0;
};

// Seconds the running operation still needs at the rate so far (seconds since it began), or
// -1 while that is not known.
inline int64_t SecondsLeft(const Progress& p, double seconds) {
  const bool work = p.workTotal > 0;
  const double done = static_cast<double>(work ? p.workDone : p.done);
  const double total = static_cast<double>(work ? p.workTotal : p.total);
  if (seconds <= 0 || done <= 0 || total <= done) return -1;
  return static_cast<int64_t>((total - done) * seconds / done);
}

struct Segment {
  SegmentState state = SegmentState::Unselected;
  bool clickable = true;
  std::string tooltip;
};

using SegmentStates = std::array<SegmentState, kSegmentCount>;

// Whether a segment in use (the data area's, or with fullFirmware all) is selected.
inline bool AnySelected(const SegmentStates& states, bool fullFirmware) {
  const int last = fullFirmware ? kLastFirmwareSegment : kLastDataSegment;
  for (int s = 0; s <= last; ++s)
    if (IsSelected(states[s])) return true;
  return false;
}

// Everything is passed by value or const reference to a copy: safe to forward to another
// thread as it is.
class ReceiverObserver {
 public:
  virtual ~ReceiverObserver() = default;
  // A line was added to the log; replacedLast: the previous last line was removed first.
  virtual void logLineAdded(const std::string& /*line*/, bool /*replacedLast*/) {}
  virtual void progressChanged(const Progress& /*p*/) {}
  // From the engine: the link changed (or the buttons it enables are to be set again).
  virtual void linkChanged(const LinkState& /*state*/) {}
  // From the engine: an operation moved segment s to a new state.
  virtual void segmentStateChanged(int /*s*/, SegmentState /*state*/) {}
  // An operation began (running, with its caption) or ended.
  virtual void operationChanged(bool /*running*/, const std::string& /*caption*/) {}
  // From the window state to its view: the lamps and buttons, and one segment of the bar.
  virtual void lightsChanged(const Lights& /*l*/) {}
  virtual void segmentChanged(int /*s*/, const Segment& /*segment*/) {}
};

// Operation status as the main window reads it after the session closes.
enum class OperationStatus : int { None = 0, Completed = 1, AbortedOrFailed = 2 };

// Result bits of CompareMemory.
inline constexpr uint32_t kCompareCountMask = 0x1F;
inline constexpr uint32_t kCompareDataArea = 0x20;
inline constexpr uint32_t kCompareFirmware = 0x40;
inline constexpr uint32_t kCompareAborted = 0x80;

// The engine's state as a job left it, taken by the job's own thread: what the window and the
// command line read afterwards, so that no other thread reads the engine's fields.
struct EngineFacts {
  bool portOpen = false;
  bool connected = false;
  std::string currentSpeed;  // the line speed in use while the port is open
  std::string identificationLine;
  std::string receiverId;
  std::string receiverCaption;  // the identification line, with the receiver's ID once read
  std::string knownIdLocations;
  OperationStatus operationStatus = OperationStatus::None;
  int eraseFailures = 0;              // erases whose status poll never read back an erased word
  bool connectionTestPassed = false;  // in the last Connect
  double lastTestSeconds = 0;         // the connection test's one exchange, in seconds
};

// The image's firmware ID against the receiver's, asking on a mismatch; false on No.
bool FirmwareIdAccepted(const Services& services, const std::string& receiverId,
                        const Document& image, std::string& knownIdLocations);

class ReceiverEngine {
 public:
  // The port lets the user interface's pending events through while it waits, unless
  // setEventPump says otherwise.
  // transport: the line to the receiver; without one, a serial port.
  explicit ReceiverEngine(const Services& services, std::unique_ptr<Transport> transport = {});
  ~ReceiverEngine();
  ReceiverEngine(const ReceiverEngine&) = delete;
  ReceiverEngine& operator=(const ReceiverEngine&) = delete;

  void setObserver(ReceiverObserver* o) { observer_ = o; }
  // Set while no command runs.
  void setEventPump(serial::EventPump pump);
  const LinkSettings& link() const { return link_; }
  // Receiver-ID search positions, most recently found first (comma list). Handed in before a
  // command and read back after it.
  void setKnownIdLocations(std::string list) { knownIdLocations_ = std::move(list); }
  const std::string& knownIdLocations() const { return knownIdLocations_; }

  // A copy of the state below, for whoever reads it on another thread afterwards.
  EngineFacts facts() const;

  // ---- State --------------------------------------------------------------------------------
  bool portOpen() const { return portOpen_; }
  bool connected() const { return connected_; }
  const std::string& currentSpeed() const { return currentSpeed_; }
  const std::string& identificationLine() const { return identificationLine_; }
  const std::string& receiverId() const { return receiverId_; }
  const std::string& receiverCaption() const { return receiverCaption_; }
  OperationStatus operationStatus() const { return operationStatus_; }
  const std::string& eepromBuffer() const { return eepromBuffer_; }
  bool running() const { return running_.load(); }
  // Erases whose status poll never read back an erased word, since ResetForOpening.
  int eraseFailures() const { return eraseFailures_; }
  // A fresh opening of the window: no operation status, no erase failures. The link and the
  // EEPROM buffer stay as they were.
  void ResetForOpening() {
    operationStatus_ = OperationStatus::None;
    eraseFailures_ = 0;
  }
  const Transport& transport() const { return port_; }

  // Sets the abort flag without asking; safe from any thread.
  void RequestAbort() { abort_.store(true); }
  bool abortRequested() const { return abort_.load(); }

  // Whether the connection test of the last Connect passed.
  bool lastConnectionTestPassed() const { return connectionTestPassed_; }
  // How long the connection test's one exchange took, in seconds (0 before any test).
  double lastTestSeconds() const { return lastTestSeconds_; }
  // The image's firmware ID against the receiver's, asking on a mismatch; false on No. For the
  // full-firmware box, while no job runs.
  bool IdCheckPasses(const Document& image);

  // Pauses of the erase status poll, shortened only by tests and benchmarks.
  std::chrono::milliseconds eraseFirstPause{400};
  std::chrono::milliseconds erasePollPause{200};

 private:
  // The operations are carried out only by RunJob, which owns the engine while a job runs;
  // the chip primitives are reached one at a time only by tests and benchmarks.
  friend struct JobRunner;
  friend class EngineProbe;

  void setLink(const LinkSettings& link) { link_ = link; }
  // The advanced panel's lamp clicks: the link taken as open or connected without asking
  // the port.
  void TogglePortOpen();
  void ToggleConnected();

  // ---- Protocol and link --------------------------------------------------------------------
  std::string ReadResponse(int32_t maximum, bool quiet);
  std::string ReadIdentification();
  bool ReadWriteFlash(const std::string& command, const std::string& expected);
  bool OpenPort(const std::string& speed);
  void ClosePort();
  std::string EnterServiceMode(bool enableOperations);
  bool ExitServiceMode();
  void ChangeSpeed(bool logReply);
  bool TestConnection();
  // True when the receiver is connected afterwards. A failed connection test does not stop
  // the sequence (the log says so); with skipIdAfterFailedTest the receiver-ID reads, which
  // would each wait out a silent receiver, are left out then.
  bool Connect(bool skipIdAfterFailedTest = false);
  // True when the port was closed after leaving service mode. A link that is not connected
  // but still has its port open (a receiver gone from the line) has its port closed.
  bool Disconnect();
  void OpenPortButton();
  void FlushCom();
  void ManualCommand(const std::string& text);

  // ---- Flash --------------------------------------------------------------------------------
  std::string ReadFlash(uint32_t address);
  // verify: the word is read back, and a mismatch asked about (Abort, Retry, Ignore).
  bool WriteFlash(uint32_t address, const std::string& word, bool verify);
  bool AutoSelectFlash();
  bool EraseFlash(uint32_t address);
  // Read: the data area (or with fullFirmware the whole flash) into bytes; empty when
  // aborted or failed. True when the whole read completed.
  bool ReadCommand(const ReadOptions& options, std::string& bytes);
  // Write: the selected segments of image. After an abort or a failed word the segments not
  // finished stay selected, so that the next Write takes up exactly what is missing. A
  // read-first write saves the receiver's previous content at backupPath; without one it
  // erases nothing.
  bool WriteCommand(Document image, const WriteOptions& options, const SegmentStates& selection,
                    const std::string& backupPath = {});
  // True when every sector was erased.
  bool EraseDataArea();

  // ---- EEPROM -------------------------------------------------------------------------------
  std::string ReadEEprom(uint32_t address);
  bool WriteEEprom(uint32_t address, const std::string& data);
  // Read (writeMode false), or write or erase; true when it completed. verifyReads: a read
  // takes each 128-byte chunk only once two reads agree, as a verified flash read does.
  bool EepromCommand(bool writeMode, bool erase, bool verifyReads = false);
  // True when the receiver's EEPROM was read and equals the chosen file. A chunk that differs
  // from the file is read again until two reads agree, so that a reply damaged on the line
  // does not make a difference of its own.
  bool CompareEeprom();

  // ---- Compare ------------------------------------------------------------------------------
  // The selected segments against image. Returns the count and flags, kCompareAborted when
  // nothing was compared.
  uint32_t CompareCommand(Document image, bool fullFirmware, const SegmentStates& selection);

  // ---- Receiver ID --------------------------------------------------------------------------
  std::string GetReceiverId(const std::string& line);
  std::string FindBeginningId(int64_t position);

  const std::string& T(int i) const { return services_.T(i); }
  UserInterface& ui() const { return services_.ui; }
  void LogItem(const std::string& text, double seconds = 0);
  void UpdateStatus(int percent, const std::string& caption);
  void SetLights(bool enableOperations);
  void BeginOperation(const std::string& caption);
  void EndOperation();
  bool Aborting();  // lets pending events through, then looks at the abort flag
  // After a port error that says the device is gone (unplugged, hung up), the receiver is no
  // longer connected: the lamp goes off, and Disconnect only closes the port.
  void NoteLostLink();
  uint64_t errorsSeen_ = 0;  // the port's error count when NoteLostLink last looked
  bool RequireConnection();
  int32_t Send(const std::string& line);  // the line + CR; the count written
  void SetSegmentState(int s, SegmentState state);
  bool BlockIsSelected(int b) const;
  // One 256-byte read of a whole-memory pass over size bytes: progress at every 4 KB, and
  // "Error Reading at $..." logged when the read fails (empty result).
  std::string ReadFlashForPass(int64_t address, int64_t size);
  // As ReadFlashForPass; with verify the chunk is confirmed before it is taken (see Confirm),
  // against reference when there is one (the bytes the chunk is expected to hold).
  std::string ReadChunk(int64_t address, int64_t size, bool verify,
                        const std::string* reference = nullptr);
  // A chunk read as first is taken only once confirmed: equal to the reference (when one is
  // given), or equal to an earlier read of readAgain. At most kMaxChunkReads reads; then it
  // fails (empty) with "Reads do not agree at $" + where logged. A failed readAgain (empty)
  // fails it at once. Chunks that needed a repeat are counted in repeatedChunks_: with a
  // reference every chunk read again, without one every chunk read more than twice; chunks
  // confirmed by the reference at the first read in referenceConfirmed_.
  std::string Confirm(std::string first, const std::string* reference,
                      const std::function<std::string()>& readAgain, const std::string& where);
  static constexpr int kMaxChunkReads = 5;
  int repeatedChunks_ = 0;
  int referenceConfirmed_ = 0;  // chunks whose first read equalled the reference
  // The read-first pass of a write: false when it stopped (nothing erased then).
  bool ReadFirst(const Document& image, const WriteOptions& options);
  // Sectors (DataArea offsets) of a changed segment that the read-first pass found equal to
  // the image: the write neither erases nor programs them.
  std::vector<int64_t> unchangedSectors_;
  bool SectorUnchanged(int64_t offset) const;
  std::string backupPath_;
  double lastTestSeconds_ = 0;
  void ReadMemory(const ReadOptions& options, std::string& bytes);
  // The bytes of the selected blocks when complete; otherwise what it finished (see there).
  int64_t WriteMemory(const Document& image, const WriteOptions& options);
  uint32_t CompareMemory(const Document& image, bool fullFirmware);
  template <typename Transfer>
  void EepromPass(int failureText, Transfer transfer);
  // verify: each chunk confirmed as by Confirm, against reference (2048 bytes) when given.
  void ReadEepromAll(bool verify = false, const std::string* reference = nullptr);
  void WriteEepromAll();
  bool ReadEepromFile(std::string& name, std::string& bytes);
  double Elapsed(std::chrono::steady_clock::time_point start) const;
  // Sends the flash chip's reset when one is due, before an unlock sequence.
  void ResetFlashIfDue();

  const Services& services_;
  serial::EventPump pump_;
  std::unique_ptr<Transport> transport_;
  Transport& port_;  // *transport_
  ReceiverObserver* observer_ = nullptr;
  LinkSettings link_;
  std::string knownIdLocations_;

  bool portOpen_ = false;
  bool connected_ = false;
  bool connectionTestPassed_ = false;
  std::string currentSpeed_;
  std::string identificationLine_;
  std::string receiverId_;
  std::string receiverCaption_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> running_{false};
  OperationStatus operationStatus_ = OperationStatus::None;
  std::string eepromBuffer_;
  Progress progress_;
  int64_t progressTotal_ = 0;
  int eraseFailures_ = 0;
  bool writeCompleted_ = false;  // the last WriteMemory reached its end
  // The flash chip may be inside a command sequence: a write to it went unacknowledged, an
  // erase did not finish, or the link is new. Its next unlock sequence is preceded by a reset.
  bool flashResetDue_ = false;
  SegmentStates segments_{};  // the running operation's copy of the segment bar
};

}  // namespace tolvarin::receiver
