/*
 * Builds the program's main window: a compact left column with the file fields, commands and block
 * list, and, when first expanded, a right column with the list frames and custom buttons. Most
 * commands go through run, which copies the widgets into the controller's form state (pullForm),
 * runs the controller, then pushes the document and form state back (refresh). pushing_ marks that
 * push so the widgets' change handlers do not write back. Widths are kept in twips and converted
 * through the screen's logical resolution. The window also handles the block list's context menu,
 * dropped files, the modal list editor and receiver windows, help, and closing together with the
 * other windows.
 */
#include "gui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "core/data_area.h"
#include "core/setting_keys.h"
#include "gui/elided_label.h"
#include "gui/help_window.h"
#include "lists/list_common.h"
#include "lists/list_editor_window.h"
#include "qt/built_in_icons.h"
#include "qt/latin1.h"
#include "receiver/receiver_window.h"
#include "viewers/block_viewer_window.h"
#include "viewers/list_viewer_window.h"

namespace tolvarin {
namespace {

// The menu's separator: a disabled item, as the block list has always shown it.
constexpr const char* kSeparator = "    -----------";

// Twips of the layouts and the move.
constexpr int kCompactTwips = 6165;
// At 96 logical dots per inch this is 732 pixels, against 411 for the compact layout.
constexpr int kExpandedTwips = 10980;
// On expanding, the window moves left by this much (160 pixels at 96 dots per inch); on reducing,
// it moves right by the same amount.
constexpr int kMoveTwips = 2400;

// The list a block line stands for: exactly "TCS" or "TPT", as the menu names them.
std::optional<ListType> ListTypeOfBlockRow(const Document& doc, int row) {
  // Checked against the fixed block count, not against how many lines the list shows.
  if (row < 0 || row >= kBlockCount) return std::nullopt;
  if (doc.blocks[row].name == "TCS") return ListType::Channels;
  if (doc.blocks[row].name == "TPT") return ListType::Transponders;
  return std::nullopt;
}

// A button's or label's text from the table, and its tip when it has one.
template <typename Widget>
void Caption(const MessageTable& t, Widget* w, int text, int tip) {
  w->setText(Text(t[text]));
  // A negative tip index means the widget keeps whatever tool tip it already has.
  if (tip >= 0) w->setToolTip(Text(t[tip]));
}

}  // namespace

std::string FileFieldText(const std::string& name) {
  // A name without any '/' or '\\' gives an empty field.
  const size_t sep = name.find_last_of("/\\");
  std::string part = sep == std::string::npos ? std::string() : name.substr(sep + 1);
  // Names of 51 or more characters become the first 3, then "...", then the last 44, which is 50
  // characters; for example, a 60-character name keeps characters 0 to 2 and 16 to 59.
  if (part.size() >= 51) part = part.substr(0, 3) + "..." + part.substr(part.size() - 44);
  return part;
}

// Candidates in order: the build's help directory when defined, the installed share/tolvarin/help,
// then help beside the executable. The first one holding Interface.htm wins, and an empty string
// means none was found.
QString HelpDirectory() {
  const QString exe = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
#ifdef TOLVARIN_BUILD_HELP_DIR
      QStringLiteral(TOLVARIN_BUILD_HELP_DIR),
#endif
      exe + QStringLiteral("/../share/tolvarin/help"), exe + QStringLiteral("/help")};
  for (const QString& dir : candidates)
    if (QFileInfo(dir + QStringLiteral("/Interface.htm")).isFile()) return QDir(dir).absolutePath();
  return {};
}

QPushButton* MainWindow::button(QWidget* parent) {
  auto* b = new QPushButton(parent);
  // Not auto-default, so a focused button does not take over the default-button role.
  b->setAutoDefault(false);
  return b;
}

MainWindow::MainWindow(AppController& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setWindowTitle(QStringLiteral("Tolvarin v" TOLVARIN_VERSION));
  setAcceptDrops(true);
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  leftPanel_ = new QWidget(central);
  auto* left = new QVBoxLayout(leftPanel_);
  left->setContentsMargins(0, 0, 0, 0);
  auto* right = new QVBoxLayout;
  rightColumn_ = right;
  // The left column does not stretch; the right column takes any extra width.
  columns->addWidget(leftPanel_, 0);
  columns->addLayout(right, 1);

  // File management: the four fields and the file and receiver commands.
  fileFrame_ = new QGroupBox(central);
  auto* fileGrid = new QGridLayout(fileFrame_);
  fileCaption_ = new QLabel(fileFrame_);
  sizeCaption_ = new QLabel(fileFrame_);
  statusCaption_ = new QLabel(fileFrame_);
  typeCaption_ = new QLabel(fileFrame_);
  // A long file name or firmware ID is shortened in the middle, whole in the tool tip.
  file_ = new ElidedLabel(fileFrame_);
  size_ = new QLabel(fileFrame_);
  // "-" is what showStatus writes when the file is unchanged or none is loaded.
  status_ = new QLabel(QStringLiteral("-"), fileFrame_);
  type_ = new ElidedLabel(fileFrame_);
  QLabel* captions[] = {fileCaption_, sizeCaption_, statusCaption_, typeCaption_};
  QLabel* values[] = {file_, size_, status_, type_};
  // The size and status can be selected and copied from once the window is on screen
  // (finishAfterFirstPaint).
  for (int r = 0; r < 4; ++r) {
    fileGrid->addWidget(captions[r], r, 0);
    values[r]->setMinimumWidth(150);
    fileGrid->addWidget(values[r], r, 1);
  }
  load_ = button(fileFrame_);
  save_ = button(fileFrame_);
  readSat_ = button(fileFrame_);
  writeSat_ = button(fileFrame_);
  config_ = button(fileFrame_);
  fileGrid->addWidget(load_, 0, 2);
  fileGrid->addWidget(save_, 1, 2);
  fileGrid->addWidget(readSat_, 2, 2);
  fileGrid->addWidget(writeSat_, 3, 2);
  fileGrid->addWidget(config_, 4, 2);
  fileGrid->setColumnStretch(1, 1);
  left->addWidget(fileFrame_);

  // Controls: the scope and the block and list commands.
  controlFrame_ = new QGroupBox(central);
  auto* controlGrid = new QGridLayout(controlFrame_);
  optData_ = new QRadioButton(controlFrame_);
  optBlock_ = new QRadioButton(controlFrame_);
  optArea_ = new QRadioButton(controlFrame_);
  // The button ids are the BlockScope values, so checkedId and button(id) convert directly to and
  // from the form's scope.
  scope_ = new QButtonGroup(this);
  scope_->addButton(optData_, static_cast<int>(BlockScope::DataOnly));
  scope_->addButton(optBlock_, static_cast<int>(BlockScope::FullBlock));
  scope_->addButton(optArea_, static_cast<int>(BlockScope::WholeArea));
  // Only the starting choice; refresh then checks the button of the form's scope.
  optData_->setChecked(true);
  controlGrid->addWidget(optData_, 0, 0);
  controlGrid->addWidget(optBlock_, 0, 1);
  controlGrid->addWidget(optArea_, 0, 2);
  readBlock_ = button(controlFrame_);
  saveBlock_ = button(controlFrame_);
  clearBlock_ = button(controlFrame_);
  viewBlock_ = button(controlFrame_);
  viewList_ = button(controlFrame_);
  about_ = button(controlFrame_);
  swap_ = button(controlFrame_);
  cleanup_ = button(controlFrame_);
  export_ = button(controlFrame_);
  import_ = button(controlFrame_);
  controlGrid->addWidget(readBlock_, 1, 0);
  controlGrid->addWidget(saveBlock_, 1, 1);
  controlGrid->addWidget(clearBlock_, 1, 2);
  controlGrid->addWidget(viewBlock_, 2, 0);
  controlGrid->addWidget(viewList_, 2, 1);
  controlGrid->addWidget(about_, 2, 2);
  controlGrid->addWidget(swap_, 3, 0, 1, 2);
  controlGrid->addWidget(cleanup_, 3, 2);
  controlGrid->addWidget(export_, 4, 0, 1, 2);
  controlGrid->addWidget(import_, 4, 2);
  left->addWidget(controlFrame_);

  list_ = new QListWidget(central);
  // A fixed-width font keeps the columns of the block lines aligned.
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list_->setMinimumHeight(150);
  left->addWidget(list_, 1);

  auto* tools = new QHBoxLayout;
  help_ = new QToolButton(central);
  // The theme's help icon, where the desktop has one, arrives after the first paint
  // (finishAfterFirstPaint); until then, and without one, the button reads "?".
  help_->setText(QStringLiteral("?"));
  help_->setToolTip(QStringLiteral("Help"));
  expand_ = new QToolButton(central);
  expand_->setIcon(ArrowIcon(style(), QStyle::SP_ArrowRight));
  expand_->setToolTip(QStringLiteral("Show the list converters and the custom buttons"));
  reduce_ = new QToolButton(central);
  reduce_->setIcon(ArrowIcon(style(), QStyle::SP_ArrowLeft));
  reduce_->setToolTip(QStringLiteral("Hide the list converters and the custom buttons"));
  tools->addWidget(help_);
  tools->addStretch(1);
  tools->addWidget(expand_);
  tools->addWidget(reduce_);
  left->addLayout(tools);

  // The list frames of the expanded layout are built when it is first shown (buildListFrames).
  config_->setObjectName(QStringLiteral("CmdConfig"));

  // The custom buttons and the editors of the exported texts.
  advancedFrame_ = new QGroupBox(central);
  auto* advanced = new QGridLayout(advancedFrame_);
  custom1_ = button(advancedFrame_);
  custom2_ = button(advancedFrame_);
  editTcs_ = button(advancedFrame_);
  editTpt_ = button(advancedFrame_);
  editTcs_->setText(QStringLiteral("Edit TCS Text"));
  editTcs_->setToolTip(QStringLiteral("Open the channel list text in its editor"));
  editTpt_->setText(QStringLiteral("Edit TPT Text"));
  editTpt_->setToolTip(QStringLiteral("Open the transponder list text in its editor"));
  advanced->addWidget(custom1_, 0, 0);
  advanced->addWidget(custom2_, 0, 1);
  advanced->addWidget(editTcs_, 1, 0);
  advanced->addWidget(editTpt_, 1, 1);
  editLists_ = button(advancedFrame_);
  editLists_->setText(QStringLiteral("Edit list…"));
  editLists_->setToolTip(
      QStringLiteral("Edit the channel and transponder lists of the image in a table"));
  advanced->addWidget(editLists_, 2, 0, 1, 2);
  right->addWidget(advancedFrame_);
  right->addStretch(1);

  setCentralWidget(central);
  statusBar()->setSizeGripEnabled(false);
  // The filter re-elides the status text whenever the bar is resized or shown.
  statusBar()->installEventFilter(this);
  statusFull_ = QStringLiteral("...");
  statusBar()->showMessage(statusFull_);

  // These commands are enabled or disabled together from fileCommandsEnabled in refresh.
  needFile_ = {save_, saveBlock_, readBlock_, clearBlock_, viewBlock_,
               swap_, cleanup_,   writeSat_,  export_,     import_};
  // The list frames do not exist yet; they are translated when buildListFrames makes them.
  Form1_Translate();

  // The viewers read the image and the list files as they are when opened.
  openBlockViewer = [this] {
    const MainFormState& f = app_.form();
    auto* viewer = new BlockViewerWindow(app_.services(), app_.document(), f.lists, f.selectedBlock,
                                         f.scope == BlockScope::WholeArea, this);
    viewer->setWindowIcon(windowIcon());
    viewer->show();
  };
  openListViewer = [this] {
    const MainFormState& f = app_.form();
    // The list files named in the binary boxes are read again each time the viewer opens.
    const ListViewerContent content = LoadViewerLists(
        app_.services(), f.lists, app_.document().blockSize, f.tcsBinBox, f.tptBinBox);
    auto* viewer = new ListViewerWindow(content, this);
    viewer->setWindowIcon(windowIcon());
    viewer->show();
  };

  // Wiring: each command runs in the controller; the window shows what changed.
  connect(load_, &QPushButton::clicked, this, &MainWindow::loadBin);
  connect(save_, &QPushButton::clicked, this, [this] { run([this] { app_.SaveBin(); }); });
  connect(readBlock_, &QPushButton::clicked, this, [this] { run([this] { app_.ReadBlock(); }); });
  connect(saveBlock_, &QPushButton::clicked, this, [this] { run([this] { app_.SaveBlock(); }); });
  connect(clearBlock_, &QPushButton::clicked, this, [this] { run([this] { app_.ClearBlock(); }); });
  connect(viewBlock_, &QPushButton::clicked, this, [this] {
    run([this] {
      // The viewer opens only when a block is selected; the status is shown again either way.
      if (app_.CheckBlockSelected("View") && openBlockViewer) openBlockViewer();
      app_.ShowStatus();
    });
  });
  connect(viewList_, &QPushButton::clicked, this, [this] {
    // Pulls the boxes so the viewer reads the file names just typed; there is no refresh
    // afterwards because nothing in the form changes.
    pullForm();
    if (openListViewer) openListViewer();
  });
  connect(about_, &QPushButton::clicked, this, [this] {
    if (openAbout) openAbout();
  });
  // Through run: what was typed into the boxes and ticked is taken over before the window
  // shows the state again.
  connect(config_, &QPushButton::clicked, this, [this] {
    run([this] {
      if (openConfiguration) openConfiguration();
    });
  });
  // Default hooks; replacing them changes what the receiver buttons do without touching the
  // wiring.
  openReadSat = [this] { readSat(); };
  openWriteSat = [this] { writeSat(); };
  connect(readSat_, &QPushButton::clicked, this, [this] {
    if (openReadSat) openReadSat();
  });
  connect(writeSat_, &QPushButton::clicked, this, [this] {
    if (openWriteSat) openWriteSat();
  });
  connect(swap_, &QPushButton::clicked, this, [this] { run([this] { app_.SwapDiseqc(); }); });
  connect(cleanup_, &QPushButton::clicked, this,
          [this] { run([this] { app_.CleanupTransponders(); }); });
  connect(export_, &QPushButton::clicked, this,
          [this] { run([this] { app_.ExportMemoryToText(); }); });
  connect(import_, &QPushButton::clicked, this,
          [this] { run([this] { app_.ImportTextToMemory(); }); });
  connect(help_, &QToolButton::clicked, this, &MainWindow::showHelp);
  for (int i : {0, 1})
    connect(customButton(i), &QPushButton::clicked, this, [this, i] {
      // A custom button click goes through run, so the hook sees the current boxes and the window
      // refreshes afterwards.
      if (customButtonClicked) run([this, i] { customButtonClicked(i); });
    });
  for (ListKindId kind : {ListKindId::Channels, ListKindId::Transponders})
    connect(editButton(kind), &QPushButton::clicked, this, [this, kind] {
      if (editTextClicked) run([this, kind] { editTextClicked(kind); });
    });
  // The button opens the editor on the channel tab; editLists does its own pull and refresh.
  connect(editLists_, &QPushButton::clicked, this, [this] { editLists(ListType::Channels); });
  connect(expand_, &QToolButton::clicked, this, [this] { Form_Expand(true); });
  connect(reduce_, &QToolButton::clicked, this, [this] { Form_Reduce(true); });
  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { openBlockLine(list_->row(item)); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // refresh clears and refills the list, which emits currentRowChanged, first with -1; without
    // the pushing_ guard that would overwrite the form's selection.
    if (!pushing_) app_.form().selectedBlock = row;
  });
  connect(scope_, &QButtonGroup::idClicked, this,
          [this](int id) { app_.form().scope = static_cast<BlockScope>(id); });
  // The block menu opens on a right click over the list, and on the menu key for the
  // selected line.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  // refresh fills the compact widgets; applyWidth then builds the list frames only if the stored
  // layout is expanded.
  refresh();
  applyWidth();
}

// The list frames: binary and text file boxes with their choosers, the conversions, the
// maximum boxes and the options. Only the expanded layout shows them, and their boxes and
// editable lists are the costliest widgets of the window, so the compact window starts without
// them; the form state keeps what they show until then.
void MainWindow::buildListFrames() {
  // Runs once; every later call returns here.
  if (tcsFrame_) return;
  QWidget* central = centralWidget();
  // Insertion index in the right column: the channel frame goes to 0 and the transponder frame to
  // 1, above the custom buttons.
  int at = 0;
  auto listFrame = [&](QGroupBox*& frame, QPushButton*& binButton, QLineEdit*& bin,
                       QPushButton*& txtButton, QLineEdit*& txt, QPushButton*& toText,
                       QPushButton*& toBinary, QLabel*& maxLabel, QComboBox*& max,
                       QCheckBox*& option) {
    frame = new QGroupBox(central);
    frame->hide();  // shown by applyWidth, after the captions and values are in
    auto* grid = new QGridLayout(frame);
    binButton = button(frame);
    txtButton = button(frame);
    bin = new QLineEdit(frame);
    txt = new QLineEdit(frame);
    toText = button(frame);
    toText->setIcon(ArrowIcon(style(), QStyle::SP_ArrowDown));
    toBinary = button(frame);
    toBinary->setIcon(ArrowIcon(style(), QStyle::SP_ArrowUp));
    grid->addWidget(binButton, 0, 0);
    grid->addWidget(bin, 0, 1);
    grid->addWidget(toText, 0, 2);
    grid->addWidget(txtButton, 1, 0);
    grid->addWidget(txt, 1, 1);
    grid->addWidget(toBinary, 1, 2);
    maxLabel = new QLabel(frame);
    max = new QComboBox(frame);
    max->setEditable(true);
    // NoInsert keeps a typed count from being added to the list of choices.
    max->setInsertPolicy(QComboBox::NoInsert);
    // A typed count is the limit: completing "20" to "2000" would export a hundred times more.
    max->setCompleter(nullptr);
    // Keys arrive at the line edit and focus changes at both, so eventFilter watches both to
    // filter keys and to validate on leaving.
    max->installEventFilter(this);
    max->lineEdit()->installEventFilter(this);
    // The label's mnemonic moves focus to the box.
    maxLabel->setBuddy(max);
    option = new QCheckBox(frame);
    bin->setMinimumWidth(60);
    txt->setMinimumWidth(60);
    grid->addWidget(maxLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(max, 2, 1);
    grid->addWidget(option, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    rightColumn_->insertWidget(at++, frame);
  };
  listFrame(tcsFrame_, tcsBinButton_, tcsBin_, tcsTxtButton_, tcsTxt_, tcs2Txt_, txt2Tcs_,
            tcsMaxLabel_, tcsMax_, clean_);
  listFrame(tptFrame_, tptBinButton_, tptBin_, tptTxtButton_, tptTxt_, tpt2Txt_, txt2Tpt_,
            tptMaxLabel_, tptMax_, pioneer_);
  // Tab goes from the left column along each row of the frames, as they read, and on to the
  // custom buttons, as if the frames had always been there.
  QWidget* chain[] = {reduce_, tcsBinButton_, tcsBin_,       tcs2Txt_, tcsTxtButton_,
                      tcsTxt_, txt2Tcs_,      tcsMax_,       clean_,   tptBinButton_,
                      tptBin_, tpt2Txt_,      tptTxtButton_, tptTxt_,  txt2Tpt_,
                      tptMax_, pioneer_};
  // Chains each widget to the next: 17 widgets, 16 calls.
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  // The controls carry the form's names, so a driver (or a test) finds them.
  const std::pair<QWidget*, const char*> names[] = {
      {tcsBin_, "TxtTCS"},          {tcsTxt_, "TxtTCSTxt"},       {tptBin_, "TxtTPT"},
      {tptTxt_, "TxtTPTTxt"},       {tcsMax_, "CmbTCS"},          {tptMax_, "CmbTPT"},
      {clean_, "ChkClean"},         {pioneer_, "ChkPioneer"},     {tcsBinButton_, "CmdTCSBin"},
      {tcsTxtButton_, "CmdTCSTxt"}, {tcs2Txt_, "CmdTCS2Txt"},     {txt2Tcs_, "CmdTxt2TCS"},
      {tptBinButton_, "CmdTPTBin"}, {tptTxtButton_, "CmdTPTTxt"}, {tpt2Txt_, "CmdTPT2Txt"},
      {txt2Tpt_, "CmdTxt2TPT"}};
  for (const auto& [w, name] : names) w->setObjectName(QLatin1String(name));

  const ListKindId tcs = ListKindId::Channels, tpt = ListKindId::Transponders;
  // Each conversion and chooser goes through run, so it sees what was just typed into the boxes.
  connect(tcs2Txt_, &QPushButton::clicked, this,
          [this, tcs] { run([this, tcs] { app_.ConvertBinaryToText(tcs); }); });
  connect(txt2Tcs_, &QPushButton::clicked, this,
          [this, tcs] { run([this, tcs] { app_.ConvertTextToBinary(tcs); }); });
  connect(tpt2Txt_, &QPushButton::clicked, this,
          [this, tpt] { run([this, tpt] { app_.ConvertBinaryToText(tpt); }); });
  connect(txt2Tpt_, &QPushButton::clicked, this,
          [this, tpt] { run([this, tpt] { app_.ConvertTextToBinary(tpt); }); });
  connect(tcsBinButton_, &QPushButton::clicked, this,
          [this, tcs] { run([this, tcs] { app_.ChooseListFile(tcs, false); }); });
  connect(tcsTxtButton_, &QPushButton::clicked, this,
          [this, tcs] { run([this, tcs] { app_.ChooseListFile(tcs, true); }); });
  connect(tptBinButton_, &QPushButton::clicked, this,
          [this, tpt] { run([this, tpt] { app_.ChooseListFile(tpt, false); }); });
  connect(tptTxtButton_, &QPushButton::clicked, this,
          [this, tpt] { run([this, tpt] { app_.ChooseListFile(tpt, true); }); });

  // Captions first, then the form's values pushed into the new boxes. pushing_ keeps eventFilter's
  // focus-out handling from writing back during the push.
  translateListFrames();
  pushing_ = true;
  showListBoxes();
  pushing_ = false;
}

void MainWindow::translateListFrames() {
  const MessageTable& t = app_.services().texts;
  // Without a tip argument the caption gets no tool tip.
  auto caption = [&](auto* w, int text, int tip = -1) { Caption(t, w, text, tip); };
  auto tipOnly = [&](QWidget* w, int tip) { w->setToolTip(Text(t[tip])); };
  tptFrame_->setTitle(Text(t[msg::kTptFrame]));
  caption(tptTxtButton_, msg::kTptTxtButton, msg::kTptTxtTip);
  caption(tptBinButton_, msg::kTptBinButton, msg::kTptBinTip);
  tipOnly(tptBin_, msg::kTptBinaryBoxTip);
  tipOnly(tptTxt_, msg::kTptTextBoxTip);
  tipOnly(tpt2Txt_, msg::kTptToTextTip);
  tipOnly(txt2Tpt_, msg::kTextToTptTip);
  caption(tptMaxLabel_, msg::kMaxLabel);
  tcsFrame_->setTitle(Text(t[msg::kTcsFrame]));
  caption(tcsTxtButton_, msg::kTcsTxtButton, msg::kTcsTxtTip);
  caption(tcsBinButton_, msg::kTcsBinButton, msg::kTcsBinTip);
  tipOnly(txt2Tcs_, msg::kTextToTcsTip);
  tipOnly(tcs2Txt_, msg::kTcsToTextTip);
  tipOnly(tcsTxt_, msg::kTcsTextBoxTip);
  tipOnly(tcsBin_, msg::kTcsBinaryBoxTip);
  caption(tcsMaxLabel_, msg::kMaxLabel);
  caption(clean_, msg::kCleanupNames, msg::kCleanupNamesTip);
  caption(pioneer_, msg::kPioneerSwap, msg::kPioneerSwapTip);
}

void MainWindow::Form1_Translate() {
  const MessageTable& t = app_.services().texts;
  auto caption = [&](auto* w, int text, int tip = -1) { Caption(t, w, text, tip); };
  // Before the list frames are built there is nothing to translate; buildListFrames translates
  // them when it makes them.
  if (tcsFrame_) translateListFrames();
  fileFrame_->setTitle(Text(t[msg::kFileManagement]));
  caption(save_, msg::kSaveBinCaption, msg::kSaveBinTip);
  caption(load_, msg::kLoadBinCaption, msg::kLoadBinTip);
  caption(readSat_, msg::kReadSatCaption, msg::kReadSatTip);
  caption(writeSat_, msg::kWriteSatCaption, msg::kWriteSatTip);
  // The Configuration caption also serves as its tool tip.
  caption(config_, msg::kConfiguration, msg::kConfiguration);
  caption(fileCaption_, msg::kFileFieldLabel);
  caption(sizeCaption_, msg::kSizeLabel);
  caption(statusCaption_, msg::kStatusLabel);
  caption(typeCaption_, msg::kFiletypeLabel);
  controlFrame_->setTitle(Text(t[msg::kControls]));
  caption(optArea_, msg::kWholeAreaOption, msg::kWholeAreaTip);
  caption(optBlock_, msg::kFullBlockOption, msg::kFullBlockTip);
  caption(optData_, msg::kDataOnlyOption, msg::kDataOnlyTip);
  caption(clearBlock_, msg::kClearBlockCaption, msg::kClearBlockTip);
  caption(swap_, msg::kSwapDiseqcCaption, msg::kSwapDiseqcTip);
  caption(cleanup_, msg::kCleanupTpCaption, msg::kCleanupTpTip);
  caption(readBlock_, msg::kReadBlockCaption, msg::kReadBlockTip);
  caption(saveBlock_, msg::kSaveBlockCaption, msg::kSaveBlockTip);
  caption(viewBlock_, msg::kViewBlockCaption, msg::kViewBlockTip);
  caption(viewList_, msg::kViewListCaption, msg::kViewListTip);
  caption(about_, msg::kAboutCaption, msg::kAboutTip);
  caption(export_, msg::kExportCaption, msg::kExportTip);
  caption(import_, msg::kImportCaption, msg::kImportTip);
}

int MainWindow::pixels(int twips) const {
  // 1440 twips to the inch, at the screen's logical resolution.
  return static_cast<int>(twips * logicalDpiX() / 1440.0 + 0.5);
}

int MainWindow::twips(int pixels) const {
  // The inverse conversion: 411 pixels at 96 dots per inch gives back 6165 twips.
  return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpiX()));
}

void MainWindow::applyWidth() {
  const bool wide = app_.form().expanded;
  // The compact layout never creates the list frames.
  if (wide) buildListFrames();
  if (tcsFrame_) {
    tcsFrame_->setVisible(wide);
    tptFrame_->setVisible(wide);
  }
  advancedFrame_->setVisible(wide);
  expand_->setVisible(!wide);
  expand_->setEnabled(!wide);
  reduce_->setVisible(wide);
  reduce_->setEnabled(wide);
  // The left column fills the compact window; the expanded one adds the right column.
  const QMargins m = centralWidget()->layout()->contentsMargins();
  // The left panel is fixed at the compact width less the central margins, so the left column is
  // the same width in both layouts.
  leftPanel_->setFixedWidth(pixels(kCompactTwips) - m.left() - m.right());
  // A fixed window width, so the user cannot resize horizontally; only expanding or reducing
  // changes it.
  setFixedWidth(pixels(wide ? kExpandedTwips : kCompactTwips));
  adjustSize();
}

void MainWindow::Form_Expand(bool move) {
  app_.form().expanded = true;
  applyWidth();
  // Moving left stops at x = 0, so the window does not start off the left edge.
  if (move) this->move(std::max(0, x() - pixels(kMoveTwips)), y());
}

void MainWindow::Form_Reduce(bool move) {
  app_.form().expanded = false;
  applyWidth();
  if (move) this->move(x() + pixels(kMoveTwips), y());
}

void MainWindow::applyStartLayout() {
  const MainFormState& f = app_.form();
  // The stored position is in twips, as the settings have always kept it.
  if (f.left || f.top) move(f.left ? pixels(*f.left) : x(), f.top ? pixels(*f.top) : y());
  // No move at start, so the stored position is not shifted by the expand or reduce step.
  if (f.expanded)
    Form_Expand(false);
  else
    Form_Reduce(false);
}

void MainWindow::showStatus(const std::string& action, const std::string& detail) {
  std::string text = action;
  // A detail is added with "..."; for example, action "Saving" and detail "a.bin" give "Saving
  // a.bin...". An empty text then falls back to the image's name, and then to "...".
  if (!detail.empty()) text = action + " " + detail + "...";
  const Document& doc = app_.document();
  if (text.empty()) text = doc.currentFileName;
  if (text.empty()) text = "...";
  statusFull_ = Text(text);
  showElidedStatus();
  // After a read from the receiver the field names the image it made ("Flash512K.bin"),
  // although the name has no folder part.
  std::string field = FileFieldText(doc.currentFileName);
  if (field.empty() && doc.currentFileName == readSatName_) field = readSatName_;
  file_->setText(Text(field));
  file_->setToolTip(Text(doc.currentFileName));
  // "File changed" only when an image is loaded and changed; otherwise "-".
  status_->setText(!doc.currentFileName.empty() && doc.dataChanged
                       ? Text(app_.services().T(msg::kFileChanged))
                       : QStringLiteral("-"));
}

void MainWindow::showElidedStatus() {
  // A long path is shortened in the middle so its file name stays in view; the whole text is
  // the bar's tool tip. Until the bar is on screen its width means nothing.
  QStatusBar* bar = statusBar();
  QString shown = statusFull_;
  if (bar->isVisible()) {
    const int room = bar->contentsRect().width() - 12;  // the bar's own margins
    // At least 20 pixels, so a bar narrower than its margins still shows something.
    shown = bar->fontMetrics().elidedText(statusFull_, Qt::ElideMiddle, std::max(room, 20));
  }
  bar->showMessage(shown);
  // The tool tip holds the whole text only when the shown text is shortened.
  bar->setToolTip(shown == statusFull_ ? QString() : statusFull_);
}

void MainWindow::pullForm() {
  MainFormState& f = app_.form();
  // Without the list frames, the form keeps its own values for those boxes and options.
  if (tcsFrame_) {
    f.tcsBinBox = Bytes(tcsBin_->text());
    f.tcsTxtBox = Bytes(tcsTxt_->text());
    f.tptBinBox = Bytes(tptBin_->text());
    f.tptTxtBox = Bytes(tptTxt_->text());
    f.lists.cleanNames = clean_->isChecked();
    f.lists.pioneerSwap = pioneer_->isChecked();
    f.lists.tcsMax.text = Bytes(tcsMax_->currentText());
    f.lists.tptMax.text = Bytes(tptMax_->currentText());
  }
  f.scope = static_cast<BlockScope>(scope_->checkedId());
  // -1 when no line is selected.
  f.selectedBlock = list_->currentRow();
}

void MainWindow::refresh() {
  // pushing_ covers the whole push, including the list's currentRowChanged signals and the maximum
  // boxes being refilled.
  pushing_ = true;
  const Document& doc = app_.document();
  const MainFormState& f = app_.form();
  list_->clear();
  for (const auto& line : doc.blockList) list_->addItem(Text(line));
  // A selection outside the list's lines leaves no line selected.
  if (f.selectedBlock >= 0 && f.selectedBlock < list_->count())
    list_->setCurrentRow(f.selectedBlock);
  size_->setText(Text(f.sizeField));
  type_->setText(Text(doc.fileTypeDisplay));
  type_->setToolTip(Text(doc.fileTypeDisplay));
  if (tcsFrame_) showListBoxes();
  custom1_->setText(Text(ButtonCaption(f.buttons[0])));
  custom2_->setText(Text(ButtonCaption(f.buttons[1])));
  if (QAbstractButton* b = scope_->button(static_cast<int>(f.scope))) b->setChecked(true);
  for (QPushButton* b : needFile_) b->setEnabled(f.fileCommandsEnabled);
  // Enabled when the image has any TCS or TPT block, whether or not a file command is enabled.
  editLists_->setEnabled(FirstListBlock(doc, "TCS") >= 0 || FirstListBlock(doc, "TPT") >= 0);
  pushing_ = false;
  // Called after pushing_ is cleared, with no action, so the bar shows the file name or "...".
  showStatus({}, {});
}

void MainWindow::showListBoxes() {
  const MainFormState& f = app_.form();
  auto box = [](QLineEdit* e, const std::string& v) {
    // Only a box whose text differs is rewritten, so an unchanged box keeps its caret and
    // selection.
    if (Bytes(e->text()) != v) {
      e->setText(Text(v));
      e->setCursorPosition(e->text().size());  // the caret at the end
    }
  };
  box(tcsBin_, f.tcsBinBox);
  box(tcsTxt_, f.tcsTxtBox);
  box(tptBin_, f.tptBinBox);
  box(tptTxt_, f.tptTxtBox);
  auto maxBox = [](QComboBox* c, const MaxEntriesBox& m) {
    // Items are rebuilt each time, and the edit text is set after them, since adding items can
    // change the current text.
    c->clear();
    for (const auto& item : m.items) c->addItem(Text(item));
    c->setEditText(Text(m.text));
  };
  maxBox(tcsMax_, f.lists.tcsMax);
  maxBox(tptMax_, f.lists.tptMax);
  clean_->setChecked(f.lists.cleanNames);
  pioneer_->setChecked(f.lists.pioneerSwap);
}

void MainWindow::run(const std::function<void()>& command) {
  // Pull, command, refresh: without the pull, the command would miss what was just typed; without
  // the refresh, the window would show the old state.
  pullForm();
  command();
  refresh();
}

// A double click or Enter on a block line: a channel or transponder list opens in the list
// editor, any other block in the block viewer.
void MainWindow::openBlockLine(int row) {
  if (row < 0 || row >= list_->count()) return;
  list_->setCurrentRow(row);
  // Channel and transponder lines open the list editor outside run; editLists does its own pull
  // and refresh.
  if (const auto type = ListTypeOfBlockRow(app_.document(), row)) {
    editLists(*type);
    return;
  }
  run([this] {
    if (app_.CheckBlockSelected("View") && openBlockViewer) openBlockViewer();
    app_.ShowStatus();
  });
}

void MainWindow::loadBin() {
  run([this] { app_.LoadBin(); });
}

QMenu* MainWindow::buildBlockMenu(int row) {
  auto* menu = new QMenu(this);
  const Document& doc = app_.document();
  // The whole-area entries appear only when the image is larger than one data area.
  const bool large = doc.data.size() > kDataAreaSize;
  // Captions are Latin-1 text; runBlockMenuEntry compares the chosen text as bytes, so each
  // caption here must match a branch there exactly.
  auto item = [&](const char* caption) { menu->addAction(QString::fromLatin1(caption)); };
  // Disabled, so choosing it does nothing.
  auto separator = [&] { menu->addAction(QString::fromLatin1(kSeparator))->setEnabled(false); };
  item("Load Block Data");
  item("Load 64Kb Block");
  if (large) item("Load Flash512K.bin");
  item("Save Block Data");
  item("Save 64Kb Block");
  if (large) item("Save Flash512K.bin");
  separator();
  // Row -1, from a click below the last line, gives no name, so only the general entries are
  // offered.
  const std::string name = row >= 0 && row < kBlockCount ? doc.blocks[row].name : std::string();
  if (name == "TSR") item("Edit TSR");
  if (name == "TCS") {
    item("Import Channels from Text");
    item("Export Channels to Text");
    menu->addAction(QStringLiteral("Edit list…"));
    separator();
  }
  if (name == "TPT") {
    item("Import Transponders from Text");
    item("Export Transponders to Text");
    item("Swap Transponders for Monoblock");
    item("Remove unused Transponders");
    menu->addAction(QStringLiteral("Edit list…"));
    separator();
  }
  item("View Block");
  // Only the Strong receiver family offers changing the start address.
  if (doc.family == ReceiverFamily::Strong) item("Change Block StartAddress");
  return menu;
}

void MainWindow::runBlockMenuEntry(const QString& caption) {
  // "Edit list…" contains a character outside Latin-1, so it is compared as a QString rather than
  // through the byte branches below.
  if (caption == QStringLiteral("Edit list…")) {
    const auto type = ListTypeOfBlockRow(app_.document(), list_->currentRow());
    if (type) editLists(*type);
    return;
  }
  const std::string c = Bytes(caption);
  const Services& svc = app_.services();
  // The translated action names are fetched before run and passed to CheckBlockSelected for its
  // message.
  const std::string update = svc.T(msg::kUpdateAction), save = svc.T(msg::kSaveAction);
  // Captures by reference; run calls the lambda before returning, so the locals are still alive.
  run([&] {
    auto load = [&](BlockScope scope) {
      if (app_.CheckBlockSelected(update)) app_.LoadBlockChosen(scope);
    };
    auto store = [&](BlockScope scope) {
      if (app_.CheckBlockSelected(save)) app_.SaveBlockChosen(scope);
    };
    if (c == "View Block") {
      if (app_.CheckBlockSelected("View") && openBlockViewer) openBlockViewer();
    } else if (c == "Load Block Data") {
      load(BlockScope::DataOnly);
    } else if (c == "Load 64Kb Block") {
      load(BlockScope::FullBlock);
    } else if (c == "Load Flash512K.bin") {
      load(BlockScope::WholeArea);
    } else if (c == "Save Block Data") {
      store(BlockScope::DataOnly);
    } else if (c == "Save 64Kb Block") {
      store(BlockScope::FullBlock);
    } else if (c == "Save Flash512K.bin") {
      store(BlockScope::WholeArea);
    } else if (c == "Swap Transponders for Monoblock") {
      app_.SwapDiseqc();
    } else if (c == "Remove unused Transponders") {
      app_.CleanupTransponders();
    } else if (c == "Edit TSR" || c == "Change Block StartAddress") {
      svc.ui.message("not yet, working on it", Icon::None);
    } else if (c == "Import Channels from Text") {
      app_.ImportListChosen(ListKindId::Channels);
    } else if (c == "Export Channels to Text") {
      app_.ExportListChosen(ListKindId::Channels);
    } else if (c == "Import Transponders from Text") {
      app_.ImportListChosen(ListKindId::Transponders);
    } else if (c == "Export Transponders to Text") {
      app_.ExportListChosen(ListKindId::Transponders);
    } else {
      svc.ui.message("Unknown option selected!", Icon::None);
    }
    // The status is shown again after any entry, including unknown ones.
    app_.ShowStatus();
  });
}

void MainWindow::editLists(ListType firstTab) {
  // Pulls first, so the editor gets the current Pioneer swap option and the lists as the form now
  // holds them.
  pullForm();
  ListEditorWindow editor(
      app_.services(), app_.ListsForEditing(), app_.form().lists.pioneerSwap,
      [this](const EditedLists& before, const EditedLists& after) {
        const Outcome o = app_.StoreEditedLists(before, after);
        // Each store refreshes the main window at once, while the modal editor is still open.
        refresh();
        return o;
      },
      firstTab, QStringLiteral("List Editor"), this);
  editor.setWindowIcon(windowIcon());
  if (listEditorShown)
    QMetaObject::invokeMethod(
        &editor, [this, &editor] { listEditorShown(editor); }, Qt::QueuedConnection);
  editor.exec();
  app_.ShowStatus();
  refresh();
}

receiver::ReceiverSession& MainWindow::receiverSession() {
  // Made on first use and kept for the window's life, so every receiver window uses the same
  // session.
  if (!receiver_) receiver_ = std::make_unique<receiver::ReceiverSession>(app_.services());
  return *receiver_;
}

MainWindow::~MainWindow() = default;

void MainWindow::runReceiverWindow(bool writeMode,
                                   std::function<void(receiver::ReceiverWindow&)> closed) {
  // Modal and on the stack; closed is called after exec returns, while the window and its results
  // still exist.
  receiver::ReceiverWindow window(receiverSession(), app_.services(), writeMode, app_.document(),
                                  app_.knownIdLocations(), this);
  window.setWindowIcon(windowIcon());
  if (receiverWindowShown)
    QMetaObject::invokeMethod(
        &window, [this, &window] { receiverWindowShown(window); }, Qt::QueuedConnection);
  window.exec();
  closed(window);
}

void MainWindow::readSat() {
  run([this] {
    // No receiver window opens unless BeginReadSat returns Done.
    if (app_.BeginReadSat() != Outcome::Done) return;
    runReceiverWindow(false, [this](receiver::ReceiverWindow& w) {
      // The window's status is converted through its integer value.
      const auto status = static_cast<ReadStatus>(static_cast<int>(w.operationStatus()));
      app_.FinishReadSat(status, w.bytesRead());
      // The name is kept only after a completed read; showStatus then shows it even though it has
      // no folder part.
      if (status == ReadStatus::Completed) readSatName_ = app_.document().currentFileName;
    });
  });
}

void MainWindow::writeSat() {
  run([this] {
    // Writing opens the window only after CheckWriteSat returns Done and has no finishing step;
    // the status is shown again either way.
    if (app_.CheckWriteSat() == Outcome::Done) runReceiverWindow(true, [](auto&) {});
    app_.ShowStatus();
  });
}

void MainWindow::showHelp() {
  // The expanded layout opens the advanced interface page, the compact one the basic page.
  const QString topic =
      app_.form().expanded ? QStringLiteral("Inter-Adv.htm") : QStringLiteral("Interface.htm");
  const QString dir = HelpDirectory();
  const QString path = dir + QLatin1Char('/') + topic;
  // Both a missing help directory and an unreadable page give a critical message and no window.
  if (dir.isEmpty() || !QFileInfo(path).isReadable()) {
    app_.services().ui.message(
        "The help file Tolvarin help (" + Bytes(topic) + ") can not be opened: not found.",
        Icon::Critical);
    return;
  }
  // An existing help window is reused, so at most one is made.
  auto* help = findChild<HelpWindow*>();
  if (!help) help = new HelpWindow(this);
  help->showTopic(path);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Pulls the boxes first, so MayClose and the stored settings see what was typed.
  pullForm();
  if (!app_.MayClose()) {
    event->ignore();
    return;
  }
  // The other windows of the program close with this one, the most recent first.
  const QList<QWidget*> windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (*it != this && (*it)->isVisible() && !(*it)->close()) {
      event->ignore();  // a window that is busy or asked to stay keeps the program open
      return;
    }
  // The position is stored in twips, together with whether the window is minimized.
  app_.StoreSettings({twips(x()), twips(y()), isMinimized()});
  event->accept();
}

bool MainWindow::event(QEvent* event) {
  // The base class handles the event first; this only adds the one-time follow-up.
  const bool handled = QMainWindow::event(event);
  if (event->type() == QEvent::Paint && !paintedOnce_) {
    paintedOnce_ = true;
    // A zero-delay timer runs after the current paint is done, on a later pass of the event loop.
    QTimer::singleShot(0, this, &MainWindow::finishAfterFirstPaint);
  }
  return handled;
}

// What the window needs only once it is on screen, left out of the start because each costs it
// milliseconds: the icon theme loads the image format plugins to look for the help icon, and a
// selectable label builds a text document. Neither changes what the first paint shows.
void MainWindow::finishAfterFirstPaint() {
  help_->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
  for (QLabel* value : {size_, status_}) value->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The automatic update check runs once per start, after the window has come up.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
    activated_ = true;
    // Deferred to the event loop, so the activation change is fully processed before the hook
    // runs.
    QTimer::singleShot(0, this, [this] {
      if (firstActivation) firstActivation();
    });
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Accepted only for exactly one local file; anything else is refused here and in dropEvent.
  if (urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const std::string path = urls.first().toLocalFile().toLocal8Bit().toStdString();
  // The path is captured by value and opened through run, so the boxes are pulled and the window
  // refreshed.
  run([this, path] { app_.OpenDroppedFile(path); });
}

void MainWindow::showBlockMenu(int row, const QPoint& global) {
  // With an empty block list no menu is shown.
  if (list_->count() == 0) return;
  QMenu* menu = buildBlockMenu(row);
  // exec blocks until the menu closes; a dismissed menu returns null and runs nothing.
  if (QAction* chosen = menu->exec(global)) runBlockMenuEntry(chosen->text());
  delete menu;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusBar() &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    // The base result is kept and the status is re-elided for the new bar width.
    const bool handled = QMainWindow::eventFilter(watched, event);
    showElidedStatus();
    return handled;
  }
  if ((watched == list_ || watched == list_->viewport()) && event->type() == QEvent::ContextMenu) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    if (e->reason() == QContextMenuEvent::Keyboard) {
      const int row = list_->currentRow();
      const QRect r = row >= 0 ? list_->visualItemRect(list_->item(row)) : QRect();
      // A keyboard menu opens at the middle of the selected line, or at the viewport's top-left
      // corner when no line is selected.
      showBlockMenu(row, list_->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint()));
    } else {
      // The row under the pointer becomes the selected line; below the last line the
      // selection stays and only the general entries are offered.
      const QPoint at = list_->viewport()->mapFromGlobal(e->globalPos());
      const QModelIndex index = list_->indexAt(at);
      if (index.isValid()) list_->setCurrentRow(index.row());
      showBlockMenu(index.isValid() ? index.row() : -1, e->globalPos());
    }
    // Consumed, so the default context menu handling does not also run.
    return true;
  }
  // The null checks are needed because the maximum boxes exist only after the list frames are
  // built.
  const bool tcs = tcsMax_ && (watched == tcsMax_ || watched == tcsMax_->lineEdit());
  const bool tpt = tptMax_ && (watched == tptMax_ || watched == tptMax_->lineEdit());
  if (!tcs && !tpt) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    // Only digits and Backspace are typed into a maximum box; keys that type nothing (arrows,
    // Tab) keep their usual meaning.
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // A single printable character that is not a digit is swallowed; for example "a" is dropped
    // and "5" passes. Backspace, arrows and Tab carry no printable text and go through.
    if (typed.size() == 1 && typed[0].isPrint() && !typed[0].isDigit()) return true;
  } else if (event->type() == QEvent::FocusOut && !pushing_) {
    ListOptions& lists = app_.form().lists;
    MaxEntriesBox& box = tcs ? lists.tcsMax : lists.tptMax;
    box.text = Bytes((tcs ? tcsMax_ : tptMax_)->currentText());
    // Validate is given the no-change text; the pull and refresh that follow show the checked
    // value in the box.
    box.Validate(app_.services().T(msg::kNoChange));
    pullForm();
    refresh();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tolvarin
