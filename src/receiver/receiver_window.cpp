/*
 * Builds the Receiver I/O dialog, shows ReceiverWindowState in its widgets and runs every job the
 * state prepares on a worker thread. A command first calls pullChoices to copy the port, speed and
 * option widgets into the state. The state then builds a job and run hands it to the worker, with
 * the engine's observer switched to the Bridge. The Bridge posts the engine's reports to the state
 * on this thread, and the state passes them on to this window's observer overrides. When the job
 * ends, a queued call joins the worker, gives the engine back to the state and hands the state the
 * result. busy(), meaning a worker is joinable, blocks every command, the segment clicks and
 * closing.
 */
#include "receiver/receiver_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/file_io.h"
#include "core/file_questions.h"
#include "core/setting_keys.h"
#include "core/text_format.h"
#include "core/write_error.h"
#include "qt/built_in_icons.h"
#include "qt/latin1.h"
#include "receiver/receiver_widgets.h"
#include "receiver/segments.h"

namespace tolvarin::receiver {
namespace {

// The speed captions in radio-button order: speeds_[i] stands for kSpeeds[i]. showChoices checks
// the button whose entry equals st.speedOption, and pullChoices stores the checked entry back.
const char* const kSpeeds[] = {"9600", "38400", "115200"};

// "1:05" for a number of seconds.
std::string Clock(int64_t seconds) {
  // Minutes are not folded into hours: 65 gives "1:05", 5 gives "0:05", 3725 gives "62:05".
  return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
         std::to_string(seconds % 60);
}

}  // namespace

// The engine reports on the worker; the window state lives on the window's thread. Every report
// is a copy posted to the window's event queue, so the state sees them in order.
class ReceiverWindow::Bridge : public ReceiverObserver {
 public:
  // The Bridge is owned by the window through bridge_, so the raw window pointer never outlives
  // it.
  explicit Bridge(ReceiverWindow* window) : window_(window) {}
  // Each override captures its arguments by value, so the copy stays valid after the engine's own
  // references on the worker are gone. replacedLast travels with the line so the window can
  // overwrite its last log line instead of adding one.
  void logLineAdded(const std::string& line, bool replacedLast) override {
    post([line, replacedLast](ReceiverWindowState& s) { s.logLineAdded(line, replacedLast); });
  }
  void progressChanged(const Progress& p) override {
    post([p](ReceiverWindowState& s) { s.progressChanged(p); });
  }
  void linkChanged(const LinkState& l) override {
    post([l](ReceiverWindowState& s) { s.linkChanged(l); });
  }
  void segmentStateChanged(int seg, SegmentState state) override {
    post([seg, state](ReceiverWindowState& s) { s.segmentStateChanged(seg, state); });
  }
  void operationChanged(bool running, const std::string& caption) override {
    post([running, caption](ReceiverWindowState& s) { s.operationChanged(running, caption); });
  }

 private:
  template <typename F>
  void post(F f) {
    // The lambda captures the window pointer, not the Bridge. With the window as the context
    // object, Qt runs the call on the window's thread in posting order, and drops it if the window
    // is deleted first.
    ReceiverWindow* w = window_;
    QMetaObject::invokeMethod(
        w, [w, f] { f(w->session_.state); }, Qt::QueuedConnection);
  }
  ReceiverWindow* window_;
};

// image is moved into image_, so the window works on its own copy. knownIdLocations is held by
// reference, so the caller's string must outlive the window; run's completion writes each job's
// updated locations into it.
ReceiverWindow::ReceiverWindow(ReceiverSession& session, const Services& svc, bool writeMode,
                               Document image, std::string& knownIdLocations, QWidget* parent)
    : QDialog(parent),
      session_(session),
      svc_(svc),
      image_(std::move(image)),
      knownIds_(knownIdLocations),
      bridge_(std::make_unique<Bridge>(this)) {
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  receiverFrame_ = new QGroupBox(this);
  auto* top = new QHBoxLayout(receiverFrame_);
  // Options, port and speed.
  optionFrame_ = new QGroupBox(receiverFrame_);
  auto* options = new QVBoxLayout(optionFrame_);
  chkVerify_ = new QCheckBox(optionFrame_);
  chkSmart_ = new QCheckBox(optionFrame_);
  chkFull_ = new QCheckBox(optionFrame_);
  // Shown only in read mode (see showChoices), and read into readOptions.verifyReads by
  // pullChoices.
  chkVerifyReads_ = new QCheckBox(QStringLiteral("Ver&ify reads"), optionFrame_);
  chkVerifyReads_->setToolTip(
      QStringLiteral("Read every chunk until two reads agree: a reply damaged on the line is "
                     "caught. A chunk equal to the image in memory (when it has the size read) "
                     "is read once; only the others take twice as long"));
  options->addWidget(chkVerify_);
  options->addWidget(chkSmart_);
  options->addWidget(chkFull_);
  options->addWidget(chkVerifyReads_);
  // Shown only in write mode, and stored into writeOptions.readFirst by pullChoices.
  chkReadFirst_ =
      new QCheckBox(QStringLiteral("Read first (backup, skip unchanged)"), optionFrame_);
  chkReadFirst_->setToolTip(
      QStringLiteral("Read each selected segment before writing: keep it as a backup file and "
                     "leave the segments that are already equal alone"));
  options->addWidget(chkReadFirst_);
  options->addStretch(1);
  top->addWidget(optionFrame_);

  portFrame_ = new QGroupBox(QStringLiteral("Port"), receiverFrame_);
  auto* portGrid = new QGridLayout(portFrame_);
  const char* portCaptions[] = {"Com&1", "Com&2", "Com&3", "Com"};
  // ports_[i] stands for portOption i + 1. The fourth button, "Com", pairs with portBox_, which
  // sits beside it in row 3, column 1.
  for (int i = 0; i < 4; ++i) {
    ports_[i] = new QRadioButton(QString::fromLatin1(portCaptions[i]), portFrame_);
    portGrid->addWidget(ports_[i], i, 0);
  }
  portBox_ = new QLineEdit(portFrame_);
  // Three digits at most. The width fits four zeros plus a margin, so the widest entry is never
  // clipped.
  portBox_->setMaxLength(3);
  portBox_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  // Only digits while typing (control keys pass); the rules on leaving it do the rest.
  portBox_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), portBox_));
  portGrid->addWidget(portBox_, 3, 1);
  deviceOption_ = new QRadioButton(QStringLiteral("De&vice"), portFrame_);
  portGrid->addWidget(deviceOption_, 4, 0, 1, 2);
  deviceBox_ = new QComboBox(portFrame_);
  deviceBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  portGrid->addWidget(deviceBox_, 5, 0, 1, 2);
  top->addWidget(portFrame_);

  speedFrame_ = new QGroupBox(QStringLiteral("Speed"), receiverFrame_);
  auto* speedLayout = new QVBoxLayout(speedFrame_);
  for (int i = 0; i < 3; ++i) {
    speeds_[i] =
        new QRadioButton(QString::fromLatin1(kSpeeds[i]) + QStringLiteral(" bps"), speedFrame_);
    speedLayout->addWidget(speeds_[i]);
  }
  speedLayout->addStretch(1);
  top->addWidget(speedFrame_);

  // Lamps and the link buttons.
  auto* linkBox = new QVBoxLayout;
  auto* lamps = new QGridLayout;
  portLamp_ = new Lamp(QColor(0xff, 0xc1, 0x07), receiverFrame_);
  connectedLamp_ = new Lamp(QColor(0x4c, 0xaf, 0x50), receiverFrame_);
  portLabel_ = new QLabel(receiverFrame_);
  connectedLabel_ = new QLabel(receiverFrame_);
  speedLabel_ = new QLabel(receiverFrame_);
  lamps->addWidget(portLamp_, 0, 0);
  lamps->addWidget(portLabel_, 0, 1);
  lamps->addWidget(connectedLamp_, 1, 0);
  lamps->addWidget(connectedLabel_, 1, 1);
  lamps->addWidget(speedLabel_, 2, 1);
  linkBox->addLayout(lamps);
  connect_ = new QPushButton(receiverFrame_);
  disconnect_ = new QPushButton(receiverFrame_);
  linkBox->addWidget(connect_);
  linkBox->addWidget(disconnect_);
  linkBox->addStretch(1);
  top->addLayout(linkBox);
  layout->addWidget(receiverFrame_);

  // The operation buttons.
  auto* buttons = new QHBoxLayout;
  data_ = new QPushButton(this);
  eeprom_ = new QPushButton(this);
  compare_ = new QPushButton(this);
  saveLog_ = new QPushButton(QStringLiteral("Save &log..."), this);
  saveLog_->setToolTip(QStringLiteral("Save the log as a text file: a record of what was done"));
  // With autoDefault off, no button becomes the dialog's default, so Enter in the command box
  // sends the command and does not press one of these.
  for (QPushButton* b : {data_, eeprom_, compare_, saveLog_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);

  // The segment bar with its block labels.
  blockFrame_ = new QGroupBox(this);
  auto* blocks = new QGridLayout(blockFrame_);
  // Eight labels in two rows of four (b / 4 picks the row, b % 4 the column; b = 5 lands in row 1,
  // column 1). The bar spans row 2 under them.
  for (int b = 0; b < 8; ++b) {
    blockLabels_[b] = new QLabel(blockFrame_);
    blocks->addWidget(blockLabels_[b], b / 4, b % 4);
  }
  bar_ = new SegmentBar(blockFrame_);
  blocks->addWidget(bar_, 2, 0, 1, 4);
  layout->addWidget(blockFrame_);
  // This stays empty in write mode. In read mode the constructor moves bar_ into it, because
  // blockFrame_ is hidden there.
  auto* barOnly = new QHBoxLayout;  // read mode: the bar without the block frame
  layout->addLayout(barOnly);

  // The running operation and the log.
  operationFrame_ = new QGroupBox(this);
  auto* operation = new QHBoxLayout(operationFrame_);
  progress_ = new ProgressStrip(operationFrame_);
  abort_ = new QPushButton(operationFrame_);
  abort_->setAutoDefault(false);
  operation->addWidget(progress_, 1);
  operation->addWidget(abort_);
  layout->addWidget(operationFrame_);
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log_->setMinimumHeight(160);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The log keeps its newest line in view, also when the panels around it change its height,
  // unless the user has scrolled back to read.
  QScrollBar* logBar = log_->verticalScrollBar();
  // Following means the bar is at its maximum. Scrolling up stops following, and scrolling back to
  // the bottom starts it again.
  connect(logBar, &QScrollBar::valueChanged, this,
          [this, logBar](int value) { logFollows_ = value >= logBar->maximum(); });
  // A change of height or content moves the maximum; while following, the view jumps to the new
  // end so the newest line stays visible.
  connect(logBar, &QScrollBar::rangeChanged, this, [this, logBar](int, int maximum) {
    if (logFollows_) logBar->setValue(maximum);
  });
  layout->addWidget(log_, 1);

  // The advanced panel.
  auto* bottom = new QHBoxLayout;
  expand_ = new QToolButton(this);
  expand_->setIcon(ArrowIcon(style(), QStyle::SP_ArrowDown));
  expand_->setToolTip(QStringLiteral("Show the single steps and the command box"));
  reduce_ = new QToolButton(this);
  reduce_->setIcon(ArrowIcon(style(), QStyle::SP_ArrowUp));
  reduce_->setToolTip(QStringLiteral("Hide the single steps and the command box"));
  bottom->addWidget(expand_);
  bottom->addWidget(reduce_);
  bottom->addStretch(1);
  close_ = new QPushButton(this);
  close_->setAutoDefault(false);
  bottom->addWidget(close_);
  advanced_ = new QFrame(this);
  advanced_->setFrameShape(QFrame::StyledPanel);
  auto* adv = new QGridLayout(advanced_);
  openPort_ = new QPushButton(advanced_);
  closePort_ = new QPushButton(advanced_);
  setSpeed_ = new QPushButton(advanced_);
  enterSe_ = new QPushButton(advanced_);
  exitSe_ = new QPushButton(advanced_);
  flushCom_ = new QPushButton(advanced_);
  QPushButton* steps[] = {openPort_, closePort_, setSpeed_, enterSe_, exitSe_, flushCom_};
  // Two rows of three, with i / 3 as the row and i % 3 as the column: enterSe_ (i = 3) lands in
  // row 1, column 0. The command label and box take row 2.
  for (int i = 0; i < 6; ++i) {
    steps[i]->setAutoDefault(false);
    adv->addWidget(steps[i], i / 3, i % 3);
  }
  auto* cmdLabel = new QLabel(advanced_);
  cmdLabel->setText(Text(svc.T(msg::kCmdLabel)));
  command_ = new QLineEdit(advanced_);
  command_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  cmdLabel->setBuddy(command_);
  adv->addWidget(cmdLabel, 2, 0);
  adv->addWidget(command_, 2, 1, 1, 2);
  layout->addWidget(advanced_);
  layout->addLayout(bottom);

  // The fixed captions come first. Captions that depend on the mode are set by showChoices after
  // the state has opened.
  buildCaptions();

  // Opening: the state set up for this mode over the image.
  ReceiverWindowState& st = session_.state;
  // The window becomes the state's observer before Open, so whatever the state reports from then
  // on reaches these widgets.
  st.setObserver(this);
  st.Open(writeMode, image_);
  blockFrame_->setVisible(writeMode);
  blockFrame_->setEnabled(writeMode);
  if (!writeMode) {
    // Reparenting takes the bar out of the hidden block frame, so it can be shown in barOnly.
    bar_->setParent(this);
    barOnly->addWidget(bar_);
  }
  compare_->setVisible(writeMode);
  for (int b = 0; b < 8; ++b) blockLabels_[b]->setText(Text(BlockLabel(image_, b)));
  // The bar starts from the state's copy of all kSegmentCount segments. Later changes arrive
  // through segmentChanged.
  for (int s = 0; s < kSegmentCount; ++s) bar_->setSegment(s, st.segment(s));
  log_->setPlainText(Text(st.log()));
  operationFrame_->setEnabled(false);
  operationFrame_->setVisible(false);  // shown while an operation runs
  progress_->setProgress(0, {});
  // The panel's open or closed state lives in the session state, so a window opened again keeps
  // it.
  advanced_->setVisible(st.advancedPanel);
  expand_->setVisible(!st.advancedPanel);
  reduce_->setVisible(st.advancedPanel);
  // The order matters. refreshDevices may check the device option and call chooseDevice,
  // overriding the port showChoices just checked. showLink then sets the enabled states from the
  // result.
  showChoices();
  refreshDevices();
  showLink();

  // Menus of write mode.
  if (writeMode) {
    auto* dataMenu = new QMenu(data_);
    dataMenu->addAction(Text(svc.T(msg::kEraseDataAreaItem)), this, &ReceiverWindow::eraseDataArea);
    dataMenu->addAction(Text(svc.T(msg::kWriteCaption)), this, &ReceiverWindow::writeData);
    data_->setMenu(dataMenu);
    auto* eepromMenu = new QMenu(eeprom_);
    eepromMenu->addAction(Text(svc.T(msg::kEraseEepromItem)), this, &ReceiverWindow::eepromErase);
    eepromMenu->addAction(Text(svc.T(msg::kWriteEepromCaption)), this,
                          &ReceiverWindow::eepromReadOrWrite);
    eeprom_->setMenu(eepromMenu);
    auto* compareMenu = new QMenu(compare_);
    compareMenu->addAction(Text(svc.T(msg::kCompareAllBlocks)), this,
                           [this] { compareBlocks(true); });
    compareMenu->addAction(Text(svc.T(msg::kCompareEeprom)), this, &ReceiverWindow::compareEeprom);
    compareMenu->addAction(Text(svc.T(msg::kCompareSelectedBlocks)), this,
                           [this] { compareBlocks(false); });
    compare_->setMenu(compareMenu);
  } else {
    connect(data_, &QPushButton::clicked, this, &ReceiverWindow::readData);
    connect(eeprom_, &QPushButton::clicked, this, &ReceiverWindow::eepromReadOrWrite);
  }

  connect(connect_, &QPushButton::clicked, this, &ReceiverWindow::connectLink);
  connect(disconnect_, &QPushButton::clicked, this, &ReceiverWindow::disconnectLink);
  connect(abort_, &QPushButton::clicked, this, &ReceiverWindow::abortOperation);
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(saveLog_, &QPushButton::clicked, this, &ReceiverWindow::saveLog);
  connect(openPort_, &QPushButton::clicked, this, &ReceiverWindow::openPort);
  connect(closePort_, &QPushButton::clicked, this, &ReceiverWindow::closePort);
  connect(setSpeed_, &QPushButton::clicked, this, &ReceiverWindow::setSpeed);
  connect(enterSe_, &QPushButton::clicked, this, &ReceiverWindow::enterServiceMode);
  connect(exitSe_, &QPushButton::clicked, this, &ReceiverWindow::exitServiceMode);
  connect(flushCom_, &QPushButton::clicked, this, &ReceiverWindow::flushCom);
  // The command stays in the box, to be sent again or changed.
  connect(command_, &QLineEdit::returnPressed, this, [this] { sendCommand(command_->text()); });
  connect(expand_, &QToolButton::clicked, this, [this] { expandAdvanced(true); });
  connect(reduce_, &QToolButton::clicked, this, [this] { expandAdvanced(false); });
  connect(portLamp_, &Lamp::clicked, this, [this] {
    // lampJob may give no job; then the click does nothing. run still refuses while busy.
    if (const auto job = session_.state.lampJob(StepJob::Step::TogglePortLamp)) run(*job);
  });
  connect(connectedLamp_, &Lamp::clicked, this, [this] {
    if (const auto job = session_.state.lampJob(StepJob::Step::ToggleConnectedLamp)) run(*job);
  });
  // The first box is "&Full Firmware (2Mb)" in read mode and "Verify Writes" in write mode;
  // write mode's full-firmware box is chkFull_.
  connect(chkVerify_, &QCheckBox::clicked, this, [this](bool on) {
    ReceiverWindowState& st = session_.state;
    if (st.writeMode())
      st.writeOptions.verifyWrites = on;
    else
      st.SetFullFirmwareOption(on, image_);
  });
  connect(chkSmart_, &QCheckBox::clicked, this, [this](bool on) {
    ReceiverWindowState& st = session_.state;
    if (st.writeMode())
      st.writeOptions.ignoreEmptySpace = on;
    else
      st.readOptions.smartIo = on;
  });
  connect(chkFull_, &QCheckBox::clicked, this, [this](bool on) {
    // The state can refuse the change (a failed ID check). Re-reading writeOptions.fullFirmware
    // keeps the box in step with the state instead of with the click.
    session_.state.SetFullFirmwareOption(on, image_);
    chkFull_->setChecked(
        session_.state.writeOptions.fullFirmware);  // a refused ID check unticks it
  });
  // A "Com" option replaces the device; the drop-down or its option choose one.
  for (QRadioButton* com : ports_)
    connect(com, &QRadioButton::clicked, this, [this] {
      // Clearing both device fields makes the numbered port count again. showChoices reads an
      // empty portDevice the same way.
      session_.state.devicePath.clear();
      session_.state.portDevice.clear();
    });
  // On an empty list currentIndex() is -1, which chooseDevice ignores.
  connect(deviceOption_, &QRadioButton::clicked, this,
          [this] { chooseDevice(deviceBox_->currentIndex()); });
  connect(deviceBox_, &QComboBox::activated, this, [this](int entry) {
    deviceOption_->setChecked(true);
    chooseDevice(entry);
  });
  connect(portBox_, &QLineEdit::editingFinished, this, [this] {
    // PortBoxLeft applies the state's rules to the typed text, and the box shows the result, which
    // may differ from what was typed.
    session_.state.com4Box = Bytes(portBox_->text());
    session_.state.PortBoxLeft();
    portBox_->setText(Text(session_.state.com4Box));
  });
  bar_->clicked = [this](int s) {
    // While a worker runs, segment clicks are ignored, so the selection cannot change under a job.
    if (!busy()) session_.state.ClickSegment(s);
  };
  bar_->menuRequested = [this](const QPoint& at) { showBarMenu(at); };
  resize(620, 600);
}

// The worker is asked to abort and joined before any member goes. The engine is given back to the
// state, and the state drops its observer, since this window is going away.
ReceiverWindow::~ReceiverWindow() {
  // Closing is refused while a command runs; should the window go anyway, the worker stops at
  // its next check before the window's parts are gone.
  if (worker_.joinable()) {
    session_.engine.RequestAbort();
    worker_.join();
    session_.engine.setObserver(&session_.state);
  }
  session_.state.setObserver(nullptr);
}

// Every fixed caption comes from svc.T, so the texts follow the program's message table.
void ReceiverWindow::buildCaptions() {
  const Services& s = svc_;
  setWindowTitle(Text(s.T(msg::kReceiverIo)));
  optionFrame_->setTitle(Text(s.T(msg::kSetSerialOptions)));
  blockFrame_->setTitle(Text(s.T(msg::kBlocklist)));
  portLabel_->setText(Text(s.T(msg::kPortOpen)));
  connectedLabel_->setText(Text(s.T(msg::kReceiverConnected)));
  connect_->setText(Text(s.T(msg::kConnectCaption)));
  disconnect_->setText(Text(s.T(msg::kDisconnectCaption)));
  abort_->setText(Text(s.T(msg::kAbortCaption)));
  close_->setText(Text(s.T(msg::kClose)));
  compare_->setText(Text(s.T(msg::kCompareCaption)));
  openPort_->setText(Text(s.T(msg::kOpenPort)));
  closePort_->setText(Text(s.T(msg::kClosePort)));
  setSpeed_->setText(Text(s.T(msg::kSetSpeed)));
  enterSe_->setText(Text(s.T(msg::kEnterServiceMode)));
  exitSe_->setText(Text(s.T(msg::kExitServiceMode)));
  flushCom_->setText(Text(s.T(msg::kFlushCom)));
}

// The option boxes, port and speed as the state holds them for this mode.
void ReceiverWindow::showChoices() {
  // chkVerify_ and chkSmart_ change caption and bound option with the mode. chkFull_ always shows
  // writeOptions.fullFirmware, but only where full2MbVisible allows.
  const ReceiverWindowState& st = session_.state;
  const Services& s = svc_;
  if (st.writeMode()) {
    chkVerify_->setText(Text(s.T(msg::kVerifyWrites)));
    chkSmart_->setText(Text(s.T(msg::kIgnoreEmptySpace)));
    chkFull_->setText(Text(s.T(msg::kFullFirmwareOption)));
    data_->setText(Text(s.T(msg::kWriteCaption)));
    eeprom_->setText(Text(s.T(msg::kWriteEepromCaption)));
  } else {
    chkVerify_->setText(Text(s.T(msg::kFullFirmwareOption)));
    chkSmart_->setText(Text(s.T(msg::kSmartIo)));
    data_->setText(Text(s.T(msg::kReadCaption)));
    eeprom_->setText(Text(s.T(msg::kReadEepromCaption)));
  }
  chkVerify_->setChecked(st.writeMode() ? st.writeOptions.verifyWrites
                                        : st.readOptions.fullFirmware);
  chkSmart_->setChecked(st.writeMode() ? st.writeOptions.ignoreEmptySpace : st.readOptions.smartIo);
  chkFull_->setChecked(st.writeOptions.fullFirmware);
  chkFull_->setVisible(st.full2MbVisible());
  chkVerifyReads_->setChecked(st.readOptions.verifyReads);
  chkVerifyReads_->setVisible(!st.writeMode());
  chkReadFirst_->setChecked(st.writeOptions.readFirst);
  chkReadFirst_->setVisible(st.writeMode());
  // Clamping keeps a stored value outside 1..4 from indexing past the array: 0 checks Com1 and 7
  // checks the fourth button.
  if (st.portDevice.empty())
    ports_[std::clamp(st.portOption, 1, 4) - 1]->setChecked(true);
  else
    deviceOption_->setChecked(true);
  portBox_->setText(Text(st.com4Box));
  for (int i = 0; i < 3; ++i) speeds_[i]->setChecked(st.speedOption == kSpeeds[i]);
}

// It is a first start when neither a saved COM port setting nor a chosen device exists.
// MakeDeviceChoice then decides the entry shown and whether the device option should be taken.
void ReceiverWindow::refreshDevices() {
  ReceiverWindowState& st = session_.state;
  const serial::PortRoots& roots = session_.portRoots;
  const bool firstStart =
      svc_.settings.get(settings::kComPort).empty() && st.portDevice.empty();
  devices_ = MakeDeviceChoice(serial::ListPorts(roots), st.portDevice, firstStart, roots);
  deviceBox_->clear();
  // The adapters' own names come from the system, not from the program's texts.
  for (const DeviceEntry& e : devices_.entries) deviceBox_->addItem(QString::fromUtf8(e.caption));
  deviceBox_->setCurrentIndex(devices_.selected);
  // With no ports listed, the device option and list are disabled, so a Com port is the only
  // choice.
  deviceOption_->setEnabled(!devices_.entries.empty());
  deviceBox_->setEnabled(!devices_.entries.empty());
  if (devices_.deviceOption) {
    deviceOption_->setChecked(true);
    chooseDevice(devices_.selected);
  }
  // Notices from the device choice go into the state's log like any other line.
  for (const std::string& line : devices_.notice) st.LogItem(line);
}

void ReceiverWindow::chooseDevice(int entry) {
  // Out-of-range entries, including -1 from an empty list, leave the state's device untouched.
  if (entry < 0 || entry >= static_cast<int>(devices_.entries.size())) return;
  const DeviceEntry& e = devices_.entries[static_cast<size_t>(entry)];
  session_.state.devicePath = e.path;
  session_.state.portDevice = e.key;
}

// Runs before each command whose job depends on port, speed or options. A port button that is not
// checked leaves portOption as it was, so a chosen device keeps the last number. PortBoxLeft runs
// again because the box may still have focus, with no editingFinished yet. The full-firmware boxes
// are not read here; their click handlers already applied them.
void ReceiverWindow::pullChoices() {
  ReceiverWindowState& st = session_.state;
  for (int i = 0; i < 4; ++i)
    if (ports_[i]->isChecked()) st.portOption = i + 1;
  st.com4Box = Bytes(portBox_->text());
  st.PortBoxLeft();
  for (int i = 0; i < 3; ++i)
    if (speeds_[i]->isChecked()) st.speedOption = kSpeeds[i];
  if (st.writeMode()) {
    st.writeOptions.verifyWrites = chkVerify_->isChecked();
    st.writeOptions.ignoreEmptySpace = chkSmart_->isChecked();
    st.writeOptions.readFirst = chkReadFirst_->isChecked();
  } else {
    st.readOptions.smartIo = chkSmart_->isChecked();
    st.readOptions.verifyReads = chkVerifyReads_->isChecked();
  }
}

void ReceiverWindow::showLink() {
  const ReceiverWindowState& st = session_.state;
  const Lights& l = st.lights();
  portLamp_->setLit(l.portOpen);
  connectedLamp_->setLit(l.connected);
  speedLabel_->setText(Text(l.speedLabel));
  // A control is idle only when no worker is joinable and the state runs nothing. So during a job
  // every control here is disabled, and only the abort button in the operation frame stays usable.
  const bool idle = !busy() && !st.running();
  data_->setEnabled(idle && l.dataButton);
  eeprom_->setEnabled(idle && l.eepromButton);
  compare_->setEnabled(idle && l.compareButton);
  connect_->setEnabled(idle);
  disconnect_->setEnabled(idle);
  portFrame_->setEnabled(idle && st.portFrameEnabled);
  speedFrame_->setEnabled(idle && st.speedFrameEnabled);
  optionFrame_->setEnabled(idle);
  close_->setEnabled(idle);
  saveLog_->setEnabled(idle);
  advanced_->setEnabled(idle);
  const std::string& caption = st.facts().receiverCaption;
  // An empty receiver caption falls back to the plain title "Receiver".
  receiverFrame_->setTitle(caption.empty() ? QStringLiteral("Receiver") : Text(caption));
}

void ReceiverWindow::logLineAdded(const std::string& line, bool replacedLast) {
  // BlockUnderCursor on the last block also takes the separator before it, so the old line and its
  // line break go. appendPlainText then adds the new line in its place.
  if (replacedLast) {
    QTextCursor c(log_->document()->lastBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.removeSelectedText();
  }
  log_->appendPlainText(Text(line));
  // A new line always turns following back on and scrolls to the end, even after the user scrolled
  // back.
  logFollows_ = true;
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void ReceiverWindow::progressChanged(const Progress& p) {
  // For caption "Reading" at 40 percent this gives "Reading (40%)".
  std::string text = p.caption + " (" + std::to_string(p.percent) + "%)";
  // Beyond a few seconds the rate is known well enough to say how long the rest takes.
  const double seconds = operationClock_.isValid() ? operationClock_.elapsed() / 1000.0 : 0;
  // Before 3 seconds, or with nothing done yet, only the percentage shows. With no valid clock,
  // seconds is 0 and so is skipped. Example: 30720 done after 10 s is 3072 per second, shown as
  // "3.0 KB/s".
  if (seconds >= 3 && p.done > 0) {
    const double rate = p.done / seconds;
    char kb[32];
    std::snprintf(kb, sizeof kb, "%.1f KB/s", rate / 1024);
    text += "  " + std::string(kb);
    const int64_t left = SecondsLeft(p, seconds);
    // A negative value from SecondsLeft adds nothing; 65 adds ", 1:05 left".
    if (left >= 0) text += ", " + Clock(left) + " left";
  }
  progress_->setProgress(p.percent, Text(text));
}

void ReceiverWindow::lightsChanged(const Lights&) {
  showLink();
}

void ReceiverWindow::segmentChanged(int s, const Segment& segment) {
  bar_->setSegment(s, segment);
}

// Starting restarts the clock, shows the frame, collapses the advanced panel (and saves that in
// the state), moves focus to Abort and clears the strip. Ending invalidates the clock, so
// progressChanged stops showing a rate.
void ReceiverWindow::operationChanged(bool running, const std::string& caption) {
  if (running) {
    operationClock_.start();
    operationCaption_ = caption;
    operationFrame_->setTitle(Text(caption));
    operationFrame_->setEnabled(true);
    operationFrame_->setVisible(true);
    expandAdvanced(false);
    abort_->setFocus();
    progress_->setProgress(0, {});
  } else {
    operationClock_.invalidate();
    operationFrame_->setTitle({});
    operationFrame_->setEnabled(false);
    operationFrame_->setVisible(false);
  }
  showLink();
}

// The frame title is cleared when an operation ends, so this is empty while idle.
QString ReceiverWindow::operationCaption() const {
  return operationFrame_->title();
}

void ReceiverWindow::run(ReceiverJob job) {
  // Only one worker at a time. A second call while one runs is ignored, not queued.
  if (busy()) return;
  ReceiverEngine& e = session_.engine;
  // The engine gets the known ID locations, an empty event pump and the Bridge as observer before
  // the thread starts. The worker never touches the window's widgets or state directly.
  e.setKnownIdLocations(knownIds_);
  // The worker has no events of its own to let through: this thread keeps running its loop.
  e.setEventPump(serial::EventPump());
  e.setObserver(bridge_.get());
  showLink();
  // From here until the worker is joined the engine is the worker's alone.
  worker_ = std::thread([this, job = std::move(job)]() mutable {
    // The result is shared, so the queued call can carry it, bytes and all, without copying it.
    auto result = std::make_shared<JobResult>(RunJob(session_.engine, job));
    QMetaObject::invokeMethod(
        this,
        [this, job = std::move(job), result] {
          // The worker ends right after posting this call, so the join returns at once. From here
          // busy() is false and the engine belongs to this thread again.
          worker_.join();
          // The engine reports to the state directly again before JobEnded, so reports made
          // outside a job skip the Bridge.
          session_.engine.setObserver(&session_.state);
          // This writes the caller's string, so the next opening of the window starts from the
          // updated locations.
          knownIds_ = result->facts.knownIdLocations;
          session_.state.JobEnded(job, *result);
          // Only read jobs replace bytesRead_. readRan_ stays set for the rest of this opening, so
          // bytesRead() keeps giving the last read.
          if (std::holds_alternative<ReadJob>(job)) {
            bytesRead_ = std::move(result->bytes);
            readRan_ = true;
          }
          showLink();
          // Emitted after the state and controls are updated, so a listener sees the finished
          // result.
          emit operationFinished();
        },
        Qt::QueuedConnection);
  });
}

void ReceiverWindow::connectLink() {
  if (busy()) return;
  pullChoices();
  run(session_.state.connectJob());
}

void ReceiverWindow::disconnectLink() {
  if (busy()) return;
  pullChoices();
  run(session_.state.disconnectJob());
}

void ReceiverWindow::readData() {
  if (busy()) return;
  pullChoices();
  run(session_.state.readJob(image_));
}

void ReceiverWindow::writeData() {
  if (busy()) return;
  pullChoices();
  ReceiverWindowState& st = session_.state;
  // writeJob may give no job, for example when the state turns the write down; then nothing runs.
  if (auto job = st.writeJob(image_, st.writeOptions)) run(std::move(*job));
}

void ReceiverWindow::eraseDataArea() {
  if (busy()) return;
  // Erase jobs take no port or option choices, so pullChoices is skipped.
  run(EraseDataAreaJob{});
}

void ReceiverWindow::eepromReadOrWrite() {
  if (busy()) return;
  pullChoices();
  run(session_.state.eepromJob());
}

void ReceiverWindow::eepromErase() {
  if (busy()) return;
  run(EepromJob{EepromJob::Action::Erase, {}});
}

void ReceiverWindow::compareBlocks(bool all) {
  if (busy()) return;
  pullChoices();
  ReceiverWindowState& st = session_.state;
  run(st.compareJob(all, image_, st.fullFirmware()));
}

void ReceiverWindow::compareEeprom() {
  if (busy()) return;
  run(EepromJob{EepromJob::Action::Compare, {}});
}

void ReceiverWindow::abortOperation() {
  // The abort request goes through the state, not the busy guard, so it also works while the
  // worker runs.
  session_.state.AbortCommand();
}

void ReceiverWindow::openPort() {
  if (busy()) return;
  pullChoices();
  // Opening a port and setting the speed use the widget choices, so they pull them first. The
  // other steps act on the link as it stands.
  run(session_.state.stepJob(StepJob::Step::OpenPort));
}

void ReceiverWindow::closePort() {
  if (busy()) return;
  run(session_.state.stepJob(StepJob::Step::ClosePort));
}

void ReceiverWindow::setSpeed() {
  if (busy()) return;
  pullChoices();
  run(session_.state.stepJob(StepJob::Step::SetSpeed));
}

void ReceiverWindow::enterServiceMode() {
  if (busy()) return;
  run(session_.state.stepJob(StepJob::Step::EnterServiceMode));
}

void ReceiverWindow::exitServiceMode() {
  if (busy()) return;
  run(session_.state.stepJob(StepJob::Step::ExitServiceMode));
}

void ReceiverWindow::flushCom() {
  if (busy()) return;
  run(session_.state.stepJob(StepJob::Step::FlushCom));
}

void ReceiverWindow::sendCommand(const QString& command) {
  // An empty command is ignored.
  if (busy() || command.isEmpty()) return;
  run(session_.state.stepJob(StepJob::Step::Command, Bytes(command)));
}

void ReceiverWindow::expandAdvanced(bool expand) {
  // The state records the panel's state, so the next opening shows the panel the same way.
  session_.state.ExpandAdvanced(expand);
  advanced_->setVisible(expand);
  expand_->setVisible(!expand);
  reduce_->setVisible(expand);
  showLink();
}

void ReceiverWindow::showBarMenu(const QPoint& global) {
  ReceiverWindowState& st = session_.state;
  // The bar's menu is only offered in write mode and while idle.
  if (!st.writeMode() || busy()) return;
  QMenu menu(this);
  QAction* all = menu.addAction(QStringLiteral("Select All"));
  QAction* none = menu.addAction(QStringLiteral("Select Non"));
  QAction* initial = menu.addAction(QStringLiteral("Initial Selection"));
  QAction* dataOnly = menu.addAction(QStringLiteral("Select DataArea Only"));
  QAction* firmwareOnly = menu.addAction(QStringLiteral("Select Firmware Only"));
  // The data-only and firmware-only selections apply only with full firmware, so they are hidden
  // otherwise.
  dataOnly->setVisible(st.writeOptions.fullFirmware);
  firmwareOnly->setVisible(st.writeOptions.fullFirmware);
  // exec blocks until the menu closes and returns null when nothing was picked, which matches none
  // of the actions.
  QAction* chosen = menu.exec(global);
  if (chosen == all) st.SelectAll();
  if (chosen == none) st.SelectNone();
  if (chosen == initial) st.InitialSelection(image_);
  if (chosen == dataOnly) st.SelectDataAreaOnly();
  if (chosen == firmwareOnly) st.SelectFirmwareOnly();
}

void ReceiverWindow::saveLog() {
  const std::vector<FileFilter> filters = {{svc_.T(msg::kTextFiles), "*.txt"},
                                           {svc_.T(msg::kAllFiles), "*.*"}};
  const FileChoice c =
      svc_.ui.chooseFile(FileDialog::Save, "Save log", "Receiver-log.txt", filters, 0);
  // A cancelled dialog or an empty path saves nothing. MayOverwrite then asks before an existing
  // file is replaced.
  if (c.outcome != FileChoice::Outcome::Chosen || c.path.empty()) return;
  if (!MayOverwrite(svc_, c.path)) return;
  const std::string now =
      Bytes(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  std::string error;
  // The time of saving goes to LogForSaving, and any write failure is reported with its path.
  if (!WriteFileReplacing(c.path, session_.state.LogForSaving(now), error))
    ReportWriteError(svc_, c.path, error);
}

void ReceiverWindow::closeEvent(QCloseEvent* event) {
  // While a command runs the window stays, as its disabled close button says.
  if (busy() || !session_.state.Close()) {
    event->ignore();
    return;
  }
  event->accept();
}

void ReceiverWindow::reject() {
  // QDialog::reject would hide the dialog without a close event. Routing Escape through close()
  // applies closeEvent's rules.
  close();  // Escape goes through the same closing rules
}

}  // namespace tolvarin::receiver
