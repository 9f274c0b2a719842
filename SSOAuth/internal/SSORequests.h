// Shared pieces of the identity's requests to the account provider. Internal to the sign-in library.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/net/url_request.h"

class SSOConfiguration;

namespace sso_internal {

// The largest wait between retries of the provider's requests, in seconds.
inline constexpr double kProviderMaxRetryInterval = 15;

// "com.zantor.sso" -206 with the description of string id 48 and, when given, the debug text.
platform::Error unexpectedResponseError(std::optional<std::string> debugDescription);

// A request that ignores cached data, with `fields` as its form body when given (and the form's
// content type).
platform::UrlRequest providerRequest(const platform::Url& url, const std::optional<NFKOAuth2StringDictionary>& fields);

// The library's fetcher for the request, set up as the provider's requests are: retry with the
// 15-second cap and the comment; `overtake` gives it the smallest priority. Callers hold the fetcher
// in its own completion handler: nothing else keeps a fetcher alive while its authoriser fetches a
// token, and the fetcher drops the handler once it ran or the fetch was stopped.
std::shared_ptr<NFKSessionFetcher> providerFetcher(const platform::UrlRequest& request,
                                                   const std::shared_ptr<SSOConfiguration>& configuration,
                                                   std::string comment, bool overtake);

// Runs `then` once the login authentication holds a usable access token (refreshed first when
// needed), or with the refresh's error. The account-token requests of the OAuth2 library keep no
// hold on their fetcher while it waits for a refresh, so they are started only with a fresh token.
void withFreshLoginToken(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                         std::function<void(std::optional<platform::Error>)> then);

// "https://<host><path>" when it forms a URL.
std::optional<platform::Url> providerURL(const std::string& host, const std::string& pathAndQuery);

}  // namespace sso_internal
