// The command line's settings: the desktop program's settings file, read without loading the
// toolkit. Most commands only read a few values, and the toolkit's library costs more start-up
// time than their whole work; it is loaded (as a library opened on first use) only to write,
// and to read a file this reader does not take on.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings_store.h"

namespace tolvarin {

// The values of the top-level keys of a settings file in the toolkit's INI form, when the
// file is written in the plain form the toolkit itself writes for this program's values
// (printable ASCII, a value quoted when it holds a comma); nothing for anything else (escapes,
// lists, comments, other characters), which is then left to the toolkit.
std::optional<std::map<std::string, std::string>> ReadPlainIniSettings(const std::string& text);

class CliSettingsStore : public SettingsStore {
 public:
  using OpenFullStore = std::function<std::unique_ptr<SettingsStore>(std::string& failure)>;
  // The user's settings file, where the desktop program keeps it.
  CliSettingsStore();
  // path: the settings file; others: files whose presence the toolkit would merge in (then it
  // is asked); open: the toolkit's store of the same file.
  CliSettingsStore(std::string path, std::vector<std::string> others, OpenFullStore open);
  ~CliSettingsStore() override;

  std::string get(const std::string& name) override;
  void set(const std::string& name, const std::string& value) override;
  void update(const std::string& name,
              const std::function<std::string(const std::string& stored)>& merge) override;
  std::string TakeNotice() override;
  // Whether the toolkit's store was opened.
  bool fullStoreOpened() const { return full_ != nullptr; }

 private:
  void ReadOnce();
  SettingsStore* Full();

  std::string path_;
  std::vector<std::string> others_;
  OpenFullStore open_;
  bool read_ = false;
  std::optional<std::map<std::string, std::string>> values_;
  std::unique_ptr<SettingsStore> full_;
  bool openFailed_ = false;
  std::string notice_;
};

}  // namespace tolvarin
