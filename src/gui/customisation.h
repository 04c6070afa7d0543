// Hooks the Configuration window, the About window, the custom and editor buttons, the editor
// after a text export and the automatic update check into the main window.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "about/about_window.h"
#include "config/configuration_form.h"
#include "config/language_files.h"
#include "config/launcher.h"
#include "config/update_check.h"
#include "gui/main_window.h"

namespace tolvarin {

class ConfigurationDialog;

// Where language files are looked for: the executable's directory first, then the installed
// data directory (share/tolvarin beside bin).
std::vector<std::string> LanguageDirectories();

// Qt's own texts (standard buttons, file choosers) follow the selected language where Qt
// ships a translation for its code; otherwise, and for the built-in table, they stay English.
void FollowLanguageInQt(const LanguageController& languages);

class Customisation {
 public:
  Customisation(MainWindow& window, AppController& app, LanguageController& languages,
                Launcher& launcher, HttpFetcher& http,
                std::function<std::string()> findSystemInfoTool = FindSystemInformationTool);
  ~Customisation();

  // The Configuration window, made on first use.
  ConfigurationDialog& configuration();
  // The placeholders' values at this moment.
  LaunchValues values() const;
  UpdateCheck updateCheck();

 private:
  MainWindow& window_;
  AppController& app_;
  LanguageController& languages_;
  Launcher& launcher_;
  HttpFetcher& http_;
  // Asked each time About opens: the search walks the whole PATH, and a tool installed since
  // the start is found too.
  std::function<std::string()> findSystemInfoTool_;
  ConfigurationForm form_;
  QPointer<ConfigurationDialog> dialog_;  // owned by the main window
};

}  // namespace tolvarin
