// Feeds arbitrary text to the parsers of response input: "Set-Cookie" values (each line one value,
// for a fixed URL), cookie dates, and download resume data. Checks that stored cookies keep the
// jar's rules and that nothing faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/internal/url_session_internal.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const platform::Url url = *platform::Url::parse("https://www.notes.example/app/page");
  const platform::Date now = platform::Date::fromSecondsSince1970(1700000000);

  platform::HttpHeaderFields headers;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    headers.add("Set-Cookie", std::string(line));
    if (auto cookie = platform::HttpCookie::parseSetCookie(line, url, now)) {
      check(!cookie->name().empty());
      check(!cookie->path().empty() && cookie->path().front() == '/');
      // A stored cookie always belongs to the host it came from.
      check(platform::cookieDomainMatches(*cookie, "www.notes.example"));
    }
    (void)platform::parseCookieDate(line);
    start = end + 1;
  }
  platform::HttpCookieStorage storage;
  storage.setCookies(platform::HttpCookie::cookiesWithResponseHeaderFields(headers, url), url, std::nullopt);
  (void)storage.cookiesForURL(url);
  (void)platform::HttpCookie::requestHeaderFieldsWithCookies(storage.cookies());

  if (auto info = platform::detail::parseResumeData(platform::Bytes(data, data + size))) {
    check(info->offset >= 0);
    check(info->fileName.find('/') == std::string::npos);
  }
  return 0;
}
