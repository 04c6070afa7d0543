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
  tolvarin::Workspace ws(ui, texts, store);
  ws.knownIdLocations = store.get(tolvarin::settings::kKnownIDLocations);
  if (ws.knownIdLocations.empty())
    ws.knownIdLocations = tolvarin::settings::kDefaultKnownIDLocations;
  ws.FillMaxBoxes();

  tolvarin::MainWindow window(ws);
  ui.setOwner(&window);
  ui.setTexts(&texts);
  ui.setStatusSink([&](const std::string& a, const std::string& d) { window.showStatus(a, d); });
  window.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) {
    ui.presetNextFile(args.at(1).toLocal8Bit().toStdString());
    window.loadBin();
  }

  const int status = QApplication::exec();
  store.set(tolvarin::settings::kKnownIDLocations, ws.knownIdLocations);
  if (!ws.currentFileName.empty()) store.set(tolvarin::settings::kBinFile, ws.currentFileName);
  return status;
}
