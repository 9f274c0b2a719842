// Token fetches: the form request to the token endpoint for the grant held, and its answer.
#include <limits>

#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/bundle.h"
#include "platform/base/json_reader.h"
#include "platform/base/notification_center.h"
#include "platform/base/optional_text.h"
#include "platform/net/http_headers.h"

using platform::Error;

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The longest a token fetch waits between retries.
constexpr double kTokenFetchMaxRetryInterval = 15;

}  // namespace

std::string NFKOAuth2Authentication::userAgent() const {
  auto bundle = platform::Bundle::mainBundle();
  std::optional<std::string> identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
  // Without a bundle or identifier the agent is the bare library name, with no version.
  if (!platform::hasText(identifier)) return "nfk-oauth2";
  std::string agent = "nfk-oauth2 " + *identifier;
  auto version = bundle->shortVersionString();
  // The short version is preferred and the build version is the fallback; with neither, no
  // "/version" is added. For example, identifier "app.id" with short version "2.1" gives
  // "nfk-oauth2 app.id/2.1".
  if (!platform::hasText(version)) version = bundle->version();
  if (platform::hasText(version)) agent += "/" + *version;
  return agent;
}

void NFKOAuth2Authentication::notifyFetchIsRunning(bool isStarting, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                   const std::optional<std::string>& type) {
  platform::InfoDictionary userInfo;
  userInfo[kNFKOAuth2FetcherKey] = fetcher;
  // The fetch type is attached only when the caller gives one; tokenFetcher passes none, so stop
  // notifications carry just the fetcher.
  if (type) userInfo[kNFKOAuth2FetchTypeKey] = *type;
  platform::NotificationCenter::defaultCenter().post(isStarting ? kNFKOAuth2FetchStarted : kNFKOAuth2FetchStopped,
                                                     self(), std::move(userInfo));
}

std::shared_ptr<NFKSessionFetcher> NFKOAuth2Authentication::beginTokenFetchWithDelegate(TokenFetchSelector didFinish) {
  NFKOAuth2StringDictionary fields;
  std::string grantType;
  std::string fetchType;
  // The grant is chosen by precedence: a refresh token beats a held code, which beats an
  // assertion. A leftover code is therefore ignored once a refresh token exists.
  if (auto refresh = refreshToken(); platform::hasText(refresh)) {
    fields["refresh_token"] = *refresh;
    if (auto refreshScopeValue = refreshScope(); platform::hasText(refreshScopeValue)) fields["scope"] = *refreshScopeValue;
    grantType = "refresh_token";
    fetchType = kNFKOAuth2FetchTypeRefresh;
  } else if (auto codeValue = code(); platform::hasText(codeValue)) {
    fields["code"] = *codeValue;
    if (auto redirect = redirectURI(); platform::hasText(redirect)) fields["redirect_uri"] = *redirect;
    if (auto scopeValue = scope(); platform::hasText(scopeValue)) fields["scope"] = *scopeValue;
    grantType = "authorization_code";
    fetchType = kNFKOAuth2FetchTypeToken;
  } else if (auto assertionValue = assertion(); platform::hasText(assertionValue)) {
    fields["assertion"] = *assertionValue;
    grantType = kNFKOAuth2JWTBearerGrantType;
    fetchType = kNFKOAuth2FetchTypeAssertion;
  } else {
    // No fields are sent, nothing is posted and no fetcher exists; callers such as
    // authCodeObtained must handle the null result.
    return nullptr;  // nothing to exchange
  }
  fields["grant_type"] = grantType;
  if (auto id = clientID(); platform::hasText(id)) fields["client_id"] = *id;
  if (auto secret = clientSecret(); platform::hasText(secret)) fields["client_secret"] = *secret;
  // General extras may overwrite any standard field. The per-grant extras are applied last and win
  // over both; the sign-in's PKCE verifier under "authorization_code" travels this way.
  for (const auto& [key, value] : additionalTokenRequestParameters()) fields[key] = value;
  auto perGrant = additionalGrantTypeRequestParameters();
  if (auto it = perGrant.find(grantType); it != perGrant.end()) {
    for (const auto& [key, value] : it->second) fields[key] = value;
  }
  std::string body = encodedQueryParametersForDictionary(fields);

  auto url = tokenURL();
  platform::UrlRequest request = url ? platform::UrlRequest(*url) : platform::UrlRequest();
  request.setHttpMethod("POST");
  request.setValueForHttpHeaderField("application/x-www-form-urlencoded", "Content-Type");
  request.setValueForHttpHeaderField(userAgent(), "User-Agent");

  std::shared_ptr<NFKSessionFetcher> fetcher;
  // A service that is absent or null falls through to the standalone fetcher below.
  if (auto service = fetcherService().value_or(nullptr)) {
    fetcher = service->fetcherWithRequest(request);
    if (fetcher) fetcher->setAuthorizer(nullptr);  // the token request carries no "Authorization"
  }
  if (!fetcher) {
    fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    // The fetcher makes a session for this one request: it runs off the main run loop, so that the
    // connection, its handshake and the request go on while the main thread works (a share builds
    // and saves its note while its token is fetched). Its answer reaches the main queue as before.
    fetcher->setConfigurationBlock([](NFKSessionFetcher&, platform::UrlSessionConfiguration& configuration) {
      configuration.setRunsOffMainLoop(true);
    });
  }

  // The host and e-mail only feed the fetcher's descriptive comment; missing values leave blanks
  // there.
  std::string host = url && url->host() ? *url->host() : std::string();
  auto email = userEmail();
  fetcher->setComment("NFKOAuth2 " + fetchType + " fetch to " + host + " " +
                      (email ? "for \"" + *email + "\"" : std::string()));
  fetcher->setBodyData(std::make_shared<const platform::Bytes>(body.begin(), body.end()));
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  fetcher->setRetryEnabled(true);
  fetcher->setMaxRetryInterval(kTokenFetchMaxRetryInterval);
  // Never held back by the service's per-host limit.
  fetcher->setServicePriority(std::numeric_limits<std::int64_t>::min());

  // The completion holds this grant and the fetcher until it has run or the fetch is stopped.
  bool exchangesCode = grantType == "authorization_code";
  fetcher->beginFetchWithCompletionHandler([self = self(), fetcher, exchangesCode, didFinish = std::move(didFinish)](
                                               NFKData data, std::optional<Error> error) {
    // A code serves once: kept, it would be exchanged again (and refused) at the next refresh.
    if (!error && exchangesCode) self->setCode(std::nullopt);
    // The code is cleared before tokenFetcher runs, so didFinish already sees an authentication
    // without it; after an error the code is kept.
    self->tokenFetcher(fetcher, std::move(data), std::move(error), didFinish);
  });
  notifyFetchIsRunning(true, fetcher, fetchType);
  return fetcher;
}

void NFKOAuth2Authentication::tokenFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                           std::optional<Error> error, const TokenFetchSelector& didFinish) {
  // The stop notification is posted before the answer is read, even when the fetch failed.
  notifyFetchIsRunning(false, fetcher, std::nullopt);
  bool isJSON = false;
  if (auto headers = fetcher->responseHeaders()) {
    std::string type = platform::asciiLowercase(headers->value("Content-Type").value_or(""));
    // The value is lowercased and prefix-matched, so "Application/JSON; charset=utf-8" counts as
    // JSON; any other or missing type is read as form text.
    isJSON = startsWith(type, "application/json") || startsWith(type, "text/javascript");
  }
  // A successful fetch with an empty body leaves the authentication's keys untouched.
  bool hasBody = data && !data->empty();
  if (!error) {
    if (hasBody) {
      if (isJSON) {
        setKeysForResponseJSONData(*data);
      } else {
        setKeysForResponseString(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
      }
    }
  } else if (isJSON && hasBody) {
    auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    // Only a non-empty JSON object or array is attached; "{}", "[]", a scalar or invalid JSON
    // leave the error as it was.
    bool usable = parsed.ok() && ((parsed->object() && !parsed->object()->empty()) ||
                                  (parsed->array() && !parsed->array()->empty()));
    if (usable) {
      platform::InfoDictionary userInfo;
      userInfo[kNFKOAuth2ErrorJSONKey] = *parsed;
      // The original entries are copied after the JSON, so an existing entry under the same key
      // would replace it. Domain and code stay the same.
      for (const auto& [key, value] : error->userInfo()) userInfo[key] = value;
      error = Error(error->domain(), error->code(), std::move(userInfo));
    }
  }
  // The delegate gets the error, possibly with the JSON added. With no selector, the answer is
  // still applied, but nobody is told.
  if (didFinish) didFinish(self(), fetcher, error);
}
