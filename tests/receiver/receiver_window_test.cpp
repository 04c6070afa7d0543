// The Receiver I/O window, offscreen, against the receiver simulator on a pseudo-terminal:
// every command runs on the worker while this thread keeps its event loop.
#include "receiver/receiver_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <map>

#include "core/setting_keys.h"
#include "gui/main_window.h"
#include "receiver/receiver_widgets.h"
#include "sample_image.h"
#include "support/receiver_sim_process.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin::receiver {
namespace {

using namespace std::chrono_literals;


struct RxWindow : ::testing::Test {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  testing::TempDir dir;
  std::unique_ptr<testing::ReceiverSimProcess> sim;
  std::unique_ptr<ReceiverSession> session;
  std::string knownIds;
  Document image;

  void SetUp() override {
    testing::App();
    samples::SampleOptions o;
    o.channels = 300;
    image.data.Assign(samples::MakeSampleImage(o));
    ScanBlocks(image, texts, knownIds);
    testing::WriteFile(dir.file("flash.bin"), image.data.bytes());
    sim = std::make_unique<testing::ReceiverSimProcess>(std::vector<std::string>{
        "--image", dir.file("flash.bin"), "--erase-ms", "5", "--dump-flash", dir.file("dump.bin")});
    ASSERT_TRUE(sim->Start()) << sim->error();
    session = std::make_unique<ReceiverSession>(svc);
    session->engine.eraseFirstPause = 10ms;
    session->engine.erasePollPause = 5ms;
  }
  void TearDown() override {
    if (session && session->engine.portOpen())
      RunJob(session->engine, StepJob{StepJob::Step::ClosePort, {}, {}});
  }
  std::unique_ptr<ReceiverWindow> Open(bool writeMode) {
    auto w = std::make_unique<ReceiverWindow>(*session, svc, writeMode, image, knownIds);
    w->state().devicePath = sim->devicePath();
    return w;
  }
  // Runs a command and waits for its end, with this thread's event loop running meanwhile.
  static bool Finish(ReceiverWindow& w, const std::function<void()>& command) {
    QSignalSpy done(&w, &ReceiverWindow::operationFinished);
    command();
    return done.count() > 0 || done.wait(60000);
  }
};

TEST_F(RxWindow, ConnectReadAndDisconnectWithTheLamps) {
  auto w = Open(false);
  EXPECT_EQ(w->windowTitle(), "Receiver I/O");
  EXPECT_FALSE(w->compareButton()->isVisibleTo(w.get()));
  EXPECT_FALSE(w->dataButton()->isEnabled());
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  EXPECT_TRUE(w->portLamp()->lit());
  EXPECT_TRUE(w->connectedLamp()->lit());
  EXPECT_TRUE(w->dataButton()->isEnabled());
  EXPECT_TRUE(w->logBox()->toPlainText().contains("Connecting tested OK at 115200"));

  EXPECT_EQ(w->bytesRead(), nullptr);
  ASSERT_TRUE(Finish(*w, [&] { w->readData(); }));
  ASSERT_NE(w->bytesRead(), nullptr);
  EXPECT_TRUE(*w->bytesRead() == image.data.bytes());
  EXPECT_EQ(w->operationStatus(), OperationStatus::Completed);

  // The EEPROM read asks where to save on this thread while the worker waits for the answer.
  ui.queueFile(dir.file("Eeprom.bin"));
  ASSERT_TRUE(Finish(*w, [&] { w->eepromReadOrWrite(); }));
  EXPECT_EQ(testing::ReadFile(dir.file("Eeprom.bin")).size(), 2048u);

  // Closing while connected asks, No by default keeps the window.
  EXPECT_FALSE(w->close());
  EXPECT_EQ(ui.texts().back(), "You're still connected to the Receiver!\r\nExit anyway ?");
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
  EXPECT_FALSE(w->portLamp()->lit());
  EXPECT_FALSE(w->connectedLamp()->lit());
  EXPECT_TRUE(w->close());
  EXPECT_EQ(settings.get(settings::kComSpeed), "115200");
  EXPECT_EQ(settings.get(settings::kComPort), "1");

  // The next opening reads the stored choices.
  settings.set(settings::kComSpeed, "38400");
  settings.set(settings::kComPort, "4");
  settings.set(settings::kCom4Port, "300");
  auto again = Open(false);
  EXPECT_EQ(again->state().speedOption, "38400");
  EXPECT_EQ(again->state().portOption, 4);
  EXPECT_EQ(again->state().com4Box, "4");  // out of range: the default
}

// The first two boxes mean different things in each mode; the state keeps them by meaning.
TEST_F(RxWindow, OptionBoxesReachTheStateByWhatTheyMeanInEachMode) {
  auto r = Open(false);
  EXPECT_EQ(r->firstOptionBox()->text(), "&Full Firmware (2Mb)");
  r->firstOptionBox()->click();
  r->secondOptionBox()->click();
  EXPECT_TRUE(r->state().readOptions.fullFirmware);
  EXPECT_EQ(r->state().segment(16).state, SegmentState::SelectedLocked);
  EXPECT_FALSE(r->state().readOptions.smartIo);
  EXPECT_TRUE(r->state().writeOptions.verifyWrites);
  EXPECT_TRUE(r->state().writeOptions.ignoreEmptySpace);
  r.reset();

  auto w = Open(true);
  EXPECT_EQ(w->firstOptionBox()->text(), "Verify Writes");
  EXPECT_TRUE(w->firstOptionBox()->isChecked());
  w->firstOptionBox()->click();
  w->secondOptionBox()->click();
  EXPECT_FALSE(w->state().writeOptions.verifyWrites);
  EXPECT_FALSE(w->state().writeOptions.ignoreEmptySpace);
  EXPECT_FALSE(w->state().writeOptions.fullFirmware);
  EXPECT_FALSE(w->state().readOptions.fullFirmware);
}

TEST_F(RxWindow, WriteWhileTheWindowStaysResponsiveThenCompareNarrows) {
  // The channel list changed: only its segment differs from the receiver.
  image.data.SetByte(image.blocks[0].start + 2, 'Q');
  auto w = Open(true);
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  ASSERT_TRUE(w->compareButton()->isEnabled());
  ASSERT_TRUE(Finish(*w, [&] { w->compareBlocks(false); }));
  EXPECT_EQ(w->state().segment(0).state, SegmentState::Selected);    // mismatched: stays
  EXPECT_EQ(w->state().segment(1).state, SegmentState::Unselected);  // equal: dropped

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  ASSERT_TRUE(Finish(*w, [&] { w->writeData(); }));
  EXPECT_GT(ticks, 3);  // this thread ran its loop throughout the write
  EXPECT_TRUE(w->logBox()->toPlainText().contains("Done, 65536 bytes written."))
      << w->logBox()->toPlainText().toStdString();
  ASSERT_TRUE(Finish(*w, [&] { w->compareBlocks(true); }));
  EXPECT_TRUE(w->logBox()->toPlainText().contains("DataArea is equal."));
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
}

TEST_F(RxWindow, ReadFirstKeepsTheReceiversDataInTheDataFolderAndWritesNothingWithoutIt) {
  settings.set(settings::kReadFirst, "1");
  const std::string before(image.data.bytes());
  image.data.SetByte(image.blocks[0].start + 2, 'Q');
  auto w = Open(true);
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string kept = old ? old : "";

  // A data folder that cannot be made (a file stands in its way): nothing is erased.
  testing::WriteFile(dir.file("in-the-way"), "x");
  ::setenv("XDG_DATA_HOME", dir.file("in-the-way").c_str(), 1);
  w->writeData();
  EXPECT_FALSE(w->busy());
  EXPECT_TRUE(w->logBox()->toPlainText().endsWith(
      "No folder for the backup of the receiver's data: nothing written."));

  ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  ASSERT_TRUE(Finish(*w, [&] { w->writeData(); }));
  if (old)
    ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  const std::string log = w->logBox()->toPlainText().toStdString();
  EXPECT_NE(log.find("Done, "), std::string::npos) << log;
  const std::string folder = dir.file("data") + "/Ostmere/Tolvarin/backups";
  const size_t named = log.find("of the receiver's flash: " + folder + "/receiver-");
  ASSERT_NE(named, std::string::npos) << log;
  const size_t from = log.find(folder, named);
  const std::string backup = log.substr(from, log.find('\n', from) - from);
  EXPECT_EQ(testing::ReadFile(backup).substr(0, 65536), before.substr(0, 65536));
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
}

// The log keeps its newest line in view; the operation frame shows only while an operation
// runs; the command box keeps what was sent; the port-number box takes digits only; a saved log
// says when, with what and on which port; a receiver gone from the line turns the lamp off and
// Disconnect then only closes the port.
TEST_F(RxWindow, LogFramesBoxesSavedLogAndALostLink) {
  auto w = Open(false);
  w->show();
  EXPECT_FALSE(w->operationFrame()->isVisible());
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  EXPECT_FALSE(w->operationFrame()->isVisible());
  for (int i = 0; i < 80; ++i) w->state().LogItem("line " + std::to_string(i));
  QScrollBar* bar = w->logBox()->verticalScrollBar();
  auto showsNewest = [&] {
    QCoreApplication::processEvents();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
  };
  EXPECT_TRUE(showsNewest());
  w->expandAdvanced(true);  // the log box gets lower
  EXPECT_TRUE(showsNewest());

  bool frameShown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout,
                   [&] { frameShown = frameShown || w->operationFrame()->isVisible(); });
  watch.start(1);
  ASSERT_TRUE(Finish(*w, [&] { w->readData(); }));
  watch.stop();
  EXPECT_TRUE(frameShown);
  EXPECT_FALSE(w->operationFrame()->isVisible());
  EXPECT_TRUE(showsNewest());
  EXPECT_TRUE(w->logBox()->document()->lastBlock().text().startsWith("Done, 524288 bytes read."));

  w->expandAdvanced(true);
  w->commandBox()->setText(QStringLiteral("09E"));
  ASSERT_TRUE(Finish(*w, [&] { QTest::keyClick(w->commandBox(), Qt::Key_Return); }));
  EXPECT_EQ(w->commandBox()->text(), "09E");
  EXPECT_EQ(w->logBox()->document()->lastBlock().text(), "< 09");
  w->portBox()->clear();
  QTest::keyClicks(w->portBox(), QStringLiteral("1x2;"));
  EXPECT_EQ(w->portBox()->text(), "12");

  ui.queueFile(dir.file("log.txt"));
  w->saveLog();
  const std::string saved = testing::ReadFile(dir.file("log.txt"));
  EXPECT_EQ(saved.rfind("Tolvarin " TOLVARIN_VERSION " receiver log, saved 20", 0), 0u) << saved;
  EXPECT_NE(saved.find("\r\nPort: " + sim->devicePath() + "\r\nReceiver: DSX6072 V1.23 (ID "),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\r\n\r\n" + sim->devicePath() + ": Port Open\r\n"), std::string::npos);

  // The receiver goes from the line.
  sim->Stop();
  ui.clear();
  ASSERT_TRUE(Finish(*w, [&] { w->readData(); }));
  EXPECT_FALSE(w->connectedLamp()->lit());
  EXPECT_TRUE(w->portLamp()->lit());
  EXPECT_TRUE(w->logBox()->toPlainText().contains("The link to the receiver is lost"));
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
  EXPECT_FALSE(w->portLamp()->lit());
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_TRUE(w->logBox()->document()->lastBlock().text().endsWith(": Port Closed"));
}

TEST_F(RxWindow, AbortInTheMiddleOfAWrite) {
  auto w = Open(true);
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  w->state().SelectAll();
  ui.queueAnswer(Answer::Yes);  // the abort question
  bool asked = false;
  QObject::connect(w.get(), &ReceiverWindow::operationFinished, [&] {});
  QTimer aborter;
  QObject::connect(&aborter, &QTimer::timeout, [&] {
    if (!asked && w->progressStrip()->percent() >= 30) {
      asked = true;
      testing::SaveScreenshot(*w, "receiver-write.png");
      EXPECT_TRUE(w->busy());
      EXPECT_FALSE(w->close());  // refused while the operation runs
      w->abortOperation();
    }
  });
  aborter.start(5);
  ASSERT_TRUE(Finish(*w, [&] { w->writeData(); }));
  EXPECT_TRUE(asked);
  const QString log = w->logBox()->toPlainText();
  EXPECT_TRUE(log.contains("Aborted.")) << log.toStdString();
  EXPECT_FALSE(log.contains("bytes written.\n")) << log.toStdString();
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
}

TEST_F(RxWindow, ReadSatHandsTheBytesToTheMainWindow) {
  AppController app(svc);
  app.StartUp();
  MainWindow main(app);
  // The main window holds its own session; the test drives the modal window it opens.
  main.receiverSession().engine.eraseFirstPause = 10ms;
  main.receiverWindowShown = [&](ReceiverWindow& w) {
    w.state().devicePath = sim->devicePath();
    EXPECT_TRUE(Finish(w, [&] { w.connectLink(); }));
    EXPECT_TRUE(Finish(w, [&] { w.readData(); }));
    EXPECT_TRUE(Finish(w, [&] { w.disconnectLink(); }));
    w.close();
  };
  main.readSat();
  EXPECT_EQ(app.document().currentFileName, "Flash512K.bin");
  EXPECT_TRUE(app.document().dataChanged);
  EXPECT_EQ(app.document().blockList.size(), 8u);
  EXPECT_TRUE(app.form().fileCommandsEnabled);
  EXPECT_EQ(main.fileLabel()->text(), "Flash512K.bin");

  // A window closed without a read leaves everything as it was.
  main.receiverWindowShown = [](ReceiverWindow& w) { w.close(); };
  app.document().dataChanged = false;
  main.readSat();
  EXPECT_EQ(app.document().currentFileName, "Flash512K.bin");
  EXPECT_EQ(app.document().blockList.size(), 8u);
}

// Every access key the window shows in a mode leads to one control: two controls sharing a
// letter make Alt+letter land on the first and leave the other out of reach.
TEST_F(RxWindow, AccessKeysAreDistinctInEachMode) {
  for (bool writeMode : {false, true}) {
    SCOPED_TRACE(writeMode ? "write mode" : "read mode");
    auto w = Open(writeMode);
    w->show();
    QCoreApplication::processEvents();
    std::map<QChar, QString> seen;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      const QString text = b->text();
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      if (at < 0 || at + 1 >= text.size() || text[at + 1] == QLatin1Char('&')) continue;
      const QChar key = text[at + 1].toLower();
      EXPECT_FALSE(seen.count(key)) << "\"" << text.toStdString() << "\" and \""
                                    << seen[key].toStdString() << "\" share " << key.toLatin1();
      seen[key] = text;
    }
    EXPECT_FALSE(seen.empty());
    w->hide();
  }
}

}  // namespace
}  // namespace tolvarin::receiver
