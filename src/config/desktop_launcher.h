// The launcher on this desktop: a program starts detached, in its own session, straight from
// its argument list (no shell ever reads it); a document, folder or address opens with the
// desktop's handler.
#pragma once

#include "config/launcher.h"

namespace tolvarin {

class DesktopLauncher : public Launcher {
 public:
  LaunchResult open(const std::string& target, const std::vector<std::string>& arguments,
                    const std::string& directory) override;
};

// True for "scheme:..." with a scheme of two or more characters (a drive letter is no scheme).
bool IsAddress(const std::string& target);

// Failure number when the desktop has no handler for a document or address.
inline constexpr int kLaunchNoHandler = 31;

}  // namespace tolvarin
