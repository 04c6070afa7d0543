// What the Configuration window shows and does, without the window: its fields are filled from
// the button records, AutoEdit, the update-check settings and the language list on every
// activation; OK stores them, Cancel drops the edits and restores the stored language.
#pragma once

#include <string>
#include <vector>

#include "config/language_files.h"
#include "config/launcher.h"
#include "core/services.h"

namespace tolvarin {

struct ConfigurationFields {
  std::string name[2], file[2], param[2];  // TxtName1/2, TxtFile1/2, TxtParam1/2
  bool prgDir[2] = {false, false};         // Option1 / Option3 selected
  bool autoEdit = false;                   // Chk_AStart
  bool exportUtf8 = false;                 // "Export text as UTF-8"
  bool autoCheck = true;                   // Chk_Auto
  std::vector<std::string> intervals;      // Cmb_Int items "1" to "14"
  std::string interval;                    // Cmb_Int text
};

class ConfigurationForm {
 public:
  ConfigurationForm(const Services& svc, LanguageController& languages, ButtonConfigs& buttons,
                    bool& autoEdit)
      : svc_(svc), languages_(languages), buttons_(buttons), autoEdit_(autoEdit) {}

  // The fields as an activation fills them.
  ConfigurationFields Activate() const;
  // Chk_Auto clicked: stored at once, even when the window is cancelled later.
  void AutoCheckClicked(bool ticked);
  // Selector1 / Selector2: the chosen program's path, or the box's text when cancelled.
  std::string Selector(const std::string& boxText) const;
  // CmdOK: the records, AutoEdit, the language and the interval.
  void Ok(const ConfigurationFields& fields);
  // CmdCancel: the stored language again.
  void Cancel();

  // The list option "Export text as UTF-8" follows OK at once; it is also stored then.
  void BindExportUtf8(bool& option) { exportUtf8_ = &option; }

  LanguageController& languages() { return languages_; }
  const ButtonConfigs& buttons() const { return buttons_; }

 private:
  const Services& svc_;
  LanguageController& languages_;
  ButtonConfigs& buttons_;
  bool& autoEdit_;
  bool* exportUtf8_ = nullptr;
};

}  // namespace tolvarin
