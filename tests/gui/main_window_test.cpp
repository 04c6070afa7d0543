// The first window, offscreen: captions, loading a file and what it shows.
#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "core/setting_keys.h"
#include "qt/qt_settings_store.h"
#include "qt/qt_user_interface.h"
#include "sample_image.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {
namespace {

using testing::App;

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
  ui.setStatusSink([&](const std::string& a, const std::string& d) { w.showStatus(a, d); });
  EXPECT_EQ(w.windowTitle(), "Tolvarin v2.1.4");
  EXPECT_EQ(w.loadButton()->text(), "&Load Bin");

  ui.presetNextFile(path);
  w.loadBin();
  ASSERT_EQ(w.blockList()->count(), 8);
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
    sinkOnGuiThread = a == "Reading Data" && QThread::currentThread() == qApp->thread();
  });
  QString question;
  QTimer clicker;
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  clicker.start(10);
  std::atomic<bool> done{false};
  Answer answer = Answer::No;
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
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The fill dialog shows the table's texts and answers with the button pressed.
TEST(QtUserInterface, FillDialogUsesTheTableTexts) {
  App();
  MessageTable texts = MessageTable::English();
  texts.Set(73, "Mit '&00' f\xFCllen");
  QtUserInterface ui;
  ui.setTexts(&texts);
  QStringList captions;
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
  EXPECT_EQ(ui.askFill("Clear block"), FillChoice::Fill00);
  EXPECT_TRUE(captions.contains("Clear block"));
  EXPECT_TRUE(captions.contains("Are you Sure ?"));
  EXPECT_TRUE(captions.contains("&Fill with 'FF'"));
  EXPECT_TRUE(captions.contains(QString::fromLatin1("Mit '&00' f\xFCllen")));
}

// The window over a scripted user interface, so questions are answered from the test.
struct ScriptedWindow {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  SettingsStore& settings;
  Services svc{ui, texts, settings};
  AppController app{svc};
  std::unique_ptr<MainWindow> window;
  explicit ScriptedWindow(SettingsStore& s) : settings(s) {
    App();
    app.StartUp();
    window = std::make_unique<MainWindow>(app);
    window->applyStartLayout();
    window->refresh();
  }
  void load(const std::string& path) {
    ui.queueFile(path);
    window->loadBin();
  }
};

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
  ASSERT_EQ(w.window->fileCommands().size(), 10);
  for (QPushButton* b : w.window->fileCommands())
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  EXPECT_TRUE(w.window->loadButton()->isEnabled());
  const int compact = w.window->width();
  EXPECT_NEAR(compact, 6165 * w.window->logicalDpiX() / 1440, 1);

  testing::TempDir dir;
  samples::SampleOptions o;
  o.channels = 250;
  o.transponders = 40;
  testing::WriteFile(dir.file("Flash512K.bin"), samples::MakeSampleImage(o));
  w.load(dir.file("Flash512K.bin"));
  for (QPushButton* b : w.window->fileCommands()) EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(w.window->blockList()->currentRow(), 0);
  // scripts/screenshots.sh renders both layouts for the README through this test.
  const char* shots = std::getenv("TOLVARIN_SCREENSHOT_DIR");
  if (shots) {
    w.window->show();
    QCoreApplication::processEvents();
    w.window->grab().save(QString::fromLocal8Bit(shots) + "/main-compact.png");
    w.window->Form_Expand(false);
    QCoreApplication::processEvents();
    w.window->grab().save(QString::fromLocal8Bit(shots) + "/main-expanded.png");
    w.window->Form_Reduce(false);
  }

  w.window->move(100, 50);
  w.window->Form_Expand(true);
  EXPECT_TRUE(w.window->expanded());
  EXPECT_NEAR(w.window->width(), 10980 * w.window->logicalDpiX() / 1440, 1);
  EXPECT_EQ(w.window->x(), 0);  // not past the left edge
  w.window->Form_Reduce(true);
  EXPECT_EQ(w.window->width(), compact);
  EXPECT_EQ(w.window->x(), 2400 * w.window->logicalDpiX() / 1440);
}

TEST(MainWindow, SettingsRoundTripThroughTheSettingsFile) {
  testing::TempDir dir;
  const std::string ini = dir.file("Tolvarin.ini");
  {
    QtSettingsStore store(ini);
    store.set(settings::kAdvOptions, "1");
    store.set(settings::kMainLeft, "300");
    store.set(settings::kMainTop, "40");
    store.set(settings::kTCSTxt, "/lists/channels.csv");
    store.set(settings::kCleanNames, "1");
  }
  {
    QtSettingsStore store(ini);
    ScriptedWindow w(store);
    // Expanded at the stored place, without the expand move.
    EXPECT_TRUE(w.window->expanded());
    EXPECT_EQ(w.window->x(), 300);
    EXPECT_EQ(w.window->findChildren<QLineEdit*>()[1]->text(), "/lists/channels.csv");
    w.window->Form_Reduce(false);
    w.window->close();
  }
  QtSettingsStore again(ini);
  EXPECT_EQ(again.get(settings::kAdvOptions), "0");
  EXPECT_EQ(again.get(settings::kTCSTxt), "/lists/channels.csv");
  EXPECT_EQ(again.get(settings::kCleanNames), "1");
  EXPECT_EQ(again.get(settings::kTCSBin), "TCS");
}

TEST(MainWindow, CloseAsksAboutUnsavedChangesWithNoAsDefault) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  w.window->show();
  w.app.document().dataChanged = true;
  EXPECT_FALSE(w.window->close());
  EXPECT_EQ(w.ui.texts().back(), "File has been changed, but not saved !\r\nExit anyway ?");
  EXPECT_TRUE(w.window->isVisible());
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
                   "Export Channels to Text", sep, "View Block"}));
  EXPECT_EQ(Entries(w.window->buildBlockMenu(1)).mid(7),
            (QStringList{"Import Transponders from Text", "Export Transponders to Text",
                         "Swap Transponders for Monoblock", "Remove unused Transponders", sep,
                         "View Block"}));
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
  EXPECT_FALSE(entries.contains("Load Flash512K.bin"));  // 512 KB: no whole-area entries
  EXPECT_EQ(entries.last(), "Change Block StartAddress");

  w.window->runBlockMenuEntry("Change Block StartAddress");
  EXPECT_EQ(w.ui.texts().back(), "not yet, working on it");
  w.window->runBlockMenuEntry("Nonsense");
  EXPECT_EQ(w.ui.texts().back(), "Unknown option selected!");
}

TEST(MainWindow, CaptionsAndTipsComeFromTheTable) {
  MemorySettingsStore settings;
  ScriptedWindow w(settings);
  w.texts.Set(124, "&Laden");
  w.texts.Set(112, "Kanalliste");
  w.window->Form1_Translate();
  EXPECT_EQ(w.window->loadButton()->text(), "&Laden");
  bool frame = false;
  for (QGroupBox* g : w.window->findChildren<QGroupBox*>()) frame |= g->title() == "Kanalliste";
  EXPECT_TRUE(frame);
  QStringList tips;
  for (QPushButton* b : w.window->findChildren<QPushButton*>()) tips << b->toolTip();
  EXPECT_TRUE(tips.contains("Convert Channel list from Binary to Text"));
  EXPECT_TRUE(tips.contains("Select TPT Binary file for conversion"));
}

TEST(MainWindow, FileFieldShortensLongNames) {
  EXPECT_EQ(FileFieldText("C:\\data\\Flash512K.bin"), "Flash512K.bin");
  EXPECT_EQ(FileFieldText("Flash512K.bin"), "");
  const std::string longName(60, 'n');
  EXPECT_EQ(FileFieldText("/x/" + longName), "nnn..." + std::string(44, 'n'));
}

}  // namespace
}  // namespace tolvarin
