// tolvarin: the desktop program.
#include <QApplication>
#include <QCommandLineParser>

#include "about/about_window.h"
#include "config/desktop_launcher.h"
#include "config/qt_http_fetcher.h"
#include "core/setting_keys.h"
#include "gui/customisation.h"
#include "gui/main_window.h"
#include "qt/qt_settings_store.h"
#include "qt/qt_user_interface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(tolvarin::settings::kOrganisation);
  QApplication::setApplicationName(tolvarin::settings::kApplication);
  QApplication::setApplicationVersion(TOLVARIN_VERSION);
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvarin")));

  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Edits the flash data area images of digital satellite receivers and "
                     "talks to the receiver in its service mode.\n"
                     "tolvarin-cli does the same work without a window."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(QStringLiteral("IMAGE"),
                                QStringLiteral("A data file to load at start (optional)."));
  options.process(app);

  tolvarin::QtUserInterface ui;
  tolvarin::MessageTable texts = tolvarin::MessageTable::English();
  tolvarin::QtSettingsStore store;
  // The stored language fills the table before any text is shown.
  tolvarin::LanguageController languages(texts, ui, tolvarin::LanguageDirectories());
  languages.ListLanguages(tolvarin::StoredLanguage(store));
  tolvarin::Services services(ui, texts, store);
  tolvarin::AppController controller(services);
  controller.StartUp();

  tolvarin::MainWindow window(controller);
  ui.setOwner(&window);
  tolvarin::DesktopLauncher launcher;
  tolvarin::QtHttpFetcher http;
  tolvarin::Customisation customisation(window, controller, languages, launcher, http,
                                        tolvarin::FindSystemInformationTool());
  ui.setTexts(&texts);
  ui.setStatusSink([&](const std::string& a, const std::string& d) { window.showStatus(a, d); });
  window.applyStartLayout();
  window.refresh();
  window.show();
  const QStringList args = options.positionalArguments();
  if (!args.isEmpty()) {
    controller.LoadBin(args.first().toLocal8Bit().toStdString());
    controller.ShowStatus();
    window.refresh();
  }
  return QApplication::exec();
}
