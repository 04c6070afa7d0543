// The custom buttons and the editor buttons: placeholder expansion, the launch through the
// launcher seam and the failure messages. The seam opens a program with its arguments or hands
// a document or an address to the desktop's handler.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/settings_store.h"

namespace tolvarin {

// Failure numbers a launcher reports.
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchPathNotFound = 3;
inline constexpr int kLaunchAccessDenied = 5;
inline constexpr int kLaunchSharingViolation = 26;

struct LaunchResult {
  bool started = true;
  int code = 0;  // when not started: one of the numbers above or the system's error number
  // When not started because the desktop's opener of documents and addresses is not installed:
  // its program name ("xdg-open"), and the package that brings it.
  std::string missingOpener, openerPackage;
  static LaunchResult Ok() { return {}; }
  static LaunchResult Failed(int code) { return {false, code, {}, {}}; }
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // target: a program, a document, a folder or an address. A program starts in directory
  // (empty: the current one) with arguments, never through a shell; anything else opens with
  // the desktop's handler.
  virtual LaunchResult open(const std::string& target, const std::vector<std::string>& arguments,
                            const std::string& directory) = 0;
};

// What the placeholders stand for at the moment of a launch.
struct LaunchValues {
  std::string bin;   // the current data file, empty when none
  std::string tcs;   // the TCS binary file box
  std::string tpt;   // the TPT binary file box
  std::string tcst;  // the TCS text file box
  std::string tptt;  // the TPT text file box
};

// Before the last "/" or "\"; "." without one.
std::string DirectoryPart(const std::string& path);
// After the last "/" or "\"; empty without one.
std::string FileNamePart(const std::string& path);

// Replaces every placeholder ("%bin", "%ptcst" ...), longest first, case-sensitively; the
// replacement text is not scanned again.
std::string ExpandPlaceholders(const std::string& line, const LaunchValues& values);

// Splits a parameter line into words as a shell does: blanks separate, single quotes keep
// everything literal, double quotes keep blanks and let "\" escape \ " $ and `, a "\" outside
// quotes escapes the next character. Nothing is expanded or run.
std::vector<std::string> SplitWords(const std::string& line);

// Expands the placeholders of each word of the parameter line, opens the target and reports a
// failure with the critical icon.
void Launch(const Services& svc, Launcher& launcher, const LaunchValues& values,
            const std::string& target, const std::string& directory, const std::string& parameters);

// One custom button's configuration.
struct ButtonConfig {
  std::string name;     // empty: unnamed, the button shows "..."
  std::string file;     // empty: not configured
  std::string param;    // parameter line with placeholders
  bool prgDir = false;  // true: start in the program's directory; false: the data file's
};
using ButtonConfigs = std::array<ButtonConfig, 2>;

// The caption a button shows.
std::string ButtonCaption(const ButtonConfig& b);
// The records from and to the settings (Button1Name ... Button2PrgDir), in that order.
void ReadButtonConfigs(SettingsStore& settings, ButtonConfigs& buttons);
void WriteButtonConfigs(SettingsStore& settings, const ButtonConfigs& buttons);

// Starts the button's file in its directory with its parameter line.
void LaunchButton(const Services& svc, Launcher& launcher, const LaunchValues& values,
                  const ButtonConfig& button);
// A custom button's click: launches a configured button; for one without a file explains and
// returns false, after which the caller opens the Configuration window.
bool CustomButtonClick(const Services& svc, Launcher& launcher, const LaunchValues& values,
                       const ButtonConfig& button);
// An editor button: the text file opens in the program its type is associated with.
void EditTextFile(const Services& svc, Launcher& launcher, const LaunchValues& values,
                  const std::string& textFile);

}  // namespace tolvarin
