// The downloaded version text: a value is never longer than the text it came from, and a
// frame in the page is followed at most once, whatever the page holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/update_check.h"
#include "fuzz_support.h"

namespace {

// Serves the fuzzed page for every address and counts the requests.
class PageServer : public tolvarin::HttpFetcher {
 public:
  explicit PageServer(std::string page) : page_(std::move(page)) {}
  std::string fetch(const std::string&) override {
    ++requests;
    return page_;
  }
  int requests = 0;

 private:
  std::string page_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tolvarin;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"Version", "Date", "Download", "Comment"}) {
    const std::string v = InfValue(text, key);
    if (v.size() > text.size()) std::abort();
  }
  (void)IsVersionInformation(text);
  PageServer server(text);
  (void)FetchUrl(server, "https://updates.example.org/Tolvarin/Version.inf");
  if (server.requests > 2) std::abort();
  return 0;
}
