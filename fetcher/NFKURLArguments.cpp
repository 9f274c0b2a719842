/*
 * Converts text to and from URL query argument form and builds and parses whole query strings.
 * Escaping uses the platform's percent encoding with the unreserved set; unescaping turns "+" into
 * a blank first. Building joins pairs in the container's own iteration order, so a std::map gives
 * sorted names and a vector keeps the given order. Parsing splits on "&" and walks the pieces
 * backwards, so a repeated name keeps its first value.
 */
#include "fetcher/NFKURLArguments.h"

#include "platform/base/percent_encoding.h"

std::string nfk_stringByEscapingForURLArgument(std::string_view text) {
  return platform::addingPercentEncoding(text, platform::CharacterSet::unreserved());
}

std::optional<std::string> nfk_stringByUnescapingFromURLArgument(std::string_view text) {
  // The "+" swap happens before decoding, so "a+b" gives "a b" while "%2B" still decodes to a
  // literal "+".
  std::string plusAsBlank(text);
  for (char& c : plusAsBlank) {
    if (c == '+') c = ' ';
  }
  return platform::removingPercentEncoding(plusAsBlank);
}

namespace {

template <class Pairs>
std::string argumentsString(const Pairs& pairs) {
  std::string result;
  for (const auto& [name, value] : pairs) {
    if (!result.empty()) result += '&';
    result += nfk_stringByEscapingForURLArgument(name);
    result += '=';
    result += nfk_stringByEscapingForURLArgument(value);
  }
  return result;
}

}  // namespace

std::string nfk_httpArgumentsString(const std::vector<std::pair<std::string, std::string>>& dictionary) {
  return argumentsString(dictionary);
}

std::string nfk_httpArgumentsString(const std::map<std::string, std::string>& dictionary) {
  return argumentsString(dictionary);
}

std::map<std::string, std::string> nfk_dictionaryWithHttpArgumentsString(std::string_view argumentsString) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t amp = argumentsString.find('&', start);
    // For "a=1&&b" the pieces are "a=1", "" and "b"; a trailing "&" adds one empty piece.
    pieces.push_back(argumentsString.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  std::map<std::string, std::string> result;
  // From the last piece to the first, so that the first occurrence of a name is stored last.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    std::string_view piece = *it;
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    // For "x=1&x=2", x=2 is stored first and then overwritten, leaving x as "1"; a failed unescape
    // stores the empty text.
    result[nfk_stringByUnescapingFromURLArgument(name).value_or("")] =
        nfk_stringByUnescapingFromURLArgument(value).value_or("");
  }
  return result;
}
