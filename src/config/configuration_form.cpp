/*
 * Holds the Configuration window's logic over the button records, the AutoEdit flag, the settings
 * store and the language list, all borrowed by reference. Activate builds the fields from the
 * current state, Ok writes the fields back, and Cancel only restores the stored language.
 */
#include "config/configuration_form.h"

#include "core/setting_keys.h"
#include "config/update_check.h"
#include "core/data_files.h"
#include "core/text_format.h"

namespace tolvarin {

ConfigurationFields ConfigurationForm::Activate() const {
  ConfigurationFields f;
  const AutoCheckSchedule s = ReadAutoCheck(svc_.settings);
  // An interval of -1 means the automatic check is off.
  f.autoCheck = s.interval != -1;
  for (int i = 1; i <= 14; ++i) f.intervals.push_back(std::to_string(i));
  // A stored interval outside 1 to 14, such as 0 or 30, shows as 7.
  f.interval = s.interval <= 0 || s.interval > 14 ? "7" : std::to_string(s.interval);
  f.autoEdit = autoEdit_;
  // A bound list option wins over the stored setting.
  f.exportUtf8 = exportUtf8_ ? *exportUtf8_ : svc_.settings.get(settings::kExportUtf8) == "1";
  for (int i = 0; i < 2; ++i) {
    f.name[i] = buttons_[i].name;
    f.file[i] = buttons_[i].file;
    f.param[i] = buttons_[i].param;
    f.prgDir[i] = buttons_[i].prgDir;
  }
  return f;
}

void ConfigurationForm::AutoCheckClicked(bool ticked) {
  // Ticking the box stores the default of 7 days; unticking stores -1.
  WriteAutoCheck(svc_.settings, ticked ? 7 : -1, 0);
}

std::string ConfigurationForm::Selector(const std::string& boxText) const {
  // Programs carry no extension on this platform, so the program filter lists every file.
  const std::vector<FileFilter> filters = {{svc_.T(msg::kExecutableFiles), "*"},
                                           {svc_.T(msg::kAllFiles), "*"}};
  const FileChoice c = svc_.ui.chooseFile(FileDialog::Open, svc_.T(msg::kSelectFileName),
                                          StripFileNameChars(boxText), filters, 0);
  // Both a cancelled chooser and an empty path keep the box's current text.
  if (c.outcome != FileChoice::Outcome::Chosen || c.path.empty()) return boxText;
  return c.path;
}

void ConfigurationForm::Ok(const ConfigurationFields& f) {
  for (int i = 0; i < 2; ++i) {
    buttons_[i].name = f.name[i];
    buttons_[i].file = f.file[i];
    buttons_[i].param = f.param[i];
    buttons_[i].prgDir = f.prgDir[i];
  }
  autoEdit_ = f.autoEdit;
  if (exportUtf8_) *exportUtf8_ = f.exportUtf8;
  svc_.settings.set(settings::kExportUtf8, f.exportUtf8 ? "1" : "0");
  languages_.StoreChoice(svc_.settings);
  // The list offers 1 to 14 only; a text that is no positive whole number counts as 7.
  int64_t interval = LeadingNumber(f.interval);
  if (interval <= 0) interval = 7;
  WriteAutoCheck(svc_.settings, f.autoCheck ? interval : -1, 0);
}

void ConfigurationForm::Cancel() {
  languages_.RestoreStored(svc_.settings);
}

}  // namespace tolvarin
