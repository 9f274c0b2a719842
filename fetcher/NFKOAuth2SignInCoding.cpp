// Building the page URL and decoding base64url.
#include <array>

#include "fetcher/NFKOAuth2SignIn.h"

platform::UrlRequest NFKOAuth2SignIn::mutableURLRequestWithURL(const platform::Url& url, std::string_view paramString) {
  if (paramString.empty()) return platform::UrlRequest(url);
  std::string host = url.host().value_or("");
  if (host.find(':') != std::string::npos) host = "[" + host + "]";  // an IPv6 literal
  std::string text = url.scheme().value_or("") + "://" + host;
  if (auto port = url.port()) text += ":" + std::to_string(*port);
  text += url.encodedPath();
  text += '?';
  if (auto query = url.query()) {
    text += *query;
    text += '&';
  }
  text += paramString;
  auto built = platform::Url::parse(text);
  return platform::UrlRequest(built ? *built : url);
}

namespace {

// The URL-safe alphabet's values by ASCII code; -1 for other characters.
const std::array<std::int8_t, 128>& webSafeTable() {
  // The table is built once, on first use; C++ makes the initialisation of this function-local
  // static thread-safe.
  static const std::array<std::int8_t, 128> table = [] {
    std::array<std::int8_t, 128> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  return table;
}

}  // namespace

// Any byte of 128 or more rejects the whole text. Trailing '=' padding is stripped, and the output
// size is then the character count times 3/4, rounded down. For example, "TWE=" becomes "TWE",
// giving 3*3/4 = 2 bytes, "Ma".
std::optional<platform::Bytes> NFKOAuth2SignIn::decodeWebSafeBase64(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 128) return std::nullopt;
  }
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  const std::size_t length = text.size() * 3 / 4;
  platform::Bytes result(length, 0);
  // Zero or one character gives a length of 0, so the result is empty bytes, not nullopt.
  if (text.size() < 2) return result;
  const auto& table = webSafeTable();
  auto value = [&](std::size_t i) -> std::uint32_t {
    if (i >= text.size()) return 0;  // missing characters count as "A"
    std::int8_t v = table[static_cast<unsigned char>(text[i])];
    return v < 0 ? 0 : static_cast<std::uint32_t>(v);  // outside the alphabet counts as 0
  };
  std::size_t out = 0;
  // Each group of four characters yields up to three bytes, and `out < length` cuts the last group
  // short. Six characters give a length of 4: three bytes come from the first group and one from
  // the second.
  for (std::size_t i = 0; i < text.size() && out < length; i += 4) {
    std::uint32_t group = value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
    for (int shift = 16; shift >= 0 && out < length; shift -= 8) {
      result[out++] = static_cast<std::uint8_t>((group >> shift) & 0xff);
    }
  }
  return result;
}
