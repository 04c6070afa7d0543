/*
 * Carries out the update check. FetchUrl downloads the version file from the stored or default
 * base address, following one frame page. InfValue picks the version, release date, size and
 * download address out of the text. CheckForUpdate compares versions and asks before handing a web
 * download address to the launcher. AutoCheck gates the check with day numbers kept in the
 * settings: an interval and the day of the last check.
 */
#include "config/update_check.h"

#include <chrono>
#include <ctime>

#include "config/language_files.h"
#include "core/setting_keys.h"
#include "core/text_format.h"

namespace tolvarin {

std::string FetchUrl(HttpFetcher& http, const std::string& url) {
  std::string text = http.fetch(url);
  static constexpr std::string_view kFrame = "<frame src=";
  const size_t frame = text.find(kFrame);
  if (frame == std::string::npos) return text;
  // The address starts after the opening quote and runs to the next double quote.
  const size_t start = frame + kFrame.size() + 1;
  const size_t end = start < text.size() ? text.find('"', start) : std::string::npos;
  // No closing quote or an empty address gives empty text, which callers treat the same as a
  // failed download.
  if (end == std::string::npos || end == start) return {};
  return http.fetch(text.substr(start, end - start));
}

bool IsVersionInformation(const std::string& text) {
  return text.size() >= 9 && EqualsIgnoreCase(std::string_view(text).substr(0, 9), "[VERSION]");
}

std::string InfValue(const std::string& text, const std::string& key) {
  // Example: "Version=2.1\r\n" gives "2.1".
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 1;
  const size_t cr = text.find('\r', start);
  if (cr == std::string::npos) return {};
  return text.substr(start, cr - start);
}

std::string UpdateAddress(SettingsStore& settings) {
  const std::string stored = settings.get(settings::kUpdateAddress);
  return stored.empty() ? settings::kDefaultUpdateAddress : stored;
}

AutoCheckSchedule ReadAutoCheck(SettingsStore& settings) {
  AutoCheckSchedule s;
  const std::string interval = settings.get(settings::kAutoCheckInterval);
  if (interval.empty()) {
    // The default is both used now and stored, so the settings file shows the interval from the
    // first run on.
    s.interval = 7;
    settings.set(settings::kAutoCheckInterval, settings::kDefaultAutoCheckInterval);
  } else {
    // "-1" turns checks off; text without digits reads as 0, which lets a check run on any day not
    // before the last one.
    s.interval = LeadingWholeNumber(interval);
  }
  s.last = LeadingWholeNumber(settings.get(settings::kAutoCheckLast));
  return s;
}

void WriteAutoCheck(SettingsStore& settings, int64_t interval, int64_t lastDay) {
  // Zero means "leave unchanged", so this function can never store an interval or a day of 0.
  if (interval != 0) settings.set(settings::kAutoCheckInterval, std::to_string(interval));
  if (lastDay != 0) settings.set(settings::kAutoCheckLast, std::to_string(lastDay));
}

int64_t DayNumber(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  const sys_days epoch{std::chrono::year{1899} / December / 30};
  // Day 0 is 30 December 1899, so 31 December 1899 is 1 and 1 January 1900 is 2.
  return (date - epoch).count();
}

int64_t Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The local calendar date is used, so the day number changes at local midnight.
  localtime_r(&now, &local);
  return DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                   static_cast<unsigned>(local.tm_mday));
}

void UpdateCheck::CheckForUpdate(bool silent) {
  const std::string text = FetchUrl(http, UpdateAddress(svc.settings) + "Version.inf");
  std::string newest, dor, size, link;
  if (IsVersionInformation(text)) {
    newest = InfValue(text, "Version");
    dor = InfValue(text, "DOR");
    size = InfValue(text, "Filesize");
    link = InfValue(text, "Download");
  }
  if (newest.empty()) {
    if (!silent) svc.ui.message(svc.T(msg::kNoVersionInformation), Icon::None);
    return;
  }
  // Compared as texts, character by character: "1.9.0" counts as newer than "1.10.0".
  if (ownVersion >= newest) {
    if (!silent)
      svc.ui.message("v" + ownVersion + " " + svc.T(msg::kMostRecentVersion), Icon::None);
    return;
  }
  const std::string question = "v" + newest + " " + svc.T(msg::kWasReleasedOn) + " " + dor + " " +
                               svc.T(msg::kAndIs) + " " + size + ", " +
                               svc.T(msg::kDownloadQuestion);
  if (svc.ui.ask(question, Buttons::YesNo, Icon::Question, Answer::Yes) != Answer::Yes) return;
  // Only a web address is handed on; anything else the file names is left alone.
  const std::string scheme = ToLower(link.substr(0, 8));
  if (scheme.rfind("http://", 0) == 0 || scheme == "https://") launcher.open(link, {}, {});
}

bool UpdateCheck::AutoCheck(int64_t today) {
  const AutoCheckSchedule s = ReadAutoCheck(svc.settings);
  if (s.interval == -1) return false;
  // Example: last 45000 and interval 7 skip the check through day 45006 and run it from day 45007
  // on.
  if (today < s.last + s.interval) return false;
  // Stored before the download, so a failed check still waits a full interval.
  WriteAutoCheck(svc.settings, 0, today);
  // The silent mode means only a newer version leads to a message.
  CheckForUpdate(true);
  return true;
}

}  // namespace tolvarin
