// The persistent named string settings. A missing value and an empty value read the same.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace tolvarin {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Empty text when the value is missing, empty or cannot be read.
  virtual std::string get(const std::string& name) = 0;
  // A failed write is not reported.
  virtual void set(const std::string& name, const std::string& value) = 0;
};

// Settings kept in memory only: for tests and for runs that must not touch the user's file.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string get(const std::string& name) override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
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
