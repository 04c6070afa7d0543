// The first window, offscreen: captions, loading a file and what it shows.
#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "core/setting_keys.h"
#include "gui/elided_label.h"
#include "qt/built_in_icons.h"
#include "qt/qt_settings_store.h"
#include "qt/qt_user_interface.h"
#include "sample_image.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::App;

// Builds the real Qt user interface, English texts, memory settings, services and controller by
// hand, so the window runs over the same seams as the program.
TEST(MainWindow, LoadsAFileAndShowsItsBlocks) {
  App();
  testing::TempDir dir;
  const std::string path = dir.file("Flash512K.bin");
  testing::WriteFile(path, samples::MakeSampleImage({}));
  QtUserInterface ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc(ui, texts, settings);
  AppController app(svc);
  MainWindow w(app);
  // The sink passes the interface's status text into the window.
  ui.setStatusSink([&](const std::string& a, const std::string& d) { w.showStatus(a, d); });
  EXPECT_EQ(w.windowTitle(), "Tolvarin v2.1.4");
  EXPECT_EQ(w.loadButton()->text(), "&Load Bin");

  // The preset path is what loadBin gets as the chosen file.
  ui.presetNextFile(path);
  w.loadBin();
  ASSERT_EQ(w.blockList()->count(), 8);
  // The line holds the block number, name, start and end address in hex, and size in hex.
  EXPECT_EQ(w.blockList()->item(0)->text(), "Block:0 TCS  ($00044-$00BFC) $0BB8 bytes (100)");
  EXPECT_EQ(w.blockList()->currentRow(), 0);
  EXPECT_EQ(w.sizeLabel()->text(), "524288 bytes");
  EXPECT_EQ(w.typeLabel()->text(), "Philips PHI-DSX6072-SAMPLE");
  EXPECT_EQ(w.fileLabel()->text(), "Flash512K.bin");
}

// A transfer running on a worker thread reaches the user through the same seam: the calls run
// on the user-interface thread and the worker gets the answer the user gave.
TEST(QtUserInterface, CallsFromAWorkerThreadRunOnTheUserInterfaceThread) {
  App();
  QtUserInterface ui;
  std::atomic<bool> sinkOnGuiThread{false};
  ui.setStatusSink([&](const std::string& a, const std::string&) {
    // This is true only when the sink ran on the application's thread with the worker's text. A
    // call run on the worker thread leaves it false.
    sinkOnGuiThread = a == "Reading Data" && QThread::currentThread() == qApp->thread();
  });
  QString question;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    // The clicker stands in for the user: every 10 ms it looks for a modal message box, keeps its
    // text and presses Yes.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  clicker.start(10);
  std::atomic<bool> done{false};
  Answer answer = Answer::No;
  // The worker makes the calls a transfer would make. ask must wait until the user-interface
  // thread has shown the box and been answered.
  std::thread worker([&] {
    ui.setBusy(true);
    ui.showStatus("Reading Data", "");
    ui.letPendingEventsThrough();  // nothing to pump on a worker
    answer =
        ui.ask("Do you want to abort the operation ?", Buttons::YesNo, Icon::Question, Answer::No);
    ui.setBusy(false);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_TRUE(sinkOnGuiThread);
  EXPECT_EQ(answer, Answer::Yes);
  EXPECT_EQ(question, "Do you want to abort the operation ?");
  // setBusy(false) after setBusy(true) leaves no override cursor.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The fill dialog shows the table's texts and answers with the button pressed.
TEST(QtUserInterface, FillDialogUsesTheTableTexts) {
  App();
  MessageTable texts = MessageTable::English();
  // Slot 73 gets a caption with a Latin-1 byte; the dialog must show it as set.
  texts.Set(73, "Mit '&00' f\xFCllen");
  QtUserInterface ui;
  ui.setTexts(&texts);
  QStringList captions;
  // The shot fires while askFill's modal dialog is open. It gathers every label and button caption
  // and clicks the button whose caption starts with "Mit".
  QTimer::singleShot(20, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (auto* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) captions << label->text();
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      captions << button->text();
      if (button->text().startsWith("Mit")) button->click();
    }
  });
  // The clicked button decides the answer.
  EXPECT_EQ(ui.askFill("Clear block"), FillChoice::Fill00);
  EXPECT_TRUE(captions.contains("Clear block"));
  EXPECT_TRUE(captions.contains("Are you Sure ?"));
  EXPECT_TRUE(captions.contains("&Fill with 'FF'"));
  EXPECT_TRUE(captions.contains(QString::fromLatin1("Mit '&00' f\xFCllen")));
}

// The window over a scripted user interface, so questions are answered from the test.
struct ScriptedWindow {
  // Declaration order matters: settings comes before svc, so the reference is bound when svc is
  // built from it, and app is built after svc.
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  SettingsStore& settings;
  Services svc{ui, texts, settings};
  AppController app{svc};
  std::unique_ptr<MainWindow> window;
  // App() runs before any widget exists. StartUp runs before the window is made, then
  // applyStartLayout and refresh give the first-start state.
  explicit ScriptedWindow(SettingsStore& s) : settings(s) {
    App();
    app.StartUp();
    window = std::make_unique<MainWindow>(app);
    window->applyStartLayout();
    window->refresh();
  }
  void load(const std::string& path) {
    // The queued path answers the file question that loadBin asks.
    ui.queueFile(path);
    window->loadBin();
  }
};

// Takes the menu from buildBlockMenu, reads its captions and deletes it.
QStringList Entries(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << a->text();
  delete menu;
  return out;
}

TEST(MainWindow, FirstStartLayoutsAndTheCommandsThatNeedAFile) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  EXPECT_EQ(w.window->windowTitle(), "Tolvarin v2.1.4");
  EXPECT_EQ(w.window->statusBar()->currentMessage(), "...");
  EXPECT_EQ(w.window->statusLabel()->text(), "-");
  EXPECT_FALSE(w.window->expanded());
  // Ten commands need a loaded file; all stay disabled until then, while Load stays enabled.
  ASSERT_EQ(w.window->fileCommands().size(), 10);
  for (QPushButton* b : w.window->fileCommands())
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  EXPECT_TRUE(w.window->loadButton()->isEnabled());
  const int compact = w.window->width();
  // 6165 twips converted at 1440 twips per inch. The one-pixel tolerance allows for rounding.
  EXPECT_NEAR(compact, 6165 * w.window->logicalDpiX() / 1440, 1);

  testing::TempDir dir;
  samples::SampleOptions o;
  o.channels = 250;
  o.transponders = 40;
  testing::WriteFile(dir.file("Flash512K.bin"), samples::MakeSampleImage(o));
  w.load(dir.file("Flash512K.bin"));
  for (QPushButton* b : w.window->fileCommands()) EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(w.window->blockList()->currentRow(), 0);
  // Both layouts for the README.
  if (std::getenv("TOLVARIN_SCREENSHOT_DIR")) {
    testing::SaveScreenshot(*w.window, "main-compact.png");
    w.window->Form_Expand(false);
    testing::SaveScreenshot(*w.window, "main-expanded.png");
    w.window->Form_Reduce(false);
  }

  // Expanding from x = 100 places the window at 0. Reducing then sets x to 2400 twips and restores
  // the compact width.
  w.window->move(100, 50);
  w.window->Form_Expand(true);
  EXPECT_TRUE(w.window->expanded());
  EXPECT_NEAR(w.window->width(), 10980 * w.window->logicalDpiX() / 1440, 1);
  EXPECT_EQ(w.window->x(), 0);  // not past the left edge
  w.window->Form_Reduce(true);
  EXPECT_EQ(w.window->width(), compact);
  EXPECT_EQ(w.window->x(), 2400 * w.window->logicalDpiX() / 1440);
}

// The arrows and the program's icon are built-in pictures, read without the icon theme; a
// button left without its picture would be an empty square.
TEST(MainWindow, ArrowButtonsAndTheProgramIconHaveTheirPictures) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  int arrows = 0;
  for (QToolButton* b : w.window->findChildren<QToolButton*>()) {
    // Buttons with text are skipped, so only picture-only tool buttons are counted.
    if (!b->text().isEmpty()) continue;  // the help button reads "?"
    ++arrows;
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->toolTip().toStdString();
  }
  EXPECT_EQ(arrows, 2);  // expand and reduce
  // The conversion buttons exist only once the expanded layout is built, so they are looked up
  // after Form_Expand.
  w.window->Form_Expand(false);  // the conversion arrows come with the expanded layout
  for (const char* name : {"CmdTCS2Txt", "CmdTxt2TCS", "CmdTPT2Txt", "CmdTxt2TPT"}) {
    auto* b = w.window->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << name;
  }
  EXPECT_EQ(ProgramIcon().pixmap(48, 48).size(), QSize(48, 48));
  // A resource path that doesn't exist gives a null icon.
  EXPECT_TRUE(BuiltInPngIcon({QStringLiteral(":/no/such/picture.png")}).isNull());
}

// The size and status fields are made selectable only after the first paint; they must still
// become so.
TEST(MainWindow, SizeAndStatusBecomeSelectableOnceOnScreen) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  // Before the window is shown the label is not selectable. The loop then polls up to 100 times in
  // 10 ms steps for the flag.
  EXPECT_FALSE(w.window->sizeLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
  w.window->show();
  for (int i = 0; i < 100 && !(w.window->statusLabel()->textInteractionFlags() &
                               Qt::TextSelectableByMouse);
       ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (QLabel* l : {w.window->sizeLabel(), w.window->statusLabel()})
    EXPECT_TRUE(l->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(w.window->findChild<QToolButton*>()->text(), "?");  // with or without a theme icon
  w.window->hide();
}

// The wait cursor is set only where it can be seen: over a window on the screen. Nested busy
// steps set and restore it once.
TEST(QtUserInterface, WaitCursorOnlyWhileAWindowIsOnTheScreen) {
  App();
  QtUserInterface ui;
  // Hiding every top-level window means none is exposed, so setBusy sets no cursor.
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  ui.setBusy(true);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ui.setBusy(false);

  QWidget window;
  window.show();
  // Waits up to about a second for the window to be exposed before testing the cursor.
  for (int i = 0; i < 100 && !window.windowHandle()->isExposed(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(window.windowHandle()->isExposed());
  // Two busy steps set the cursor once. The first setBusy(false) keeps it and the second removes
  // it.
  ui.setBusy(true);
  ui.setBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.setBusy(false);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  ui.setBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, SettingsRoundTripThroughTheSettingsFile) {
  testing::TempDir dir;
  const std::string ini = dir.file("Tolvarin.ini");
  {
    // Each store lives in its own block, so the first is gone before the next opens the same file.
    QtSettingsStore store(ini);
    store.set(settings::kAdvOptions, "1");
    store.set(settings::kMainLeft, "4500");  // twips
    // The stored fraction reads as 600 twips, as the expected y shows.
    store.set(settings::kMainTop, "600.4");
    store.set(settings::kTCSTxt, "/lists/channels.csv");
    store.set(settings::kCleanNames, "1");
  }
  {
    QtSettingsStore store(ini);
    // With kAdvOptions at "1", the window starts expanded at the stored place.
    ScriptedWindow w(store);
    // Expanded at the stored place, without the expand move.
    EXPECT_TRUE(w.window->expanded());
    const double dpi = w.window->logicalDpiX();
    EXPECT_EQ(w.window->x(), std::lround(4500 * dpi / 1440));
    EXPECT_EQ(w.window->y(), std::lround(600 * dpi / 1440));
    // The new place in twips is what close must store as kMainLeft and kMainTop.
    w.window->move(std::lround(3000 * dpi / 1440), std::lround(450 * dpi / 1440));
    EXPECT_EQ(w.window->findChildren<QLineEdit*>()[1]->text(), "/lists/channels.csv");
    w.window->Form_Reduce(false);
    w.window->close();
  }
  QtSettingsStore again(ini);
  // Reducing before close stores "0". kTCSBin, never set, reads back as "TCS".
  EXPECT_EQ(again.get(settings::kAdvOptions), "0");
  EXPECT_EQ(again.get(settings::kMainLeft), "3000");
  EXPECT_EQ(again.get(settings::kMainTop), "450");
  EXPECT_EQ(again.get(settings::kTCSTxt), "/lists/channels.csv");
  EXPECT_EQ(again.get(settings::kCleanNames), "1");
  EXPECT_EQ(again.get(settings::kTCSBin), "TCS");
}

// The compact window starts without the list frames: what they would show stays in the form,
// is stored again at close, and is there when the expanded layout first shows them.
TEST(MainWindow, ListBoxesKeepTheirValuesUntilTheExpandedLayoutShowsThem) {
  MemorySettingsStore settings;
  settings.set(settings::kTCSTxt, "/lists/channels.csv");
  settings.set(settings::kCleanNames, "1");
  ScriptedWindow w(settings);
  ASSERT_FALSE(w.window->expanded());
  // The compact layout has no list box, yet the stored values must survive close and appear once
  // the expanded layout builds the box.
  EXPECT_EQ(w.window->findChild<QLineEdit*>("TxtTCSTxt"), nullptr);
  w.window->refresh();
  w.window->close();
  EXPECT_EQ(settings.get(settings::kTCSTxt), "/lists/channels.csv");
  EXPECT_EQ(settings.get(settings::kCleanNames), "1");
  w.window->Form_Expand(false);
  auto* box = w.window->findChild<QLineEdit*>("TxtTCSTxt");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "/lists/channels.csv");
  EXPECT_TRUE(w.window->findChild<QCheckBox*>("ChkClean")->isChecked());
  EXPECT_TRUE(box->isVisibleTo(w.window.get()));
}

TEST(MainWindow, CloseAsksAboutUnsavedChangesWithNoAsDefault) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  w.window->show();
  // With the document changed and no queued answer, the scripted interface gives the default, No,
  // so close is refused.
  w.app.document().dataChanged = true;
  EXPECT_FALSE(w.window->close());
  EXPECT_EQ(w.ui.texts().back(), "File has been changed, but not saved !\r\nExit anyway ?");
  EXPECT_TRUE(w.window->isVisible());
  // A queued Yes lets the next close go through.
  w.ui.queueAnswer(Answer::Yes);
  EXPECT_TRUE(w.window->close());
}

TEST(MainWindow, BlockMenuEntriesFollowTheRowAndTheImage) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  testing::TempDir dir;
  samples::SampleOptions o;
  o.firmware = true;
  testing::WriteFile(dir.file("firmware.bin"), samples::MakeSampleImage(o));
  w.load(dir.file("firmware.bin"));
  const QString sep = "    -----------";
  EXPECT_EQ(
      Entries(w.window->buildBlockMenu(0)),
      (QStringList{"Load Block Data", "Load 64Kb Block", "Load Flash512K.bin", "Save Block Data",
                   "Save 64Kb Block", "Save Flash512K.bin", sep, "Import Channels from Text",
                   "Export Channels to Text", "Edit list…", sep, "View Block"}));
  // mid(7) skips the six load and save entries and the first separator.
  EXPECT_EQ(Entries(w.window->buildBlockMenu(1)).mid(7),
            (QStringList{"Import Transponders from Text", "Export Transponders to Text",
                         "Swap Transponders for Monoblock", "Remove unused Transponders",
                         "Edit list…", sep, "View Block"}));
  ASSERT_EQ(w.app.document().blocks[4].name, "TSR");
  EXPECT_EQ(Entries(w.window->buildBlockMenu(4)).mid(7), (QStringList{"Edit TSR", "View Block"}));
  // Below the last line: only the general entries.
  EXPECT_EQ(Entries(w.window->buildBlockMenu(-1)).mid(7), (QStringList{"View Block"}));

  samples::SampleOptions strong;
  strong.family = ReceiverFamily::Strong;
  testing::WriteFile(dir.file("strong.bin"), samples::MakeSampleImage(strong));
  w.load(dir.file("strong.bin"));
  const QStringList entries = Entries(w.window->buildBlockMenu(2));
  EXPECT_EQ(entries.first(), "Load Block Data");
  // In this image some entries are missing, so positions shift and the checks go by caption.
  EXPECT_FALSE(entries.contains("Load Flash512K.bin"));  // 512 KB: no whole-area entries
  EXPECT_EQ(entries.last(), "Change Block StartAddress");

  // runBlockMenuEntry dispatches by caption; an unknown caption gets its own message.
  w.window->runBlockMenuEntry("Change Block StartAddress");
  EXPECT_EQ(w.ui.texts().back(), "not yet, working on it");
  w.window->runBlockMenuEntry("Nonsense");
  EXPECT_EQ(w.ui.texts().back(), "Unknown option selected!");
}

TEST(MainWindow, CaptionsAndTipsComeFromTheTable) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  // Slot 124 sets the Load caption and slot 112 the channel frame title. Form1_Translate applies
  // them to widgets that already exist.
  w.texts.Set(124, "&Laden");
  w.texts.Set(112, "Kanalliste");
  w.window->Form1_Translate();
  EXPECT_EQ(w.window->loadButton()->text(), "&Laden");
  auto hasFrame = [&](const QString& title) {
    bool found = false;
    for (QGroupBox* g : w.window->findChildren<QGroupBox*>()) found |= g->title() == title;
    return found;
  };
  // The list frames come with the expanded layout, in the language chosen before, and follow
  // a later change.
  w.window->Form_Expand(false);
  EXPECT_TRUE(hasFrame("Kanalliste"));
  QStringList tips;
  for (QPushButton* b : w.window->findChildren<QPushButton*>()) tips << b->toolTip();
  EXPECT_TRUE(tips.contains("Convert Channel list from Binary to Text"));
  EXPECT_TRUE(tips.contains("Select TPT Binary file for conversion"));
  w.texts.Set(112, "Senderliste");
  w.window->Form1_Translate();
  EXPECT_TRUE(hasFrame("Senderliste"));
}

// Keys as a user types them into a widget.
void Type(QWidget* target, const QString& keys) {
  for (QChar c : keys) {
    // Digits map to Qt::Key_0 plus their value and letters to their upper-case code, the way Qt
    // numbers letter keys. The event text keeps the character as typed.
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
  }
}

void LeaveBox(QWidget* box) {
  // A focus-out sent straight to the box makes it commit its text even if real focus has already
  // moved.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box, &out);
}

TEST(MainWindow, AMaximumBoxKeepsTheCountAsTyped) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  w.window->Form_Expand(false);
  w.window->show();
  struct Case {
    const char* box;
    QString typed, kept;
  } cases[] = {{"CmbTCS", "20", "20"},
               {"CmbTCS", "50", "50"},
               {"CmbTPT", "12", "12"},
               {"CmbTPT", "1x7", "17"}};
  w.window->activateWindow();
  QApplication::setActiveWindow(w.window.get());
  for (const auto& c : cases) {
    auto* box = w.window->findChild<QComboBox*>(c.box);
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::TabFocusReason);
    box->lineEdit()->clear();
    Type(box, c.typed);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    LeaveBox(box->lineEdit());
    EXPECT_EQ(box->currentText().toStdString(), c.kept.toStdString()) << c.box;
  }
  // The form holds the last value typed into each box.
  EXPECT_EQ(w.app.form().lists.tcsMax.text, "50");
  EXPECT_EQ(w.app.form().lists.tptMax.text, "17");
}

TEST(MainWindow, LongNamesShortenInTheMiddleAndShowWhole) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  testing::TempDir dir;
  // A 70-character folder makes the path too long for the status bar.
  const std::string folder = dir.file(std::string(70, 'f'));
  std::filesystem::create_directories(folder);
  const std::string name = "receiver-backup-before-the-channel-update.bin";  // 45 characters
  const std::string path = folder + "/" + name;
  testing::WriteFile(path, samples::MakeSampleImage({}));
  w.window->show();
  w.load(path);
  QCoreApplication::processEvents();
  auto* file = qobject_cast<ElidedLabel*>(w.window->fileLabel());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->text().toStdString(), name);
  EXPECT_EQ(file->toolTip().toStdString(), path);
  // The shown text fits the label and keeps both the start and ".bin", so it is shortened in the
  // middle. The whole name stays in text() and the whole path in the tip.
  EXPECT_LE(file->fontMetrics().horizontalAdvance(file->shownText()), file->contentsRect().width());
  EXPECT_TRUE(file->shownText().endsWith(".bin"));
  EXPECT_TRUE(file->shownText().startsWith("rec"));
  auto* type = qobject_cast<ElidedLabel*>(w.window->typeLabel());
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->toolTip(), "Philips PHI-DSX6072-SAMPLE");
  // The status line: the path shortened, its file name in view, the whole path as the tip.
  QStatusBar* bar = w.window->statusBar();
  EXPECT_EQ(bar->toolTip().toStdString(), path);
  EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->currentMessage()), bar->width());
  // name.substr(20) is the last 25 of the 45 characters, and they must still show.
  EXPECT_TRUE(bar->currentMessage().endsWith(QString::fromStdString(name.substr(20))));
}

TEST(MainWindow, DoubleClickOrEnterOnABlockLineOpensIt) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  testing::TempDir dir;
  testing::WriteFile(dir.file("Flash512K.bin"), samples::MakeSampleImage({}));
  w.load(dir.file("Flash512K.bin"));
  std::vector<int> opened;
  // The hook records the selected block instead of opening a viewer.
  w.window->openBlockViewer = [&] { opened.push_back(w.app.form().selectedBlock); };
  w.window->show();
  QCoreApplication::processEvents();
  QListWidget* list = w.window->blockList();
  const QPoint at = list->visualItemRect(list->item(2)).center();
  // Press, release, double-click and release is the order a real double click arrives in. Only the
  // down events carry the left button as held.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                  down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
  // Selecting row 5 and pressing Enter must open it, just as the double click opened row 2.
  list->setCurrentRow(5);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  EXPECT_EQ(opened, (std::vector<int>{2, 5}));
}

TEST(MainWindow, TabRunsAlongTheRowsOfTheListFrames) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  w.window->Form_Expand(false);
  const char* rows[] = {"CmdTCSBin", "TxtTCS",     "CmdTCS2Txt", "CmdTCSTxt",
                        "TxtTCSTxt", "CmdTxt2TCS", "CmbTCS",     "ChkClean",
                        "CmdTPTBin", "TxtTPT",     "CmdTPT2Txt", "CmdTPTTxt",
                        "TxtTPTTxt", "CmdTxt2TPT", "CmbTPT",     "ChkPioneer"};
  QStringList expected, chain;
  for (const char* name : rows) expected << name;
  QWidget* start = w.window->findChild<QWidget*>("CmdTCSBin");
  ASSERT_NE(start, nullptr);
  // Walks the focus chain from CmdTCSBin, noting the listed names in first-seen order, until all
  // sixteen are found or the chain wraps to the start.
  for (QWidget* at = start; chain.size() < expected.size(); at = at->nextInFocusChain()) {
    if (expected.contains(at->objectName()) && !chain.contains(at->objectName()))
      chain << at->objectName();
    if (at->nextInFocusChain() == start) break;
  }
  EXPECT_EQ(chain, expected);
  // The frames sit between the left column and the custom buttons in the chain too.
  auto nextButton = [](QWidget* from) {
    // Skips widgets that aren't buttons. After ChkPioneer, the next button must be the first
    // custom button.
    QWidget* at = from->nextInFocusChain();
    while (at != from && !qobject_cast<QAbstractButton*>(at)) at = at->nextInFocusChain();
    return at;
  };
  EXPECT_EQ(nextButton(w.window->findChild<QWidget*>("ChkPioneer")), w.window->customButton(0));
  QWidget* beforeFrames = start;
  // Walks back to the earliest non-button before CmdTCSBin; the widget before it must be a tool
  // button.
  while (beforeFrames->previousInFocusChain() != start &&
         !qobject_cast<QAbstractButton*>(beforeFrames->previousInFocusChain()))
    beforeFrames = beforeFrames->previousInFocusChain();
  EXPECT_TRUE(qobject_cast<QToolButton*>(beforeFrames->previousInFocusChain()));
}

TEST(Help, PagesNameTheButtonsAsTheyReadWithoutAccessKeyMarks) {
  App();
  const QString dir = HelpDirectory();
  ASSERT_FALSE(dir.isEmpty());
  for (const char* topic : {"Interface.htm", "Inter-Adv.htm"}) {
    QTextDocument page;
    page.setHtml(QString::fromStdString(testing::ReadFile((dir + "/" + topic).toStdString())));
    const QString text = page.toPlainText();
    // An '&' before a word character in the rendered page would be a leaked access-key mark.
    EXPECT_FALSE(text.contains(QRegularExpression("&\\w"))) << topic;
  }
  QTextDocument page;
  page.setHtml(QString::fromStdString(testing::ReadFile((dir + "/Interface.htm").toStdString())));
  EXPECT_TRUE(page.toPlainText().contains("Load Bin"));
}

TEST(MainWindow, FileFieldShortensLongNames) {
  EXPECT_EQ(FileFieldText("C:\\data\\Flash512K.bin"), "Flash512K.bin");
  // A bare name with no folder gives an empty field. A 60-character name gives "nnn..." plus its
  // last 44 characters, 50 in all.
  EXPECT_EQ(FileFieldText("Flash512K.bin"), "");
  const std::string longName(60, 'n');
  EXPECT_EQ(FileFieldText("/x/" + longName), "nnn..." + std::string(44, 'n'));
}

}  // namespace
}  // namespace tolvarin
