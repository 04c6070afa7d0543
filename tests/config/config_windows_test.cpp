// The Configuration and About windows with the main window, offscreen: what they show, what OK
// and Cancel keep, the custom and editor buttons, and the check at the first activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "about/about_window.h"
#include "config/configuration_dialog.h"
#include "core/setting_keys.h"
#include "gui/customisation.h"
#include "qt/qt_user_interface.h"
#include "sample_image.h"
#include "support/recording_launcher.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {
namespace {

// Counts the fetch calls and returns an empty body, so an update check at startup finds nothing to
// report.
struct CountingHttp : HttpFetcher {
  int asked = 0;
  std::string fetch(const std::string&) override {
    ++asked;
    return {};
  }
};

// The desktop program's parts over a scripted user interface and in-memory settings.
struct Desktop {
  testing::TempDir exe;
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  // Language files are looked for in the temporary exe folder.
  LanguageController languages{texts, ui, {exe.path()}};
  Services svc{ui, texts, settings};
  AppController app{svc};
  std::unique_ptr<MainWindow> window;
  testing::RecordingLauncher launcher;
  CountingHttp http;
  std::unique_ptr<Customisation> custom;

  // The order matters. The language file must be written before ListLanguages scans the folder,
  // StartUp runs before the window is built on app, and Customisation is given the window, so it
  // is built after it. The layout is applied before the first refresh.
  explicit Desktop(const std::string& languageFile = {}) {
    testing::App();
    if (!languageFile.empty()) testing::WriteFile(exe.file("Tolvarin_NL.lng"), languageFile);
    languages.ListLanguages(StoredLanguage(settings));
    app.StartUp();
    window = std::make_unique<MainWindow>(app);
    custom = std::make_unique<Customisation>(*window, app, languages, launcher, http,
                                             [] { return std::string(); });
    window->applyStartLayout();
    window->refresh();
  }
  // custom goes first, since it was built over *window, and both go before the launcher and http
  // objects that custom was given.
  ~Desktop() {
    custom.reset();
    window.reset();
  }
  template <typename T>
  T* find(QWidget* parent, const char* name) {
    // Reports the missing object's name in the failure message.
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

// A language file: its first line is the language's name, then each id=text line replaces that
// message. Texts 64, 124 and 82 are the Configuration title, the Load button and the OK button.
const char* kDutch = "Nederlands\r\n64=Configuratie\r\n124=&Laden\r\n82=&Akkoord\r\n";

void SaveShot(QWidget* w, const char* name) {
  w->adjustSize();
  testing::SaveScreenshot(*w, name);
}

TEST(ConfigurationWindow, LanguageTextsShowAsTheCharactersTheyHold) {
  Desktop d("Nederlands\r\n169=<b>Taal</b><img src=\"x.png\">\r\n");
  d.languages.Select(1);
  ConfigurationDialog& dlg = d.custom->configuration();
  dlg.show();
  auto* label = d.find<QLabel>(&dlg, "LblLang");
  // Markup in a language text is shown as its characters, not rendered.
  EXPECT_EQ(label->text(), "<b>Taal</b><img src=\"x.png\">");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  dlg.reject();
}

TEST(ConfigurationWindow, FilledWhenOpenedAndStoredOnOk) {
  Desktop d(kDutch);
  d.app.form().buttons[0] = {"Edit", "/usr/bin/gedit", "\"%tcst\"", true};
  d.app.form().autoEdit = true;
  // An interval of "3" means the automatic check is on, and the interval box shows 3.
  d.settings.set(settings::kAutoCheckInterval, "3");
  ConfigurationDialog& dlg = d.custom->configuration();
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Configuration");
  EXPECT_EQ(d.find<QGroupBox>(&dlg, "Frame2")->title(), "Customize Button 2");
  EXPECT_EQ(d.find<QLineEdit>(&dlg, "TxtName1")->text(), "Edit");
  EXPECT_EQ(d.find<QLineEdit>(&dlg, "TxtParam1")->text(), "\"%tcst\"");
  EXPECT_TRUE(d.find<QRadioButton>(&dlg, "Option1")->isChecked());
  EXPECT_TRUE(d.find<QRadioButton>(&dlg, "Option4")->isChecked());
  EXPECT_TRUE(d.find<QCheckBox>(&dlg, "Chk_AStart")->isChecked());
  EXPECT_TRUE(d.find<QCheckBox>(&dlg, "Chk_Auto")->isChecked());
  auto* interval = d.find<QComboBox>(&dlg, "Cmb_Int");
  // The interval list has 14 entries.
  EXPECT_EQ(interval->count(), 14);
  EXPECT_EQ(interval->currentText(), "3");
  auto* language = d.find<QComboBox>(&dlg, "CmbLang");
  ASSERT_EQ(language->count(), 2);
  // Entry 0 is the built-in English. The Dutch file's entry shows its first line and the code
  // taken from the file name.
  EXPECT_EQ(language->itemText(1), "Nederlands [NL]");
  SaveShot(&dlg, "configuration.png");

  // Picking a language relabels the main window and this window at once.
  language->setCurrentIndex(1);
  EXPECT_EQ(d.window->loadButton()->text(), "&Laden");
  EXPECT_EQ(dlg.windowTitle(), "Configuratie");
  EXPECT_EQ(d.find<QPushButton>(&dlg, "CmdOK")->text(), "&Akkoord");

  d.find<QLineEdit>(&dlg, "TxtName1")->clear();
  d.find<QLineEdit>(&dlg, "TxtName2")->setText("Hex");
  d.find<QLineEdit>(&dlg, "TxtFile2")->setText("/usr/bin/hexedit");
  d.find<QRadioButton>(&dlg, "Option3")->setChecked(true);
  d.find<QCheckBox>(&dlg, "Chk_AStart")->setChecked(false);
  auto* utf8 = d.find<QCheckBox>(&dlg, "Chk_Utf8");
  EXPECT_EQ(utf8->text(), "Export text as UTF-8");
  EXPECT_FALSE(utf8->isChecked());
  utf8->setChecked(true);
  interval->setCurrentText("10");
  // OK stores the edits in the form and writes the language, UTF-8 and interval settings at once.
  d.find<QPushButton>(&dlg, "CmdOK")->click();
  EXPECT_FALSE(dlg.isVisible());
  // A button with an empty name shows "...".
  EXPECT_EQ(d.window->customButton(0)->text(), "...");
  EXPECT_EQ(d.window->customButton(1)->text(), "Hex");
  EXPECT_EQ(d.app.form().buttons[0].name, "");
  EXPECT_TRUE(d.app.form().buttons[1].prgDir);
  EXPECT_FALSE(d.app.form().autoEdit);
  // The next export writes UTF-8, and later runs keep the choice.
  EXPECT_TRUE(d.app.form().lists.exportUtf8);
  EXPECT_EQ(d.settings.get(settings::kExportUtf8), "1");
  EXPECT_EQ(d.settings.get(settings::kLanguage), "NL");
  EXPECT_EQ(d.settings.get(settings::kAutoCheckInterval), "10");

  // The records reach the settings when the main window closes.
  d.window->close();
  EXPECT_EQ(d.settings.get(settings::kButton1Name), "");
  EXPECT_EQ(d.settings.get(settings::kButton2Name), "Hex");
  EXPECT_EQ(d.settings.get(settings::kButton2File), "/usr/bin/hexedit");
  EXPECT_EQ(d.settings.get(settings::kButton2PrgDir), "1");
  EXPECT_EQ(d.settings.get(settings::kAutoEdit), "0");
}

TEST(ConfigurationWindow, CancelDropsEditsAndRestoresTheStoredLanguage) {
  Desktop d(kDutch);
  ConfigurationDialog& dlg = d.custom->configuration();
  dlg.show();
  d.find<QComboBox>(&dlg, "CmbLang")->setCurrentIndex(1);
  EXPECT_EQ(d.window->loadButton()->text(), "&Laden");
  d.find<QLineEdit>(&dlg, "TxtName1")->setText("typed");
  // Turning the automatic check off stores -1 at once, and Cancel does not undo it.
  d.find<QCheckBox>(&dlg, "Chk_Auto")->click();  // stored at once
  d.find<QPushButton>(&dlg, "CmdCancel")->click();
  // Cancel puts back the stored language, so both the window and the table are English again.
  EXPECT_EQ(d.window->loadButton()->text(), "&Load Bin");
  EXPECT_EQ(d.texts[64], "Configuration");
  EXPECT_EQ(d.settings.get(settings::kAutoCheckInterval), "-1");
  EXPECT_EQ(d.app.form().buttons[0].name, "");
  dlg.show();
  EXPECT_EQ(d.find<QLineEdit>(&dlg, "TxtName1")->text(), "");
  EXPECT_FALSE(d.find<QCheckBox>(&dlg, "Chk_Auto")->isChecked());
  // With the check off, the reopened box shows the interval 7.
  EXPECT_EQ(d.find<QComboBox>(&dlg, "Cmb_Int")->currentText(), "7");
  dlg.reject();
}

TEST(ConfigurationWindow, OpeningItKeepsWhatWasTypedInTheMainWindow) {
  Desktop d;
  d.window->Form_Expand(false);
  QWidget* main = d.window.get();
  for (const char* closeWith : {"CmdOK", "CmdCancel"}) {
    d.find<QLineEdit>(main, "TxtTCS")->setText(QString("/lists/") + closeWith);
    d.find<QCheckBox>(main, "ChkClean")->setChecked(true);
    d.find<QCheckBox>(main, "ChkPioneer")->setChecked(true);
    // The closing click is queued so it runs inside the modal loop that clicking CmdConfig starts.
    QTimer::singleShot(
        0, [&] { d.find<QPushButton>(&d.custom->configuration(), closeWith)->click(); });
    d.find<QPushButton>(main, "CmdConfig")->click();
    EXPECT_EQ(d.find<QLineEdit>(main, "TxtTCS")->text(), QString("/lists/") + closeWith);
    EXPECT_TRUE(d.find<QCheckBox>(main, "ChkClean")->isChecked()) << closeWith;
    EXPECT_TRUE(d.find<QCheckBox>(main, "ChkPioneer")->isChecked()) << closeWith;
    // Opening the configuration copied the main window's boxes into the form, and neither OK nor
    // Cancel reset them.
    EXPECT_TRUE(d.app.form().lists.cleanNames);
    d.find<QCheckBox>(main, "ChkClean")->setChecked(false);
    d.find<QCheckBox>(main, "ChkPioneer")->setChecked(false);
  }
}

TEST(ConfigurationWindow, TheLanguageListIsWideEnoughForItsNames) {
  Desktop d(
      "Portugu\xEAs do Brasil (variante europeia ortogr\xE1\x66ica)\r\n64=Configura\xE7\xE3o\r\n");
  ConfigurationDialog& dlg = d.custom->configuration();
  dlg.show();
  QCoreApplication::processEvents();
  auto* language = d.find<QComboBox>(&dlg, "CmbLang");
  ASSERT_EQ(language->count(), 2);
  const QString longest = language->itemText(1);
  // The box shows the whole name (its list opens as wide as the box).
  EXPECT_GE(language->width(), language->fontMetrics().horizontalAdvance(longest) + 20);
  dlg.reject();
}

TEST(ConfigurationWindow, StoredLanguageAppliesAtStart) {
  testing::TempDir exe;
  // The file name is lower case; the file is still found under the stored code "NL".
  testing::WriteFile(exe.file("tolvarin_nl.lng"), kDutch);
  ScriptedUi ui;
  MessageTable texts = MessageTable::English();
  MemorySettingsStore settings;
  settings.set(settings::kLanguage, "NL");
  LanguageController languages(texts, ui, {exe.path()});
  // The stored language is applied while the languages are listed, without a message.
  languages.ListLanguages(StoredLanguage(settings));
  EXPECT_EQ(texts[124], "&Laden");
  EXPECT_TRUE(ui.texts().empty());
}

TEST(CustomButtons, UnconfiguredExplainsThenOpensTheConfiguration) {
  Desktop d;
  QString opened;
  // After 50 ms, records the modal dialog that opened, by object name or else title, and closes
  // it.
  QTimer::singleShot(50, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = w->objectName().isEmpty() ? w->windowTitle() : w->objectName();
      static_cast<QDialog*>(w)->reject();
    }
  });
  d.window->customButton(0)->click();
  EXPECT_EQ(d.ui.texts(),
            std::vector<std::string>{
                "Button is not configured. Configuration will now start.\r\n"
                "Button can be reconfigured later through the Configuration Button."});
  EXPECT_EQ(opened, "Configuration");
  // An unconfigured button explains, then opens the configuration, and launches nothing.
  EXPECT_TRUE(d.launcher.calls.empty());
}

TEST(CustomButtons, LaunchWithTheWindowsFilesAndOpenExportsInTheEditor) {
  Desktop d;
  testing::TempDir dir;
  testing::WriteFile(dir.file("Flash512K.bin"), samples::MakeSampleImage({}));
  d.ui.queueFile(dir.file("Flash512K.bin"));
  d.window->loadBin();
  d.app.form().buttons[1] = {"Edit", "/usr/bin/editor", "--line 1 %tcst", false};
  d.window->refresh();
  // The box as typed in the window counts, at the moment of the click (the custom buttons and
  // the boxes are in the expanded layout).
  d.window->Form_Expand(false);
  d.find<QLineEdit>(d.window.get(), "TxtTCSTxt")
      ->setText(QString::fromStdString(dir.file("My Lists/TCS.txt")));
  d.window->customButton(1)->click();
  ASSERT_EQ(d.launcher.calls.size(), 1u);
  EXPECT_EQ(d.launcher.calls[0].target, "/usr/bin/editor");
  // The parameters are split at spaces, while the %tcst path, which itself holds a space, stays
  // one argument.
  EXPECT_EQ(d.launcher.calls[0].arguments,
            (std::vector<std::string>{"--line", "1", dir.file("My Lists/TCS.txt")}));
  EXPECT_EQ(d.launcher.calls[0].directory, dir.path());

  d.window->editButton(ListKindId::Transponders)->click();
  ASSERT_EQ(d.launcher.calls.size(), 2u);
  EXPECT_EQ(d.launcher.calls[1].target, "TPT.txt");
  EXPECT_EQ(d.launcher.calls[1].directory, ".");

  // With AutoEdit a written export opens in the editor; without it, not.
  d.app.form().autoEdit = true;
  d.ui.queueFile(dir.file("TCS.txt"));
  // With AutoEdit on, the written export is launched in its folder. With it off, a second export
  // launches nothing.
  EXPECT_EQ(d.app.ExportListChosen(ListKindId::Channels), Outcome::Done);
  ASSERT_EQ(d.launcher.calls.size(), 3u);
  EXPECT_EQ(d.launcher.calls[2].target, dir.file("TCS.txt"));
  EXPECT_EQ(d.launcher.calls[2].directory, dir.path());
  d.app.form().autoEdit = false;
  d.ui.queueFile(dir.file("TCS2.txt"));
  d.app.ExportListChosen(ListKindId::Channels);
  EXPECT_EQ(d.launcher.calls.size(), 3u);
}

TEST(UpdateCheckAtStart, RunsOnceAtTheFirstActivation) {
  Desktop d;
  d.window->show();
  QApplication::setActiveWindow(d.window.get());
  // Pumps events until the first check is asked for, 20 rounds at most.
  for (int i = 0; i < 20 && d.http.asked == 0; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(d.http.asked, 1);
  // The first check stores the default interval 7 and today as the last check day.
  EXPECT_EQ(d.settings.get(settings::kAutoCheckInterval), "7");
  EXPECT_EQ(d.settings.get(settings::kAutoCheckLast), std::to_string(Today()));
  // Activated again, and with the day forgotten: no second check in this run.
  d.settings.set(settings::kAutoCheckLast, "1");
  QApplication::setActiveWindow(nullptr);
  QCoreApplication::processEvents();
  QApplication::setActiveWindow(d.window.get());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(d.http.asked, 1);
  EXPECT_TRUE(d.ui.texts().empty());
}

TEST(AboutWindow, TextsLinksAndTheSystemInformationTool) {
  testing::App();
  testing::TestApp t;
  testing::RecordingLauncher launcher;
  {
    // Built with a system information tool, the button shows; built with an empty path, it stays
    // hidden.
    AboutWindow shown(t.svc, launcher, "/usr/bin/hardinfo");
    SaveShot(&shown, "about.png");
  }
  t.texts.Set(92, "Vertaling: Jan");
  AboutWindow hidden(t.svc, launcher, "");
  EXPECT_FALSE(hidden.systemInfoButton()->isVisibleTo(&hidden));

  AboutWindow about(t.svc, launcher, "/usr/bin/hardinfo");
  EXPECT_EQ(about.windowTitle(), "About Tolvarin");
  EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(),
            "Version " TOLVARIN_VERSION "\n\n" + QString(kVersionComment));
  EXPECT_EQ(about.findChild<QLabel*>("lblDesc")->text(),
            QString::fromStdString(t.texts[89] + "\n\n" + t.texts[90] + "\n\n" + t.texts[91]));
  EXPECT_EQ(about.findChild<QLabel*>("lblTran")->text(), "Vertaling: Jan");
  EXPECT_EQ(about.findChild<QLabel*>("lblWeb1")->text(), "Website :");
  EXPECT_EQ(about.findChild<QPushButton*>("cmdSysInfo")->text(), "&System Info...");
  EXPECT_FALSE(about.findChild<QLabel*>("Logo")->pixmap().isNull());
  EXPECT_TRUE(about.systemInfoButton()->isVisibleTo(&about));

  about.openWebsite();
  about.openEmail();
  // The website, the mail link and the tool each go to the launcher, and none of them shows a
  // message.
  about.systemInfoButton()->click();
  ASSERT_EQ(launcher.calls.size(), 3u);
  EXPECT_EQ(launcher.calls[0].target, kWebsite);
  EXPECT_EQ(launcher.calls[1].target, std::string("mailto:") + kEmail);
  EXPECT_EQ(launcher.calls[2].target, "/usr/bin/hardinfo");
  EXPECT_TRUE(t.ui.texts().empty());
  // When the tool cannot be launched, an information box is shown instead.
  launcher.result = LaunchResult::Failed(kLaunchFileNotFound);
  about.systemInfoButton()->click();
  EXPECT_EQ(t.ui.texts(),
            std::vector<std::string>{"System Information Is Unavailable At This Time"});
  EXPECT_EQ(t.ui.shown()[0].icon, Icon::Information);
  about.showCredits();
  EXPECT_EQ(t.ui.shown().back().title, "Credits");
}

// Values from a downloaded file or a file name reach message boxes: shown as text, never as
// markup.
TEST(MessageBoxes, ShowTheirTextAsItIs) {
  testing::App();
  QtUserInterface ui;
  // Both entries start as RichText, so a box that never opens fails the test.
  Qt::TextFormat format[2] = {Qt::RichText, Qt::RichText};
  int seen = 0;
  QTimer clicker;
  // Records each modal message box's text format and closes it with its first button.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format[seen++] = box->textFormat();
      box->buttons().first()->click();
    }
  });
  clicker.start(10);
  ui.message("v<b>9</b> <img src=\"http://x.example/t.png\">", Icon::None);
  ui.ask("was released on <a href=\"x\">today</a>", Buttons::YesNo, Icon::Question, Answer::Yes);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(format[0], Qt::PlainText);
  EXPECT_EQ(format[1], Qt::PlainText);
}

}  // namespace
}  // namespace tolvarin
