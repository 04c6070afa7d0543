// HTTP downloads for the update check over Qt Network: http and https only, a limit on the
// time a download may take and on its size. While it waits, windows keep painting; clicks and
// keys wait until the download has ended.
#pragma once

#include <memory>

#include "config/update_check.h"

class QNetworkAccessManager;

namespace tolvarin {

class QtHttpFetcher : public HttpFetcher {
 public:
  static constexpr int kDefaultTimeoutMs = 10000;
  static constexpr long long kMaxBytes = 1 << 20;

  // useSystemProxy: follow the desktop's proxy settings (http_proxy and the like).
  explicit QtHttpFetcher(int timeoutMs = kDefaultTimeoutMs, bool useSystemProxy = true);
  ~QtHttpFetcher() override;

  std::string fetch(const std::string& url) override;

 private:
  int timeoutMs_;
  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace tolvarin
