// Parses arbitrary text as URLs: the first line is a base, the second a reference to resolve
// against it, and the whole input goes through percent-decoding and -encoding. Checks that results
// are consistent with each other and that nothing faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/percent_encoding.h"
#include "platform/base/url.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Reads every component, as callers would.
void inspect(const platform::Url& url) {
  (void)url.scheme();
  (void)url.user();
  (void)url.password();
  (void)url.host();
  (void)url.port();
  (void)url.path();
  (void)url.query();
  (void)url.fragment();
  (void)url.queryItems();
  (void)url.filePath();
  auto again = platform::Url::parse(url.absoluteString());
  check(again.has_value() && *again == url && again->hash() == url.hash());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t newline = input.find('\n');
  std::string_view first = input.substr(0, newline);
  std::string_view second = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  auto base = Url::parse(first);
  auto reference = Url::parse(second);
  if (base) {
    inspect(*base);
    inspect(base->appendingPathComponent(second));
    inspect(base->appendingPathComponent(second, true));
  }
  if (reference) inspect(*reference);
  if (base && reference) {
    auto resolved = base->resolving(*reference);
    check(resolved.has_value() == base->hasScheme());
    if (resolved) {
      check(resolved->hasScheme());
      inspect(*resolved);
    }
  }

  // Encoding against any set gives ASCII that decodes back to the input when the input is UTF-8.
  for (const CharacterSet& set : {CharacterSet::urlQueryAllowed(), CharacterSet::urlPathAllowed(),
                                  CharacterSet::urlHostAllowed(), CharacterSet::unreserved()}) {
    std::string encoded = addingPercentEncoding(input, set);
    auto back = removingPercentEncoding(encoded);
    if (back) check(*back == input);
    if (set == CharacterSet::urlPathAllowed()) check(Url::parse("http://h/" + encoded).has_value());
  }
  if (auto form = formUrlDecode(input)) check(formUrlDecode(formUrlEncode(*form)) == form);
  (void)parseFormUrlEncoded(input);
  inspect(Url::fileUrl(std::string("/") + std::string(input.substr(0, input.find('\0')))));
  return 0;
}
