// The first window, offscreen: captions, loading a file and what it shows.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/qt_user_interface.h"
#include "sample_image.h"
#include "test_support.h"

namespace tolvarin {
namespace {

// Builds the one QApplication on first use and returns it on later calls. argc and argv are static
// because QApplication needs them to stay valid for its whole lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "gui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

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
  // Routes the interface's status calls to the window's status display.
  ui.setStatusSink([&](const std::string& a, const std::string& d) { w.showStatus(a, d); });
  EXPECT_EQ(w.windowTitle(), "Tolvarin v2.1.4");
  EXPECT_EQ(w.loadButton()->text(), "&Load Bin");

  // The next file chooser returns this path without opening a dialog.
  ui.presetNextFile(path);
  w.loadBin();
  ASSERT_EQ(w.blockList()->count(), 8);
  EXPECT_EQ(w.blockList()->item(0)->text(), "Block:0 TCS  ($00044-$00BFC) $0BB8 bytes (100)");
  EXPECT_EQ(w.blockList()->currentRow(), 0);
  EXPECT_EQ(w.sizeLabel()->text(), "524288 bytes");
  EXPECT_EQ(w.typeLabel()->text(), "Philips PHI-DSX6072-SAMPLE");
  EXPECT_EQ(w.fileLabel()->text(), "Flash512K.bin");
  // A screenshot is saved only when TOLVARIN_SCREENSHOT names a file.
  if (const char* png = std::getenv("TOLVARIN_SCREENSHOT")) w.grab().save(png);
}

// A transfer running on a worker thread reaches the user through the same seam: the calls run
// on the user-interface thread and the worker gets the answer the user gave.
TEST(QtUserInterface, CallsFromAWorkerThreadRunOnTheUserInterfaceThread) {
  App();
  QtUserInterface ui;
  std::atomic<bool> sinkOnGuiThread{false};
  // Records whether the status call reached the sink on the GUI thread with the text it was given.
  ui.setStatusSink([&](const std::string& a, const std::string&) {
    sinkOnGuiThread = a == "Reading Data" && QThread::currentThread() == qApp->thread();
  });
  QString question;
  QTimer clicker;
  // Every 10 ms, if a modal message box is open, it records the question and clicks Yes.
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
    // Called on the worker, this must return without pumping anything.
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
  // setBusy(false) undid the override cursor that setBusy(true) set.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The fill dialog shows the table's texts and answers with the button pressed.
TEST(QtUserInterface, FillDialogUsesTheTableTexts) {
  App();
  MessageTable texts = MessageTable::English();
  // Replaces text 73, one of the fill button captions, with a Latin-1 string.
  texts.Set(73, "Mit '&00' f\xFCllen");
  QtUserInterface ui;
  ui.setTexts(&texts);
  QStringList captions;
  // Once the dialog is modal, this collects the texts of its labels and buttons and clicks the
  // button whose caption starts with "Mit".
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
  // The clicked button carries text 73, and the answer is Fill00.
  EXPECT_EQ(ui.askFill("Clear block"), FillChoice::Fill00);
  EXPECT_TRUE(captions.contains("Clear block"));
  EXPECT_TRUE(captions.contains("Are you Sure ?"));
  EXPECT_TRUE(captions.contains("&Fill with 'FF'"));
  EXPECT_TRUE(captions.contains(QString::fromLatin1("Mit '&00' f\xFCllen")));
}

TEST(MainWindow, FileFieldShortensLongNames) {
  EXPECT_EQ(FileFieldText("C:\\data\\Flash512K.bin"), "Flash512K.bin");
  // A bare name with no folder gives an empty field.
  EXPECT_EQ(FileFieldText("Flash512K.bin"), "");
  const std::string longName(60, 'n');
  // A 60-character name is cut to "nnn..." followed by its last 44 characters, 50 characters in
  // all.
  EXPECT_EQ(FileFieldText("/x/" + longName), "nnn..." + std::string(44, 'n'));
}

}  // namespace
}  // namespace tolvarin
