/*
 * Fetches one document synchronously. The address must be a valid http or https URL, and a GET
 * goes out through a QNetworkAccessManager created on first use and kept for later calls. A nested
 * event loop waits for the finished signal. A single-shot deadline and the progress handler both
 * abort the reply, which also ends the loop. The body is kept only for a 2xx status with no error
 * and no size overrun.
 */
#include "config/qt_http_fetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tolvarin {

QtHttpFetcher::QtHttpFetcher(int timeoutMs, bool useSystemProxy) : timeoutMs_(timeoutMs) {
  // Qt applies this setting to the whole process, not only to this fetcher's manager.
  if (useSystemProxy) QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QtHttpFetcher::~QtHttpFetcher() = default;

std::string QtHttpFetcher::fetch(const std::string& address) {
  const QUrl url(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size())),
                 QUrl::StrictMode);
  // Nothing but the web: no local files or other schemes through a frame address.
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return {};
  if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tolvarin/" TOLVARIN_VERSION));
  QNetworkReply* reply = manager_->get(request);
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool tooLarge = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
    if (received > kMaxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  deadline.start(timeoutMs_);
  // The loop runs only while the reply is open, because a reply that has already finished sends no
  // further finished signal to quit it.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  std::string text;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError && !tooLarge && status >= 200 && status < 300) {
    const QByteArray body = reply->readAll();
    text.assign(body.constData(), static_cast<size_t>(body.size()));
  }
  // The reply belongs to the caller once get returns; deleting it also drops its connections to
  // the local loop and timer.
  delete reply;
  return text;
}

}  // namespace tolvarin
