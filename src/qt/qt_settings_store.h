// Settings in a per-user INI file through QSettings (organisation "Ostmere", application
// "Tolvarin"): ~/.config/Ostmere/Tolvarin.ini on Linux.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/settings_store.h"

class QSettings;

namespace tolvarin {

class QtSettingsStore : public SettingsStore {
 public:
  QtSettingsStore();                                  // the user's file
  explicit QtSettingsStore(const std::string& path);  // a given INI file (tests)
  ~QtSettingsStore() override;

  std::string get(const std::string& name) override;
  // Writes the file only when the value differs from the stored one.
  void set(const std::string& name, const std::string& value) override;
  // Under a lock beside the file that every run of the program takes for its updates.
  void update(const std::string& name,
              const std::function<std::string(const std::string& stored)>& merge) override;
  std::string TakeNotice() override;
  std::string fileName() const;

 private:
  std::unique_ptr<QSettings> settings_;
  // Used instead of the file when the file cannot be used.
  std::map<std::string, std::string> memory_;
  std::string path_;
  std::string notice_;
};

}  // namespace tolvarin
