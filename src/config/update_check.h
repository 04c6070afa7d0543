// The update check: "Version.inf" from the update site, its values, the version comparison and
// the schedule of the automatic check. The downloaded text is only parsed; the one thing taken
// from it into the world is a download address, opened only when it is http or https.
#pragma once

#include <cstdint>
#include <string>

#include "config/launcher.h"
#include "core/services.h"
#include "core/settings_store.h"

namespace tolvarin {

// The HTTP download seam: the document's text, empty on any failure.
class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  virtual std::string fetch(const std::string& url) = 0;
};

// Downloads url; a page holding "<frame src=" is followed once to the address it names.
std::string FetchUrl(HttpFetcher& http, const std::string& url);

// True when the first 9 characters are "[VERSION]", compared without regard to case.
bool IsVersionInformation(const std::string& text);
// The value of the first "key=" anywhere in the text, up to the next CR; empty when the key is
// missing or no CR follows.
std::string InfValue(const std::string& text, const std::string& key);

// The update site's base address: the stored "UpdateAddress" or the default.
std::string UpdateAddress(SettingsStore& settings);

struct AutoCheckSchedule {
  int64_t interval = 7;  // days; -1: automatic checks off
  int64_t last = 0;      // day number of the last automatic check
};
// Reads the schedule; an empty interval reads as 7 and "7" is written back.
AutoCheckSchedule ReadAutoCheck(SettingsStore& settings);
// Writes the interval and the day, each only when not 0.
void WriteAutoCheck(SettingsStore& settings, int64_t interval, int64_t lastDay);

// Days since 30 December 1899 of a calendar date, and of today's local date.
int64_t DayNumber(int year, unsigned month, unsigned day);
int64_t Today();

// One check against the update site. Silent: says nothing unless a newer version is found.
struct UpdateCheck {
  const Services& svc;
  HttpFetcher& http;
  Launcher& launcher;
  std::string ownVersion = TOLVARIN_VERSION;

  void CheckForUpdate(bool silent);
  // The check at the main window's first activation, when the interval has passed; true when
  // a check ran.
  bool AutoCheck(int64_t today);
};

}  // namespace tolvarin
