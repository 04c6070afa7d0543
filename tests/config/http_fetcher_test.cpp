// The update check over Qt Network against an HTTP server on 127.0.0.1 run by the test.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "config/qt_http_fetcher.h"
#include "core/setting_keys.h"
#include "support/test_application.h"
#include "test_support.h"

namespace tolvarin {
namespace {

// Serves fixed pages; a page marked silent accepts the request and never answers.
class LocalServer {
 public:
  // Status code and body of one page; silent leaves the request unanswered.
  struct Page {
    int status = 200;
    QByteArray body;
    bool silent = false;
  };
  // Keyed by request path such as "/Tolvarin/Version.inf"; any other path gets 404 "not here".
  QMap<QByteArray, Page> pages;

  LocalServer() {
    // Port 0 lets the system pick a free port; url() reads it back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // Takes every pending connection, and each socket is answered from its own readyRead.
      while (QTcpSocket* s = server_.nextPendingConnection())
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
    });
  }
  QByteArray url(const char* path) const {
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + path;
  }

 private:
  void Answer(QTcpSocket* s) {
    // The request can arrive in several parts, so the text so far is kept in a property on the
    // socket, and the answer waits for the blank line "\r\n\r\n".
    QByteArray request = s->property("request").toByteArray() + s->readAll();
    s->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) return;
    // The second space-separated word of "GET /path HTTP/1.1" is the path.
    const QByteArray path = request.split(' ').value(1);
    const Page page = pages.value(path, Page{404, "not here"});
    if (page.silent) return;
    // Content-Length and Connection: close tell the client where the body ends; the socket is then
    // closed.
    s->write("HTTP/1.1 " + QByteArray::number(page.status) + " X\r\nContent-Length: " +
             QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n" + page.body);
    s->disconnectFromHost();
  }
  QTcpServer server_;
};

// Records what would be opened and starts nothing; the test checks it stays empty, since every
// question is answered No.
struct NoOpener : Launcher {
  std::vector<std::string> opened;
  LaunchResult open(const std::string& t, const std::vector<std::string>&,
                    const std::string&) override {
    opened.push_back(t);
    return LaunchResult::Ok();
  }
};

TEST(UpdateCheckOverHttp, PagesFromALocalServer) {
  testing::App();
  LocalServer server;
  testing::TestApp t;
  t.settings.set(settings::kUpdateAddress, server.url("/Tolvarin/").toStdString());
  // The first argument is the time-out in milliseconds, as the silent-server test shows with 400.
  QtHttpFetcher http(5000, false);
  NoOpener opener;
  // "1.4.2" is the running version; the address ends in "/Tolvarin/", and the page is served at
  // "/Tolvarin/Version.inf".
  UpdateCheck check{t.svc, http, opener, "1.4.2"};
  // The header "[version]" is accepted in lower case, but the cases below reject a lower-case key,
  // a missing CR after a value and bare LF line ends.
  const QByteArray valid =
      "[version]\r\nVersion=9.0.0\r\nDOR=today\r\nFilesize=2 MB\r\nDownload=https://x.example/\r\n";
  const std::string newer =
      "v9.0.0 was released on today and is 2 MB, would you like to download "
      "this update?";
  const std::string none = "Unable to obtain the version information";
  struct Case {
    const char* what;
    QByteArray page;
    int status;
    std::string shown;
  } cases[] = {
      {"header in lower case", valid, 200, newer},
      {"same version", "[VERSION]\r\nVersion=1.4.2\r\n", 200, "v1.4.2 is the most recent version."},
      {"no CR after the value", "[VERSION]\r\nVersion=9.0.0", 200, none},
      {"bare LF line ends", "[VERSION]\nVersion=9.0.0\n", 200, none},
      {"key in lower case", "[VERSION]\r\nversion=9.0.0\r\n", 200, none},
      {"frame followed once", "<frame src=\"" + server.url("/real/Version.inf") + "\">", 200,
       newer},
      {"second frame not followed", "<frame src=\"" + server.url("/again/") + "\">", 200, none},
      {"not found", valid, 404, none},
      {"server error", valid, 500, none},
  };
  server.pages["/real/Version.inf"] = {200, valid};
  // This page is itself a frame pointing on, so reaching Version.inf from it would take a second
  // hop, which is not made.
  server.pages["/again/"] = {200, "<frame src=\"" + server.url("/real/Version.inf") + "\">"};
  for (const Case& c : cases) {
    server.pages["/Tolvarin/Version.inf"] = {c.status, c.page};
    t.ui.clear();
    // Declines the download question, so a newer version only produces the message.
    t.ui.queueAnswer(Answer::No);
    check.CheckForUpdate(false);
    // Each case shows exactly one text.
    EXPECT_EQ(t.ui.texts(), std::vector<std::string>{c.shown}) << c.what;
  }
  EXPECT_TRUE(opener.opened.empty());
}

TEST(UpdateCheckOverHttp, ASilentServerEndsAtTheTimeOutWhileTheLoopRuns) {
  testing::App();
  LocalServer server;
  server.pages["/Tolvarin/Version.inf"] = {200, {}, true};
  QtHttpFetcher http(400, false);
  int ticks = 0;
  // Counts timer ticks during the fetch to show the event loop keeps running while it waits.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(http.fetch(server.url("/Tolvarin/Version.inf").toStdString()), "");
  // 350 rather than 400 leaves slack for timer accuracy; under 5000 shows it did not hang.
  EXPECT_GE(clock.elapsed(), 350);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_GT(ticks, 3);  // the program's own timers and painting went on meanwhile
}

TEST(UpdateCheckOverHttp, OnlyTheWebIsFetched) {
  testing::App();
  testing::TempDir dir;
  testing::WriteFile(dir.file("Version.inf"), "[VERSION]\r\nVersion=9.0.0\r\n");
  QtHttpFetcher http(2000, false);
  // file:, data: and a non-address all give an empty text; only web addresses are fetched.
  EXPECT_EQ(http.fetch("file://" + dir.file("Version.inf")), "");
  EXPECT_EQ(http.fetch("data:text/plain,[VERSION]"), "");
  EXPECT_EQ(http.fetch("not an address"), "");
  // A refused connection is an empty text, not a hang.
  QTcpServer closed;
  // Listening and closing again yields a port that nothing listens on.
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_EQ(http.fetch("http://127.0.0.1:" + std::to_string(port) + "/Tolvarin/Version.inf"), "");
}

}  // namespace
}  // namespace tolvarin
