// Settings kept in memory only, for tests and benchmarks.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/settings_store.h"

namespace tolvarin {

// Both get and set lock the one mutex, so they may be called from several threads.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string get(const std::string& name) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    // A name never set reads as an empty string, the same as a name set to "".
    return it == values_.end() ? std::string() : it->second;
  }
  void set(const std::string& name, const std::string& value) override {
    std::lock_guard lock(mutex_);
    values_[name] = value;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

}  // namespace tolvarin
