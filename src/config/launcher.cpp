/*
 * Turns a custom button's or editor button's configuration into a program start. The parameter
 * line is split into shell-style words, and each word's placeholders become the current paths or
 * their directory and file-name parts. The Launcher seam then opens the target. A failed start
 * becomes one critical message built from the LaunchResult: a missing desktop opener first, then
 * the known failure numbers, else the raw number. Button records go to and from the SettingsStore
 * as two buttons of four keys each.
 */
#include "config/launcher.h"

#include <utility>

#include "core/setting_keys.h"
#include "core/text_format.h"

namespace tolvarin {
namespace {

// Both separators count and the later one wins, so "C:\a/b.txt" splits into "C:\a" and "b.txt".
size_t LastSeparator(const std::string& path) {
  return path.find_last_of("/\\");
}

}  // namespace

// Example: "/home/u/data.bin" gives "/home/u", while "data.bin" gives "."; an empty path also
// gives ".".
std::string DirectoryPart(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? "." : path.substr(0, sep);
}

std::string FileNamePart(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? std::string() : path.substr(sep + 1);
}

std::string ExpandPlaceholders(const std::string& line, const LaunchValues& v) {
  // Longest first, so "%tcst" is never read as "%tcs" and a "t".
  const std::pair<const char*, std::string> table[] = {{"%ptcst", DirectoryPart(v.tcst)},
                                                       {"%ftcst", FileNamePart(v.tcst)},
                                                       {"%ptptt", DirectoryPart(v.tptt)},
                                                       {"%ftptt", FileNamePart(v.tptt)},
                                                       {"%tcst", v.tcst},
                                                       {"%tptt", v.tptt},
                                                       {"%pbin", DirectoryPart(v.bin)},
                                                       {"%fbin", FileNamePart(v.bin)},
                                                       {"%ptcs", DirectoryPart(v.tcs)},
                                                       {"%ftcs", FileNamePart(v.tcs)},
                                                       {"%ptpt", DirectoryPart(v.tpt)},
                                                       {"%ftpt", FileNamePart(v.tpt)},
                                                       {"%bin", v.bin},
                                                       {"%tcs", v.tcs},
                                                       {"%tpt", v.tpt}};
  // Each position either consumes a whole placeholder or copies one character, so the scan always
  // moves forward and ends.
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    bool replaced = false;
    if (line[i] == '%') {
      for (const auto& [name, value] : table) {
        // compare stops at the end of the line, so a placeholder cut short there, such as a
        // trailing "%tc", does not match and stays literal.
        if (line.compare(i, std::char_traits<char>::length(name), name) == 0) {
          out += value;
          i += std::char_traits<char>::length(name);
          replaced = true;
          break;
        }
      }
    }
    // A "%" that starts no placeholder is copied as is, so "100%" and "%x" pass through unchanged.
    if (!replaced) out.push_back(line[i++]);
  }
  return out;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // The flag, not the word's size, decides whether a word is pushed, so '' or "" produces one
  // empty argument while blanks alone produce none.
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      // An unclosed single quote takes the rest of the line; otherwise i lands on the closing
      // quote and the loop's ++i steps past it. Example: a'b c'd gives the one word "ab cd".
      const size_t end = line.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? line.size() : end;
      word.append(line, i + 1, stop - i - 1);
      i = stop;
    } else if (c == '"') {
      // The loop stops on the closing double quote, which the outer ++i then skips; an unclosed
      // one runs to the end of the line.
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Only these four characters are escaped; before any other character the backslash is
        // kept, so "a\nb" stays four characters.
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("\\\"$`").find(line[i + 1]) != std::string_view::npos)
          ++i;
        word.push_back(line[i]);
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      // A backslash as the line's last character fails the bounds test and is kept literally by
      // the else branch.
      word.push_back(line[++i]);
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

void Launch(const Services& svc, Launcher& launcher, const LaunchValues& values,
            const std::string& target, const std::string& directory,
            const std::string& parameters) {
  // The line is split into words before the placeholders are replaced, so a file name with
  // blanks or quotes stays one argument, whatever it holds.
  std::vector<std::string> arguments = SplitWords(parameters);
  for (std::string& a : arguments) a = ExpandPlaceholders(a, values);
  const LaunchResult r = launcher.open(target, arguments, directory);
  if (r.started) return;
  const std::string failed = svc.T(msg::kLaunchFailed);
  std::string text;
  // Checked before the code, so a missing opener is reported this way whatever number came with
  // it.
  if (!r.missingOpener.empty()) {
    // Nothing on this desktop opens documents: say what to install rather than a bare number.
    svc.ui.message(failed + ": " + r.missingOpener + " " + svc.T(msg::kNotFound) + ")" + kCrLf +
                       "Documents and addresses open through " + r.missingOpener +
                       "; install the package " + r.openerPackage + " (apt install " +
                       r.openerPackage + ").",
                   Icon::Critical);
    return;
  }
  switch (r.code) {
    case kLaunchFileNotFound:
      text =
          failed + ": " + svc.T(msg::kFileWord) + " " + target + " " + svc.T(msg::kNotFound) + ")";
      break;
    case kLaunchPathNotFound:
      text = failed + ": " + svc.T(msg::kPathWord) + " " + directory + " " + svc.T(msg::kNotFound) +
             ")";
      break;
    case kLaunchAccessDenied:
      text = failed + ": " + svc.T(msg::kAccessDenied) + ")";
      break;
    case kLaunchSharingViolation:
      text = failed + ": " + svc.T(msg::kSharingViolation) + ")";
      break;
    // Any other number, including the system's own error numbers, is shown as it is after the code
    // label.
    default:
      text = failed + svc.T(msg::kCodeLabel) + " " + SignedNumber(r.code) + ")";
  }
  svc.ui.message(text, Icon::Critical);
}

std::string ButtonCaption(const ButtonConfig& b) {
  return b.name.empty() ? settings::kDefaultButtonCaption : b.name;
}

void ReadButtonConfigs(SettingsStore& s, ButtonConfigs& buttons) {
  const char* keys[2][4] = {{settings::kButton1Name, settings::kButton1File,
                             settings::kButton1Param, settings::kButton1PrgDir},
                            {settings::kButton2Name, settings::kButton2File,
                             settings::kButton2Param, settings::kButton2PrgDir}};
  // The key rows follow the field order name, file, param, prgDir, and must match
  // WriteButtonConfigs' rows so a record reads back into the same fields.
  for (int i = 0; i < 2; ++i) {
    buttons[i].name = s.get(keys[i][0]);
    buttons[i].file = s.get(keys[i][1]);
    buttons[i].param = s.get(keys[i][2]);
    // Only the exact text "1" means true; a missing key, "true" or " 1" all read as false.
    buttons[i].prgDir = s.get(keys[i][3]) == "1";
  }
}

void WriteButtonConfigs(SettingsStore& s, const ButtonConfigs& buttons) {
  const char* keys[2][4] = {{settings::kButton1Name, settings::kButton1File,
                             settings::kButton1Param, settings::kButton1PrgDir},
                            {settings::kButton2Name, settings::kButton2File,
                             settings::kButton2Param, settings::kButton2PrgDir}};
  for (int i = 0; i < 2; ++i) {
    s.set(keys[i][0], buttons[i].name);
    s.set(keys[i][1], buttons[i].file);
    s.set(keys[i][2], buttons[i].param);
    // Written as "1" or "0", the forms ReadButtonConfigs reads back.
    s.set(keys[i][3], buttons[i].prgDir ? "1" : "0");
  }
}

void LaunchButton(const Services& svc, Launcher& launcher, const LaunchValues& values,
                  const ButtonConfig& button) {
  // Example: file "/opt/tool/run" with prgDir gives "/opt/tool"; without it the data file's folder
  // is used, and with no data file open DirectoryPart("") gives ".".
  const std::string directory = DirectoryPart(button.prgDir ? button.file : values.bin);
  Launch(svc, launcher, values, button.file, directory, button.param);
}

bool CustomButtonClick(const Services& svc, Launcher& launcher, const LaunchValues& values,
                       const ButtonConfig& button) {
  // An unconfigured button launches nothing; the false return tells the caller to open the
  // Configuration window.
  if (button.file.empty()) {
    svc.ui.message(svc.T(msg::kButtonNotConfigured) + kCrLf + svc.T(msg::kButtonReconfigureLater),
                   Icon::Information);
    return false;
  }
  LaunchButton(svc, launcher, values, button);
  return true;
}

void EditTextFile(const Services& svc, Launcher& launcher, const LaunchValues& values,
                  const std::string& textFile) {
  // No parameter line means no arguments, and the file's own folder becomes the start directory.
  Launch(svc, launcher, values, textFile, DirectoryPart(textFile), {});
}

}  // namespace tolvarin
