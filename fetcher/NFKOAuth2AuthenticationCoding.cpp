// The form encoding, form decoding and JSON reading that the OAuth2 classes and the sign-in share.
#include <algorithm>
#include <vector>

#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/json_reader.h"
#include "platform/base/percent_encoding.h"
#include "platform/net/http_headers.h"

std::string NFKOAuth2Authentication::encodedOAuthValueForString(std::string_view text) {
  return platform::addingPercentEncoding(text, platform::CharacterSet::unreserved());
}

std::string NFKOAuth2Authentication::encodedQueryParametersForDictionary(const NFKOAuth2StringDictionary& dictionary) {
  std::vector<const NFKOAuth2StringDictionary::value_type*> pairs;
  pairs.reserve(dictionary.size());
  for (const auto& pair : dictionary) pairs.push_back(&pair);
  // Case-insensitive order; keys that differ only in case keep their byte order, so the text is stable.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto* a, const auto* b) {
    return platform::asciiLowercase(a->first) < platform::asciiLowercase(b->first);
  });
  std::string result;
  for (const auto* pair : pairs) {
    if (!result.empty()) result += '&';
    result += encodedOAuthValueForString(pair->first);
    result += '=';
    result += encodedOAuthValueForString(pair->second);
  }
  return result;
}

std::optional<std::string> NFKOAuth2Authentication::unencodedOAuthParameterForString(std::string_view text) {
  if (text.empty()) return std::string();
  return platform::removingPercentEncoding(text);
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2Authentication::dictionaryWithResponseString(
    std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  NFKOAuth2StringDictionary result;
  std::size_t start = 0;
  while (start <= text->size()) {
    std::size_t amp = text->find('&', start);
    std::string_view piece = text->substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    std::size_t equals = piece.find('=');
    auto key = unencodedOAuthParameterForString(piece.substr(0, equals));
    auto value = equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : unencodedOAuthParameterForString(piece.substr(equals + 1));
    // A pair that is not valid percent-encoding is skipped; the rest of the answer still counts.
    if (key && value && !(key->empty() && piece.empty())) result[*key] = *value;
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return result;
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2Authentication::dictionaryWithResponseData(const platform::Bytes& data) {
  return dictionaryWithResponseString(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::shared_ptr<platform::json::Object> NFKOAuth2Authentication::dictionaryWithJSONData(const platform::Bytes& data) {
  auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!parsed.ok()) return nullptr;
  return parsed->object();
}

std::string NFKOAuth2Authentication::scopeWithStrings(std::initializer_list<std::string_view> scopes) {
  std::string result;
  for (std::string_view scope : scopes) {
    if (scope.empty()) continue;
    if (!result.empty()) result += ' ';
    result += scope;
  }
  return result;
}
