// The Receiver I/O window: connect, read, write, compare and erase, with the segment bar, the
// log and the lamps. It draws ReceiverWindowState and runs every job the state prepares on a
// worker thread, which owns the engine until it is joined: the engine's reports come back as
// queued calls carrying copies, its questions are asked on this thread, what the window reads
// of the engine comes back with the job's result, and the window never waits for the worker.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <thread>

#include "receiver/device_choice.h"
#include "receiver/receiver_engine.h"
#include "receiver/receiver_job.h"
#include "receiver/receiver_window_state.h"
#include "serial/port_list.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tolvarin::receiver {

class Lamp;
class ProgressStrip;
class SegmentBar;

// The link and the window's fields for the whole run: a window opened again finds the
// receiver as it left it.
struct ReceiverSession {
  explicit ReceiverSession(const Services& svc) : engine(svc), state(svc, engine) {
    engine.setObserver(&state);
  }
  ReceiverEngine engine;
  ReceiverWindowState state;
  serial::PortRoots portRoots;  // where the "Device" choice looks for ports
};

class ReceiverWindow : public QDialog, public ReceiverObserver {
  Q_OBJECT
 public:
  // image: a copy of the loaded image (what a write sends); knownIdLocations is handed to the
  // engine and updated after each command.
  ReceiverWindow(ReceiverSession& session, const Services& svc, bool writeMode, Document image,
                 std::string& knownIdLocations, QWidget* parent = nullptr);
  ~ReceiverWindow() override;

  // ---- Commands (the buttons and menu items) --------------------------------------------
  void connectLink();
  void disconnectLink();
  void readData();
  void writeData();
  void eraseDataArea();
  void eepromReadOrWrite();
  void eepromErase();
  void compareBlocks(bool all);
  void compareEeprom();
  void abortOperation();
  void saveLog();
  // The advanced panel's single steps and the command box.
  void openPort();
  void closePort();
  void setSpeed();
  void enterServiceMode();
  void exitServiceMode();
  void flushCom();
  void sendCommand(const QString& command);
  void expandAdvanced(bool expand);

  // ---- What the main window reads afterwards ----------------------------------------------
  bool busy() const { return worker_.joinable(); }
  OperationStatus operationStatus() const { return session_.state.facts().operationStatus; }
  // The bytes of the last memory read, null when no read ran in this opening.
  const std::string* bytesRead() const { return readRan_ ? &bytesRead_ : nullptr; }

  // ---- Parts, for tests ---------------------------------------------------------------------
  ReceiverWindowState& state() { return session_.state; }
  Lamp* portLamp() const { return portLamp_; }
  Lamp* connectedLamp() const { return connectedLamp_; }
  QPushButton* dataButton() const { return data_; }
  QPushButton* eepromButton() const { return eeprom_; }
  QPushButton* compareButton() const { return compare_; }
  ProgressStrip* progressStrip() const { return progress_; }
  QPlainTextEdit* logBox() const { return log_; }
  QLineEdit* commandBox() const { return command_; }
  QLineEdit* portBox() const { return portBox_; }
  // Read mode: "&Full Firmware (2Mb)" and "&Smart I/O"; write mode: "Verify Writes" and
  // "Ignore empty space".
  QCheckBox* firstOptionBox() const { return chkVerify_; }
  QCheckBox* secondOptionBox() const { return chkSmart_; }
  QGroupBox* operationFrame() const { return operationFrame_; }
  QRadioButton* deviceOption() const { return deviceOption_; }
  QComboBox* deviceBox() const { return deviceBox_; }
  // The caption of the running operation ("Writing Data"), empty while idle.
  QString operationCaption() const;

 signals:
  // A command run on the worker has ended and its results are in the window's state.
  void operationFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  // The state's reports, on this thread.
  void logLineAdded(const std::string& line, bool replacedLast) override;
  void progressChanged(const Progress& p) override;
  void lightsChanged(const Lights& l) override;
  void segmentChanged(int s, const Segment& segment) override;
  void operationChanged(bool running, const std::string& caption) override;

 private:
  // Forwards the engine's reports from the worker to the window state as queued calls.
  class Bridge;

  void buildCaptions();
  void pullChoices();
  void showChoices();
  // The "Device" drop-down filled afresh with the ports present; a choice taken from it.
  void refreshDevices();
  void chooseDevice(int entry);
  void showLink();
  void showBarMenu(const QPoint& global);
  // Runs job on the worker, which owns the engine until it ends; then, on this thread, the
  // state takes in the result and operationFinished is emitted.
  void run(ReceiverJob job);

  ReceiverSession& session_;
  const Services& svc_;
  Document image_;
  std::string& knownIds_;
  std::unique_ptr<Bridge> bridge_;
  std::thread worker_;
  std::string bytesRead_;
  bool readRan_ = false;
  QElapsedTimer operationClock_;
  bool logFollows_ = true;  // the log shows its newest line
  std::string operationCaption_;

  QGroupBox* receiverFrame_;
  QGroupBox* optionFrame_;
  QCheckBox *chkVerify_, *chkSmart_, *chkFull_, *chkVerifyReads_, *chkReadFirst_;
  QGroupBox* portFrame_;
  QRadioButton* ports_[4];
  QLineEdit* portBox_;
  QRadioButton* deviceOption_;
  QComboBox* deviceBox_;
  DeviceChoice devices_;
  QGroupBox* speedFrame_;
  QRadioButton* speeds_[3];
  Lamp *portLamp_, *connectedLamp_;
  QLabel *portLabel_, *connectedLabel_, *speedLabel_;
  QPushButton *connect_, *disconnect_, *data_, *eeprom_, *compare_, *abort_, *close_, *saveLog_;
  QGroupBox* blockFrame_;
  QLabel* blockLabels_[8];
  SegmentBar* bar_;
  QGroupBox* operationFrame_;
  ProgressStrip* progress_;
  QPlainTextEdit* log_;
  QToolButton *expand_, *reduce_;
  QFrame* advanced_;
  QPushButton *openPort_, *closePort_, *setSpeed_, *enterSe_, *exitSe_, *flushCom_;
  QLineEdit* command_;
};

}  // namespace tolvarin::receiver
