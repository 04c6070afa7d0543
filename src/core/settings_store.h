// The persistent named string settings. A missing value and an empty value read the same.
#pragma once

#include <functional>
#include <string>

namespace tolvarin {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Empty text when the value is missing, empty or cannot be read.
  virtual std::string get(const std::string& name) = 0;
  // A failed write is not reported.
  virtual void set(const std::string& name, const std::string& value) = 0;
  // Reads the value as stored now, lets merge combine it with this run's own, and stores the
  // result, with no other run's update in between (for a value several runs add to at once).
  virtual void update(const std::string& name,
                      const std::function<std::string(const std::string& stored)>& merge) {
    set(name, merge(get(name)));
  }
  // What the user should hear about the store once (settings that will not be kept, say);
  // empty when nothing, and empty after the first call.
  virtual std::string TakeNotice() { return {}; }
};

}  // namespace tolvarin
