// A launcher that records what it was asked to open and answers with a scripted result.
#pragma once

#include <string>
#include <vector>

#include "config/launcher.h"

namespace tolvarin::testing {

struct RecordingLauncher : Launcher {
  struct Call {
    std::string target;
    std::vector<std::string> arguments;
    std::string directory;
  };
  std::vector<Call> calls;
  LaunchResult result = LaunchResult::Ok();
  LaunchResult open(const std::string& target, const std::vector<std::string>& arguments,
                    const std::string& directory) override {
    calls.push_back({target, arguments, directory});
    return result;
  }
};

}  // namespace tolvarin::testing
