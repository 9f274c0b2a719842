// Feeds arbitrary bodies to the fetch log's body texts. The first byte picks the content type (JSON,
// multipart, form or binary). Checks that every non-empty body gets a text, that cutting secrets
// again changes nothing (every cut value is gone after one pass) and that parsed JSON is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fetcher/internal/NFKFetchLogCore.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const types[] = {"application/json", "multipart/related; boundary=b",
                                      "application/x-www-form-urlencoded", "application/octet-stream"};
  const char* type = types[data[0] % 4];
  platform::Bytes body(data + 1, data + size);
  auto text = nfk_fetch_log::stringFromStreamData(&body, type);
  if (body.empty()) {
    check(!text);
    return 0;
  }
  check(text.has_value());
  std::string once = nfk_fetch_log::cutFormSecrets(std::string(body.begin(), body.end()));
  check(nfk_fetch_log::cutFormSecrets(once) == once);
  std::optional<platform::json::Value> json;
  auto formatted = nfk_fetch_log::formattedStringFromData(&body, type, &json);
  if (json) check(formatted.has_value());
  return 0;
}
