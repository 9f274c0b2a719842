// The form encoding, form decoding and JSON reading that the OAuth2 classes and the sign-in share.
#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/form_text.h"
#include "platform/base/json_reader.h"

std::string NFKOAuth2Authentication::encodedOAuthValueForString(std::string_view text) {
  return platform::formEncoded(text);
}

std::string NFKOAuth2Authentication::encodedQueryParametersForDictionary(const NFKOAuth2StringDictionary& dictionary) {
  return platform::formText(dictionary);
}

std::optional<std::string> NFKOAuth2Authentication::unencodedOAuthParameterForString(std::string_view text) {
  return platform::formDecoded(text);
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2Authentication::dictionaryWithResponseString(
    std::optional<std::string_view> text) {
  // A missing text gives nothing, not an empty dictionary, so callers can tell "no answer" apart
  // from "an answer with no fields".
  if (!text) return std::nullopt;
  return platform::formFields(*text);
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2Authentication::dictionaryWithResponseData(const platform::Bytes& data) {
  // The bytes are read as text in place, with no copy and no check of the encoding; the form
  // decoding alone decides what counts as a field.
  return dictionaryWithResponseString(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::shared_ptr<platform::json::Object> NFKOAuth2Authentication::dictionaryWithJSONData(const platform::Bytes& data) {
  auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  // A parse failure gives a null pointer rather than an error, so callers test only for null.
  if (!parsed.ok()) return nullptr;
  return parsed->object();
}

std::string NFKOAuth2Authentication::scopeWithStrings(std::initializer_list<std::string_view> scopes) {
  std::string result;
  for (std::string_view scope : scopes) {
    // Empty entries are skipped so no doubled or edge blanks appear: {"", "a", "b"} gives "a b",
    // and a list of only empty entries gives "".
    if (scope.empty()) continue;
    if (!result.empty()) result += ' ';
    result += scope;
  }
  return result;
}
