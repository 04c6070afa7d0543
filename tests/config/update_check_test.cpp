/*
 * Tests the update check against two fakes: FakeHttp serves pages from a map and records every URL
 * it is asked for, and FakeOpener records every target it is told to open. UpdateCheck is built
 * from the test app's services, both fakes and its own version. The tests cover parsing the
 * version file, comparing versions, the download offer and which links it opens, following a
 * frame, the address setting, day numbers and the automatic check schedule.
 */
#include "config/update_check.h"

#include <gtest/gtest.h>

#include <map>

#include "core/setting_keys.h"
#include "test_support.h"

namespace tolvarin {
namespace {

struct FakeHttp : HttpFetcher {
  std::map<std::string, std::string> pages;
  std::vector<std::string> asked;
  // An unknown URL yields an empty page, which every test treats as a failed download.
  std::string fetch(const std::string& url) override {
    asked.push_back(url);
    auto it = pages.find(url);
    return it == pages.end() ? std::string() : it->second;
  }
};

struct FakeOpener : Launcher {
  std::vector<std::string> opened;
  // Arguments and directory are ignored, and every open reports success.
  LaunchResult open(const std::string& target, const std::vector<std::string>&,
                    const std::string&) override {
    opened.push_back(target);
    return LaunchResult::Ok();
  }
};

const std::string kInfUrl = "https://updates.example.org/Tolvarin/Version.inf";

struct UpdateFixture : ::testing::Test {
  testing::TestApp t;
  FakeHttp http;
  FakeOpener opener;
  UpdateCheck check{t.svc, http, opener, "1.4.2"};
  void Serve(const std::string& text) { http.pages[kInfUrl] = text; }
  // Each value line ends in CR, which InfValue needs to find where the value ends.
  std::string Inf(const std::string& version,
                  const std::string& link = "https://dl.example.org/t.zip") {
    return "[VERSION]\r\nVersion=" + version +
           "\r\nDOR=1 June 2006\r\nFilesize=1.2 MB\r\nDownload=" + link + "\r\n";
  }
};

// The header must start the text, but its case does not matter. InfValue takes the first "Key="
// anywhere in the text, so "SubVersion=9" answers "Version". A value runs up to the next CR, a
// lone LF does not end it, and a value with no CR after it is empty.
TEST(VersionInformation, HeaderAndValues) {
  const std::string text =
      "[version]\r\nSubVersion=9\r\nVersion=2.0\r\nDOR=today\nFilesize=3\r\nLast=x";
  EXPECT_TRUE(IsVersionInformation(text));
  EXPECT_FALSE(IsVersionInformation("\r\n[VERSION]\r\nVersion=2.0\r\n"));
  EXPECT_FALSE(IsVersionInformation("[VERSION"));
  EXPECT_EQ(InfValue(text, "Version"), "9");  // the first "Version=" is inside SubVersion
  EXPECT_EQ(InfValue(text, "DOR"), "today\nFilesize=3");  // runs to the next CR
  EXPECT_EQ(InfValue(text, "Last"), "");                  // no CR after it
  EXPECT_EQ(InfValue(text, "version"), "");               // keys are case-sensitive
  EXPECT_EQ(InfValue(text, "Missing"), "");
}

// Versions compare as text, so "1.10.0" is not newer than "1.9.0" because the character '1' sorts
// before '9'. A lowercase key, a header that does not open the text, a value without a closing CR
// and an empty page all fail. A silent check shows nothing in every one of these cases.
TEST_F(UpdateFixture, VersionsCompareAsText) {
  struct Case {
    std::string own, served, message;
  } cases[] = {
      {"1.9.0", Inf("1.10.0"), "v1.9.0 is the most recent version."},
      {"1.4.2", Inf("1.4.2"), "v1.4.2 is the most recent version."},
      {"1.4.2", "[VERSION]\r\nversion=2.0.0\r\n", "Unable to obtain the version information"},
      {"1.4.2", "\r\n" + Inf("2.0.0"), "Unable to obtain the version information"},
      {"1.4.2", "[VERSION]\r\nVersion=2.0.0", "Unable to obtain the version information"},
      {"1.4.2", "", "Unable to obtain the version information"},
  };
  for (const Case& c : cases) {
    t.ui.clear();
    Serve(c.served);
    check.ownVersion = c.own;
    check.CheckForUpdate(false);
    ASSERT_EQ(t.ui.texts(), std::vector<std::string>{c.message}) << c.served;
    t.ui.clear();
    check.CheckForUpdate(true);
    EXPECT_TRUE(t.ui.texts().empty());
  }
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(UpdateFixture, ANewerVersionIsOfferedAndOnlyAWebAddressIsOpened) {
  Serve(Inf("2.0.0"));
  t.ui.queueAnswer(Answer::Yes);
  check.CheckForUpdate(true);  // also when silent
  ASSERT_EQ(t.ui.shown().size(), 1u);
  EXPECT_EQ(t.ui.shown()[0].text,
            "v2.0.0 was released on 1 June 2006 and is 1.2 MB, would you like to download this "
            "update?");
  EXPECT_EQ(t.ui.shown()[0].buttons, Buttons::YesNo);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://dl.example.org/t.zip"});

  t.ui.queueAnswer(Answer::No);
  check.CheckForUpdate(false);
  EXPECT_EQ(opener.opened.size(), 1u);

  for (const char* link : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", ""}) {
    Serve(Inf("2.0.0", link));
    t.ui.queueAnswer(Answer::Yes);
    check.CheckForUpdate(false);
  }
  Serve(Inf("2.0.0", "HTTP://dl.example.org/t.zip"));
  t.ui.queueAnswer(Answer::Yes);
  check.CheckForUpdate(false);
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://dl.example.org/t.zip",
                                                     "HTTP://dl.example.org/t.zip"}));
}

// When the first page holds a frame, the frame's page is fetched instead, but only one level deep.
// An empty src or a src without its closing quote gives an empty result.
TEST_F(UpdateFixture, AFrameIsFollowedOnce) {
  http.pages[kInfUrl] = "<html><frameset><frame src=\"http://host.example.net/v.inf\"></frameset>";
  http.pages["http://host.example.net/v.inf"] = Inf("2.0.0");
  EXPECT_EQ(FetchUrl(http, kInfUrl), Inf("2.0.0"));
  // A second frame is not followed: its page is the text.
  const std::string again = "<frame src=\"http://third.example.net/\">";
  http.pages["http://host.example.net/v.inf"] = again;
  EXPECT_EQ(FetchUrl(http, kInfUrl), again);
  EXPECT_EQ(http.asked.back(), "http://host.example.net/v.inf");
  http.pages[kInfUrl] = "<frame src=\"\">";
  EXPECT_EQ(FetchUrl(http, kInfUrl), "");
  http.pages[kInfUrl] = "<frame src=\"unterminated";
  EXPECT_EQ(FetchUrl(http, kInfUrl), "");
}

// "Version.inf" is appended to the base address taken from the setting.
TEST_F(UpdateFixture, TheAddressIsASetting) {
  t.settings.set(settings::kUpdateAddress, "http://127.0.0.1:8080/Tolvarin/");
  check.CheckForUpdate(true);
  EXPECT_EQ(http.asked, std::vector<std::string>{"http://127.0.0.1:8080/Tolvarin/Version.inf"});
}

// Day 0 is 30 Dec 1899, so 1 Jan 1900 is day 2, and adding 31 days for January and 28 for February
// gives 61 for 1 March.
TEST(UpdateSchedule, DayNumbers) {
  EXPECT_EQ(DayNumber(1899, 12, 30), 0);
  EXPECT_EQ(DayNumber(1900, 3, 1), 61);
  EXPECT_EQ(DayNumber(2006, 6, 1), 38869);
  EXPECT_GT(Today(), DayNumber(2024, 1, 1));
}

TEST_F(UpdateFixture, AutomaticCheckRunsWhenTheIntervalHasPassed) {
  // First start: "7" is written back and the check runs at once, storing the day first.
  EXPECT_TRUE(check.AutoCheck(45000));
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "7");
  EXPECT_EQ(t.settings.get(settings::kAutoCheckLast), "45000");
  EXPECT_EQ(http.asked.size(), 1u);
  EXPECT_TRUE(t.ui.texts().empty());  // silent: the failed download says nothing

  t.settings.set(settings::kAutoCheckInterval, "3");
  // With an interval of 3, day 45002 is only 2 days after 45003 minus 1... the last check on
  // 45000, so it is too early, while 45003 is due and becomes the new last day.
  EXPECT_FALSE(check.AutoCheck(45002));
  EXPECT_TRUE(check.AutoCheck(45003));
  EXPECT_EQ(t.settings.get(settings::kAutoCheckLast), "45003");

  t.settings.set(settings::kAutoCheckInterval, "-1");
  // A negative interval never runs, so only two downloads were asked for.
  EXPECT_FALSE(check.AutoCheck(99999));
  EXPECT_EQ(http.asked.size(), 2u);

  WriteAutoCheck(t.settings, 0, 0);  // zeros leave both keys alone
  EXPECT_EQ(t.settings.get(settings::kAutoCheckInterval), "-1");
  EXPECT_EQ(t.settings.get(settings::kAutoCheckLast), "45003");
  // A fractional day is rounded to the nearest whole day, so 45010.6 reads as 45011.
  t.settings.set(settings::kAutoCheckLast, "45010.6");
  EXPECT_EQ(ReadAutoCheck(t.settings).last, 45011);
}

}  // namespace
}  // namespace tolvarin
