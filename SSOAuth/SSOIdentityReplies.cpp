// Reading the account provider's replies, and the request pieces every identity request shares.
#include <cctype>
#include <limits>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOResources.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/internal/SSORequests.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/assert.h"
#include "platform/base/json_reader.h"
#include "platform/base/utf.h"

namespace sso_internal {

// Every unexpected-reply error has the same domain, code and localized text; only the optional
// debug text differs.
platform::Error unexpectedResponseError(std::optional<std::string> debugDescription) {
  platform::InfoDictionary info;
  info[platform::kLocalizedDescriptionKey] = SSOLocalizedString(SSOStringIDErrorUnexpectedResponse);
  if (debugDescription) info[kSSOErrorDebugDescriptionKey] = std::move(*debugDescription);
  return platform::Error(kSSOErrorDomain, SSOErrorCodeUnexpectedResponse, std::move(info));
}

platform::UrlRequest providerRequest(const platform::Url& url, const std::optional<NFKOAuth2StringDictionary>& fields) {
  // Cached answers are never reused, so each token or revocation reply comes from the provider
  // itself.
  platform::UrlRequest request(url, platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData);
  // With fields the request becomes a form POST with an encoded body; without them it keeps its
  // method as constructed and has no body.
  if (fields) {
    request.setHttpMethod("POST");
    request.setHttpBody(bytesOf(NFKOAuth2Authentication::encodedQueryParametersForDictionary(*fields)));
    request.setValueForHttpHeaderField(std::string("application/x-www-form-urlencoded"), "Content-Type");
  }
  return request;
}

std::shared_ptr<NFKSessionFetcher> providerFetcher(const platform::UrlRequest& request,
                                                   const std::shared_ptr<SSOConfiguration>& configuration,
                                                   std::string comment, bool overtake) {
  auto fetcher = SSOService::fetcherWithRequest(request, configuration);
  // Retries are on, with the wait between attempts capped at kProviderMaxRetryInterval, and the
  // body is limited to the fetcher's maximum size for a token answer.
  fetcher->setRetryEnabled(true);
  fetcher->setMaxRetryInterval(kProviderMaxRetryInterval);
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  // With overtake, the fetcher gets the smallest possible service priority value; otherwise the
  // fetcher service's default stays.
  if (overtake) fetcher->setServicePriority(std::numeric_limits<std::int64_t>::min());
  fetcher->setComment(std::move(comment));
  return fetcher;
}

void withFreshLoginToken(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                         std::function<void(std::optional<platform::Error>)> then) {
  // Without an authentication, `then` still runs, with an authorisation failure, so callers need
  // no separate null path.
  if (!auth) return then(platform::Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorAuthorizationFailed));
  auto probe = providerURL(NFKOAuth2SignInInternal::accountsHost(), "/accounts/OAuthLogin");
  if (!probe) return then(unexpectedResponseError(std::nullopt));
  // The request for /accounts/OAuthLogin is only handed to authorizeRequest and never fetched
  // here; `then` receives whatever error authorizing reports, and the callers below fetch only
  // when it is none.
  auth->authorizeRequest(std::make_shared<platform::UrlRequest>(*probe),
                         [then = std::move(then)](const std::optional<platform::Error>& error) { then(error); });
}

std::optional<platform::Url> providerURL(const std::string& host, const std::string& pathAndQuery) {
  // Always https; pathAndQuery must already start with "/" and be encoded, for example
  // "/o/oauth2/revoke".
  return platform::Url::parse("https://" + host + pathAndQuery);
}

}  // namespace sso_internal

std::shared_ptr<platform::json::Object> SSOIdentityPrivate::parseJSONResponse(const platform::Bytes& data,
                                                                             std::optional<platform::Error>* error) {
  auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!parsed) {
    if (error) *error = sso_internal::unexpectedResponseError(std::nullopt);
    return nullptr;
  }
  // A valid JSON array or string is a reply of the wrong shape; the debug text tells it apart from
  // bytes that do not parse at all.
  if (!parsed->isObject() || !parsed->object()) {
    if (error) *error = sso_internal::unexpectedResponseError(std::string("Response is not a JSON dictionary"));
    return nullptr;
  }
  return parsed->object();
}

platform::Error SSOIdentityPrivate::appendJSONDataToError(const platform::Error& error, const NFKData& data,
                                                          const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  // Without a body or a fetcher there is nothing to add, and the error comes back unchanged.
  if (!data || data->empty() || !fetcher) return error;
  auto headers = fetcher->responseHeaders();
  auto contentType = headers ? headers->value("Content-Type") : std::nullopt;
  // The media type is compared as a lower-cased prefix, so "Application/JSON; charset=utf-8"
  // passes; a reply without Content-Type adds nothing.
  if (!contentType || platform::lowercased(*contentType).rfind("application/json", 0) != 0) return error;
  auto json = NFKOAuth2Authentication::dictionaryWithJSONData(*data);
  if (!json || json->empty()) return error;
  platform::InfoDictionary info = error.userInfo();
  // A "json" entry already in the error wins; the domain and code are kept.
  if (!info.contains(kSSOErrorJSONKey)) info[kSSOErrorJSONKey] = json;
  return platform::Error(error.domain(), error.code(), std::move(info));
}

std::string SSOIdentityPrivate::summaryForScopes(const std::vector<std::string>& scopes) {
  std::string joined;
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    if (i) joined += ",";
    // Keeps what follows the last slash, or the whole scope when it has none; {"x/y/files",
    // "email"} gives "scopes:files,email".
    joined += scopes[i].substr(scopes[i].rfind('/') == std::string::npos ? 0 : scopes[i].rfind('/') + 1);
  }
  // "scopes:" is added only when something was joined, so an empty scope list gives the empty
  // string.
  return joined.empty() ? std::string() : "scopes:" + joined;
}
