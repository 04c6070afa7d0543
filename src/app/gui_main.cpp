// tolvarin: the desktop program.
#include <QApplication>

#include "app/main_window.h"
#include "app/qt_user_interface.h"
#include "config/qt_settings_store.h"
#include "config/setting_keys.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(tolvarin::settings::kOrganisation);
  QApplication::setApplicationName(tolvarin::settings::kApplication);

  tolvarin::QtUserInterface ui;
  tolvarin::MessageTable texts = tolvarin::MessageTable::English();
  tolvarin::QtSettingsStore store;
  tolvarin::Services services(ui, texts, store);
  tolvarin::AppController controller(services);

  tolvarin::MainWindow window(controller);
  // The interface is given the window as its owner only after the window is built.
  ui.setOwner(&window);
  ui.setTexts(&texts);
  // The sink captures the window by reference, which is valid because the window outlives the
  // event loop.
  ui.setStatusSink([&](const std::string& a, const std::string& d) { window.showStatus(a, d); });
  controller.StartUp();
  window.show();
  const QStringList args = QApplication::arguments();
  // The first command-line argument, if there is one, is loaded as the data file before the event
  // loop starts, with its name converted in the local 8-bit encoding.
  if (args.size() > 1) {
    controller.LoadBin(args.at(1).toLocal8Bit().toStdString());
    window.refresh();
    controller.ShowStatus();
  }

  const int status = QApplication::exec();
  // The position and minimised state are read after the loop ends, while the window still exists,
  // and passed to StoreSettings.
  const QPoint at = window.pos();
  controller.StoreSettings({at.x(), at.y(), window.isMinimized()});
  return status;
}
