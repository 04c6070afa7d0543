// The Receiver I/O window's "Device" choice, offscreen, with a fake sysfs whose USB adapter
// leads to the receiver simulator's pseudo-terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>

#include "core/setting_keys.h"
#include "receiver/receiver_window.h"
#include "support/fake_ports.h"
#include "support/receiver_sim_process.h"
#include "support/test_application.h"

namespace tolvarin::receiver {
namespace {

// The same by-id name PlugIn gives the adapter; the tests compare the stored kPortDevice setting
// with it.
constexpr const char* kFtdi = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";


// Members are initialised in declaration order, so ui, texts and settings exist before svc refers
// to them. settings is an in-memory store that starts empty for each test.
struct RxDeviceChoice : ::testing::Test {
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  Services svc{ui, texts, settings};
  testing::FakePorts ports;
  testing::ReceiverSimProcess sim;
  std::unique_ptr<ReceiverSession> session;
  std::string knownIds;
  Document image;

  // The application object must exist before any widget is made. The simulator must run before its
  // pseudo-terminal can be linked. The session gets the fake roots so the window lists the fake
  // ports, and ttyS0 is always present.
  void SetUp() override {
    testing::App();
    ASSERT_TRUE(sim.Start()) << sim.error();
    session = std::make_unique<ReceiverSession>(svc);
    session->portRoots = ports.roots();
    ports.AddUart("ttyS0", "4");
  }
  // A test that fails between connect and disconnect leaves the port open; it is closed here
  // before the fixture is torn down.
  void TearDown() override {
    if (session && session->engine.portOpen())
      RunJob(session->engine, StepJob{StepJob::Step::ClosePort, {}, {}});
  }
  // The FTDI adapter, in the socket that makes it ttyUSBn, its node leading to the simulator.
  void PlugIn(const std::string& tty) {
    ports.AddUsb(tty, "1-2", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                 kFtdi);
    // The fake ttyUSB node leads to the simulator's pseudo-terminal, so connecting on this entry
    // talks to the simulator.
    ports.LinkNode(tty, sim.devicePath());
  }
  std::unique_ptr<ReceiverWindow> Open() {
    return std::make_unique<ReceiverWindow>(*session, svc, false, image, knownIds);
  }
  static bool Finish(ReceiverWindow& w, const std::function<void()>& command) {
    // The spy is made before the command runs, so a signal emitted during the call is counted and
    // no wait is needed. Otherwise it waits up to 60 seconds.
    QSignalSpy done(&w, &ReceiverWindow::operationFinished);
    command();
    return done.count() > 0 || done.wait(60000);
  }
};

TEST_F(RxDeviceChoice, AFirstStartTakesTheAdapterAndRemembersItByName) {
  PlugIn("ttyUSB0");
  auto w = Open();
  ASSERT_EQ(w->deviceBox()->count(), 2);
  EXPECT_EQ(w->deviceBox()->itemText(0), "ttyUSB0 - FTDI FT232R USB UART (A50285BI)");
  EXPECT_EQ(w->deviceBox()->itemText(1), "ttyS0 - built-in serial port (serial)");
  EXPECT_TRUE(w->deviceOption()->isChecked());
  EXPECT_EQ(w->deviceBox()->currentIndex(), 0);
  // Connecting on the adapter entry reaches the simulator through the linked node and tests the
  // link at 115200.
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  EXPECT_TRUE(w->logBox()->toPlainText().contains("Connecting tested OK at 115200"))
      << w->logBox()->toPlainText().toStdString();
  testing::SaveScreenshot(*w, "receiver-read.png");
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
  EXPECT_TRUE(w->close());
  // Closing the window stores the by-id name, not the ttyUSB0 path.
  EXPECT_EQ(settings.get(settings::kPortDevice), kFtdi);
  EXPECT_EQ(settings.get(settings::kComPort), "1");  // the Com options keep theirs
}

TEST_F(RxDeviceChoice, TheRememberedAdapterInAnotherSocketOrAbsent) {
  settings.set(settings::kComPort, "2");
  settings.set(settings::kPortDevice, kFtdi);
  {
    // Absent: said in the log, kept in the list, and the ports present offered.
    auto w = Open();
    ASSERT_EQ(w->deviceBox()->count(), 2);
    EXPECT_EQ(w->deviceBox()->currentText(), QString::fromLatin1(kFtdi) + " (not plugged in)");
    EXPECT_TRUE(w->deviceOption()->isChecked());
    const QString log = w->logBox()->toPlainText();
    EXPECT_TRUE(log.contains("chosen last time is not plugged in")) << log.toStdString();
    EXPECT_TRUE(log.contains("Serial ports present: ttyS0 - built-in serial port (serial)"));
    // Picking "Com&2" instead forgets the adapter when the window closes.
    for (QRadioButton* r : w->findChildren<QRadioButton*>())
      if (r->text() == "Com&2") r->click();
    EXPECT_FALSE(w->deviceOption()->isChecked());
    EXPECT_TRUE(w->state().devicePath.empty());
    EXPECT_TRUE(w->close());
    EXPECT_EQ(settings.get(settings::kPortDevice), "");
    EXPECT_EQ(settings.get(settings::kComPort), "2");
  }
  // Set again because closing the previous window cleared it.
  settings.set(settings::kPortDevice, kFtdi);
  PlugIn("ttyUSB4");
  auto w = Open();
  // Found in another socket by its by-id name.
  EXPECT_EQ(w->deviceBox()->currentText(), "ttyUSB4 - FTDI FT232R USB UART (A50285BI)");
  ASSERT_TRUE(Finish(*w, [&] { w->connectLink(); }));
  EXPECT_TRUE(w->logBox()->toPlainText().contains("Connecting tested OK at 115200"));
  ASSERT_TRUE(Finish(*w, [&] { w->disconnectLink(); }));
}

}  // namespace
}  // namespace tolvarin::receiver
