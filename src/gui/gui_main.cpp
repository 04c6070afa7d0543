// tolvarin: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <string_view>

#include "config/desktop_launcher.h"
#include "config/qt_http_fetcher.h"
#include "core/setting_keys.h"
#include "gui/customisation.h"
#include "gui/main_window.h"
#include "lists/comparison.h"
#include "lists/list_editor_window.h"
#include "qt/built_in_icons.h"
#include "qt/plain_text.h"
#include "qt/qt_settings_store.h"
#include "qt/qt_user_interface.h"

namespace {

void DescribeOptions(QCommandLineParser& options) {
  options.setApplicationDescription(
      QStringLiteral("Edits the flash data area images of digital satellite receivers and "
                     "talks to the receiver in its service mode.\n"
                     "tolvarin-cli does the same work without a window."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("A data file to load at start, or a binary channel or transponder list "
                     "file to open in the list editor (optional)."));
}

// --help and --version only print, so they must work where no display can be reached (a
// terminal over ssh, the manual page build).
bool OnlyPrints(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return false;
    if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" ||
        a == "--version")
      return true;
  }
  return false;
}

void SetIdentity() {
  QCoreApplication::setOrganizationName(tolvarin::settings::kOrganisation);
  QCoreApplication::setApplicationName(tolvarin::settings::kApplication);
  QCoreApplication::setApplicationVersion(TOLVARIN_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  if (OnlyPrints(argc, argv)) {
    QCoreApplication app(argc, argv);
    SetIdentity();
    QCommandLineParser options;
    DescribeOptions(options);
    options.process(app);  // prints and exits; also reports an unknown option
    return 0;
  }
  QApplication app(argc, argv);
  SetIdentity();
  // The program's own picture, built in: the icon theme would first be searched and its image
  // format plugins loaded, all before the window could paint.
  QApplication::setWindowIcon(tolvarin::ProgramIcon());
  tolvarin::InstallPlainTextGuard(app);
  // Lets the desktop match the window to its menu entry (and its icon).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tolvarin"));

  QCommandLineParser options;
  DescribeOptions(options);
  options.process(app);

  tolvarin::QtUserInterface ui;
  tolvarin::MessageTable texts = tolvarin::MessageTable::English();
  tolvarin::QtSettingsStore store;
  // The stored language fills the table before any text is shown.
  tolvarin::LanguageController languages(texts, ui, tolvarin::LanguageDirectories());
  languages.ListLanguages(tolvarin::StoredLanguage(store));
  tolvarin::FollowLanguageInQt(languages);
  tolvarin::Services services(ui, texts, store);
  tolvarin::AppController controller(services);
  controller.StartUp();

  tolvarin::MainWindow window(controller);
  ui.setOwner(&window);
  tolvarin::DesktopLauncher launcher;
  tolvarin::QtHttpFetcher http;
  tolvarin::Customisation customisation(window, controller, languages, launcher, http);
  ui.setTexts(&texts);
  ui.setStatusSink([&](const std::string& a, const std::string& d) { window.showStatus(a, d); });
  window.applyStartLayout();
  window.refresh();
  window.show();
  const QStringList args = options.positionalArguments();
  if (!args.isEmpty()) {
    const std::string path = args.first().toLocal8Bit().toStdString();
    tolvarin::EditedLists lists;
    int64_t records = 0;
    std::string error;
    // A file shorter than a block is no image; a list file opens in the editor instead.
    if (QFileInfo(args.first()).size() < tolvarin::kMinImageSize &&
        tolvarin::LoadListFileForEditing(path, lists, records, error)) {
      QTimer::singleShot(0, &window, [&, lists, records, path] {
        tolvarin::ListEditorWindow editor(
            services, lists, false,
            [&services, records, path](const tolvarin::EditedLists&,
                                       const tolvarin::EditedLists& after) {
              return tolvarin::StoreListFileEdits(services, path, after, records);
            },
            lists.hasChannels ? tolvarin::ListType::Channels : tolvarin::ListType::Transponders,
            QStringLiteral("List Editor - ") + QFileInfo(args.first()).fileName(), &window);
        editor.exec();
      });
    } else {
      controller.LoadBin(path);
      controller.ShowStatus();
      window.refresh();
    }
  }
  return QApplication::exec();
}
