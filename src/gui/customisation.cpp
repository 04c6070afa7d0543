/*
 * Connects the main window's hooks and the language controller's translate hook to the
 * Configuration and About windows, the launcher, the text editor and the update check. It also
 * keeps Qt's own translation in step with the selected language. The constructor installs each
 * hook as a lambda that captures this. The destructor clears the hooks it set on the language and
 * app controllers. The Configuration dialog is made on first use and owned by the main window, and
 * each update check is a fresh value built from the services, the fetcher and the launcher.
 */
#include "gui/customisation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "about/about_window.h"
#include "config/configuration_dialog.h"
#include "core/setting_keys.h"
#include "core/text_format.h"

namespace tolvarin {

std::vector<std::string> LanguageDirectories() {
  // The executable's own directory comes first, then ../share/tolvarin resolved from it, both as
  // local 8-bit paths.
  const QString exe = QCoreApplication::applicationDirPath();
  return {QDir(exe).absolutePath().toLocal8Bit().toStdString(),
          QDir::cleanPath(exe + QStringLiteral("/../share/tolvarin")).toLocal8Bit().toStdString()};
}

void FollowLanguageInQt(const LanguageController& languages) {
  // Remembers the translator installed by the previous call, so each call first removes it. At
  // most one translator installed here is active at a time, and a QPointer becomes null if the
  // translator is deleted elsewhere.
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  const int selected = languages.selected();
  // With no language selected, the old translator is already gone, so Qt's texts fall back to
  // English.
  if (selected < 0) return;
  const std::string code = ToUpper(LanguageCode(languages.entries()[selected]));
  // The built-in default language gets no Qt translator.
  if (code == settings::kDefaultLanguage) return;
  // Parented to the application, so an installed translator lives until it is replaced here or the
  // application ends.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Loads "qtbase_" plus the lower-cased language code as a locale from Qt's translation
  // directory; for example, code "DE" looks for a qtbase file for locale "de".
  if (translator->load(QLocale(QString::fromLatin1(code).toLower()), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    installed = translator;
  } else {
    // A failed load leaves installed null, so the next call has nothing to remove.
    delete translator;
  }
}

Customisation::Customisation(MainWindow& window, AppController& app, LanguageController& languages,
                             Launcher& launcher, HttpFetcher& http,
                             std::function<std::string()> findSystemInfoTool)
    : window_(window),
      app_(app),
      languages_(languages),
      launcher_(launcher),
      http_(http),
      findSystemInfoTool_(std::move(findSystemInfoTool)),
      form_(app.services(), languages, app.form().buttons, app.form().autoEdit) {
  // The form's UTF-8 export setting is tied to the app's list options, so both see the same value.
  form_.BindExportUtf8(app.form().lists.exportUtf8);
  // Order matters: Qt's translator is swapped first, then the main window's captions, then the
  // Configuration window's captions if it exists.
  languages_.translate = [this] {
    FollowLanguageInQt(languages_);
    window_.Form1_Translate();
    if (dialog_) dialog_->FrmCust_Translate();
  };
  // After the modal dialog closes, refresh shows any changed button captions and settings.
  window_.openConfiguration = [this] {
    configuration().exec();
    window_.refresh();
  };
  window_.openAbout = [this] {
    // The system information tool is searched for again each time About opens.
    AboutWindow about(app_.services(), launcher_, findSystemInfoTool_(), &window_);
    about.exec();
  };
  window_.customButtonClicked = [this](int i) {
    // When CustomButtonClick returns false, the Configuration window opens instead.
    if (!CustomButtonClick(app_.services(), launcher_, values(), app_.form().buttons[i]))
      window_.openConfiguration();
  };
  window_.editTextClicked = [this](ListKindId kind) {
    const MainFormState& f = app_.form();
    // Channels use the channel text box, and any other kind uses the transponder text box.
    EditTextFile(app_.services(), launcher_, values(),
                 kind == ListKindId::Channels ? f.tcsTxtBox : f.tptTxtBox);
  };
  app_.openInEditor = [this](ListKindId, const std::string& textFile) {
    EditTextFile(app_.services(), launcher_, values(), textFile);
  };
  // The busy pointer covers the automatic check, which is given today's date.
  window_.firstActivation = [this] {
    BusyPointer busy(app_.services().ui);
    updateCheck().AutoCheck(Today());
  };
}

Customisation::~Customisation() {
  // Clears the hooks it installed on the controllers so they no longer call into this object.
  languages_.translate = nullptr;
  app_.openInEditor = nullptr;
}

ConfigurationDialog& Customisation::configuration() {
  // dialog_ is a QPointer, so if the main window has deleted the dialog it reads null here and a
  // new one is made.
  if (!dialog_) {
    dialog_ = new ConfigurationDialog(form_, app_.services().texts, &window_);
    dialog_->checkNow = [this] {
      BusyPointer busy(app_.services().ui);
      updateCheck().CheckForUpdate(false);
    };
    // When the dialog stores its values, the main window shows them at once.
    dialog_->stored = [this] { window_.refresh(); };
  }
  return *dialog_;
}

LaunchValues Customisation::values() const {
  const MainFormState& f = app_.form();
  // A snapshot in this order: current image file, channel binary, transponder binary, channel
  // text, transponder text.
  return {app_.document().currentFileName, f.tcsBinBox, f.tptBinBox, f.tcsTxtBox, f.tptTxtBox};
}

UpdateCheck Customisation::updateCheck() {
  // A new UpdateCheck on each call, holding only references to the services, fetcher and launcher.
  return UpdateCheck{app_.services(), http_, launcher_};
}

}  // namespace tolvarin
