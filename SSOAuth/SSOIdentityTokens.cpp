// An identity's token, authorisation-code and advice requests to the account provider's API host.
#include <algorithm>
#include <cstdlib>

#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOPasscodeStatus.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/internal/SSORequests.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/assert.h"
#include "platform/base/bundle.h"
#include "platform/base/class_registry.h"
#include "platform/base/device.h"
#include "platform/base/json_writer.h"

using sso_internal::providerFetcher;
using sso_internal::providerRequest;
using sso_internal::providerURL;
using sso_internal::unexpectedResponseError;

namespace {

// Without "expiresIn" a token is taken to live this long, in seconds.
constexpr double kDefaultTokenLifetime = 3240;
// The margin taken off a token's lifetime: a tenth of it, at most this many seconds.
constexpr double kMaxLifetimeMargin = 300;

// Joins with the separator only between parts: {"a", "b"} with " " gives "a b", and an empty list
// gives an empty string, so a request with no scopes sends an empty scope field.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// Writes a copy of the object as JSON text for error messages; when writing fails the text is "{}"
// rather than nothing.
std::string jsonText(const platform::json::Object& object) {
  auto text = platform::json::write(platform::json::Value(std::make_shared<platform::json::Object>(object)));
  return text ? *text : std::string("{}");
}

// "expiresIn" as a number or a numeric text.
std::optional<double> lifetimeOf(const platform::json::Object& reply) {
  const platform::json::Value* value = reply.find("expiresIn");
  if (!value) return std::nullopt;
  if (auto number = value->doubleValue()) return number;
  // A text value counts when strtod reads at least one character: "3600" gives 3600, "12s" gives
  // 12 from its numeric start, and "soon" leaves end at the start and gives nothing.
  if (const std::string* text = value->string()) {
    char* end = nullptr;
    double parsed = std::strtod(text->c_str(), &end);
    if (end != text->c_str()) return parsed;
  }
  return std::nullopt;
}

// The reply's JSON object, or the error to call back with.
std::shared_ptr<platform::json::Object> replyObject(const NFKData& data, const std::optional<platform::Error>& fetchError,
                                                    const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                    std::optional<platform::Error>& error) {
  // A fetch error wins over any body: the body is only attached to that error, never parsed.
  if (fetchError) {
    error = SSOIdentityPrivate::appendJSONDataToError(*fetchError, data, fetcher);
    return nullptr;
  }
  // A missing body is parsed as empty bytes; on a null result `error` holds whatever
  // parseJSONResponse reported, and the caller calls back with that.
  return SSOIdentityPrivate::parseJSONResponse(data ? *data : platform::Bytes(), &error);
}

}  // namespace

void SSOIdentityPrivate::requestTokenForScopes(const std::vector<std::string>& scopes, const std::string& clientID,
                                               const std::optional<NFKOAuth2StringDictionary>& extraParameters,
                                               TokenCallback callback) {
  // Fields are applied in this order: the fixed ones, then "hl", then the caller's extras, which
  // replace any same-named field including scope or client_id, and last "passcode_present", which
  // extras cannot override.
  NFKOAuth2StringDictionary fields = {
      {"scope", joined(scopes, " ")},
      {"client_id", clientID},
      {"device_id", SSOService::deviceIdentifier()},
      {"lib_ver", kSSOAccountManagerVersion},
      {"response_type", "token"},
  };
  if (configuration_->languageCode()) fields["hl"] = *configuration_->languageCode();
  if (extraParameters) {
    for (const auto& [name, value] : *extraParameters) fields[name] = value;
  }
  // The passcode probe adds and removes a keychain item on the calling thread before the fetch
  // starts.
  if (configuration_->enableMDM()) fields["passcode_present"] = SSOPasscodeStatus::passcodeStatus();

  auto url = providerURL(NFKOAuth2SignInInternal::userInfoHost(), "/oauth2/v2/IssueToken");
  PLATFORM_ASSERT(url.has_value(), "The API host does not form a URL.");
  auto fetcher = providerFetcher(providerRequest(*url, fields), configuration_,
                                 "SSO IssueToken " + userEmail().value_or("") + " " + summaryForScopes(scopes), true);
  // The token request is signed with this identity's own authorization.
  fetcher->setAuthorizer(auth());
  // The handler holds the fetcher, so it lives until completion and replyObject can attach its
  // details to an error.
  fetcher->beginFetchWithCompletionHandler([fetcher, callback = std::move(callback)](
                                               NFKData data, std::optional<platform::Error> fetchError) {
    std::optional<platform::Error> error;
    auto reply = replyObject(data, fetchError, fetcher, error);
    // Every failure is reported as no token, no date and an error.
    if (!reply) return callback(std::nullopt, std::nullopt, error);
    const platform::json::Value* token = reply->find("token");
    // Only a string token counts; a token of another JSON type is reported as unexpected, together
    // with the whole reply.
    if (!token || !token->string()) {
      return callback(std::nullopt, std::nullopt, unexpectedResponseError("No token in response: " + jsonText(*reply)));
    }
    auto lifetime = lifetimeOf(*reply);
    // The token is treated as expiring early by a tenth of its lifetime, capped at
    // kMaxLifetimeMargin: 3600 s gives 3600 - min(360, 300) = 3300 s, 600 s gives 540 s; with no
    // readable lifetime 3240 s is used.
    double seconds = lifetime ? *lifetime - std::min(0.1 * *lifetime, kMaxLifetimeMargin) : kDefaultTokenLifetime;
    callback(*token->string(), platform::Date::now().addingSeconds(seconds), std::nullopt);
  });
}

// Token for the configured client; "app_id" is sent only when the configuration has an application
// identifier.
void SSOIdentityPrivate::requestAccessTokenForScopes(const std::vector<std::string>& scopes, TokenCallback callback) {
  NFKOAuth2StringDictionary extra;
  if (configuration_->applicationIdentifier()) extra["app_id"] = *configuration_->applicationIdentifier();
  requestTokenForScopes(scopes, configuration_->clientID(), extra, std::move(callback));
}

// Token for the library's own client, sent with its client secret and without "app_id".
void SSOIdentityPrivate::requestLibraryAccessTokenForScopes(const std::vector<std::string>& scopes,
                                                            TokenCallback callback) {
  requestTokenForScopes(scopes, configuration_->libraryClientID(),
                        NFKOAuth2StringDictionary{{"client_secret", configuration_->libraryClientSecret()}},
                        std::move(callback));
}

// Unlike requestTokenForScopes, the scopes arrive as one space-separated string, and the request
// carries no device id, library version or passcode status.
void SSOIdentityPrivate::requestAuthorizationCodeForScopesString(
    const std::string& scopes, std::shared_ptr<NFKOAuth2Authentication> auth, const std::string& clientID,
    const std::string& applicationID, const std::optional<NFKOAuth2StringDictionary>& extraParameters,
    CodeCallback callback) {
  PLATFORM_ASSERT(!scopes.empty(), "Scopes are required for an authorization code fetch.");
  PLATFORM_ASSERT(!clientID.empty(), "A client ID is needed for an authorization code fetch.");
  PLATFORM_ASSERT(!applicationID.empty(), "An application ID is needed for an authorization code fetch.");
  NFKOAuth2StringDictionary fields = {
      {"scope", scopes},
      {"client_id", clientID},
      {"app_id", applicationID},
      {"response_type", "code"},
  };
  if (configuration_->languageCode()) fields["hl"] = *configuration_->languageCode();
  // As in the token request, extras are applied after the fixed fields and replace any with the
  // same name.
  if (extraParameters) {
    for (const auto& [name, value] : *extraParameters) fields[name] = value;
  }
  std::vector<std::string> scopeList;
  // Splits the scopes on blanks only to label the fetcher, dropping empty pieces, so "a  b " gives
  // {"a", "b"}; the request itself sends the string as given.
  for (std::size_t start = 0; start <= scopes.size();) {
    std::size_t blank = scopes.find(' ', start);
    if (blank == std::string::npos) blank = scopes.size();
    if (blank > start) scopeList.push_back(scopes.substr(start, blank - start));
    start = blank + 1;
  }
  auto url = providerURL(NFKOAuth2SignInInternal::userInfoHost(), "/oauth2/v2/IssueToken");
  PLATFORM_ASSERT(url.has_value(), "The API host does not form a URL.");
  auto fetcher =
      providerFetcher(providerRequest(*url, fields), configuration_,
                      "SSO IssueToken Code " + userEmail().value_or("") + " " + summaryForScopes(scopeList), true);
  // A caller-supplied authorization signs the request; without one the identity's own is used.
  fetcher->setAuthorizer(auth ? auth : this->auth());
  fetcher->beginFetchWithCompletionHandler([fetcher, callback = std::move(callback)](
                                               NFKData data, std::optional<platform::Error> fetchError) {
    std::optional<platform::Error> error;
    auto reply = replyObject(data, fetchError, fetcher, error);
    if (!reply) return callback(std::nullopt, std::nullopt, error);
    auto member = [&](const char* name) -> std::optional<std::string> {
      const platform::json::Value* value = reply->find(name);
      return value && value->string() ? std::optional<std::string>(*value->string()) : std::nullopt;
    };
    auto code = member("code");
    auto consent = member("consent");
    // Either a code or a consent value is enough, and both are passed on as found; only a reply
    // with neither is an error.
    if (!code && !consent) {
      return callback(std::nullopt, std::nullopt, unexpectedResponseError("No code found in response: " + jsonText(*reply)));
    }
    callback(code, consent, std::nullopt);
  });
}

void SSOIdentityPrivate::requestAuthAdviceReauthenticating(const std::optional<std::string>& email,
                                                           AdviceCallback callback) {
  auto bundle = platform::Bundle::mainBundle();
  // The app version falls back to "unknown" when there is no main bundle or it has no short
  // version string.
  NFKOAuth2StringDictionary fields = {
      {"client_id", configuration_->clientID()},
      {"mediator_client_id", configuration_->libraryClientID()},
      {"lib_ver", kSSOAccountManagerVersion},
      {"device_id", SSOService::deviceIdentifier()},
      {"device_name", platform::deviceName()},
      {"app_version", (bundle ? bundle->shortVersionString() : std::nullopt).value_or("unknown")},
      {"redirect_uri", configuration_->callbackURLString()},
      {"system_version", platform::systemVersion()},
  };
  if (configuration_->languageCode()) fields["hl"] = *configuration_->languageCode();
  if (configuration_->applicationIdentifier()) fields["package_name"] = *configuration_->applicationIdentifier();
  if (configuration_->enableFastSetup()) fields["fast_setup"] = "true";
  if (email) fields["email"] = *email;
  // The state kept from an earlier advice reply is sent back as "client_state", and any state in
  // this reply replaces it in the completion handler.
  if (auto state = SSOKeychain::authAdviceState()) fields["client_state"] = *state;
  // The external-browser flag needs both the configuration switch and the view controller class
  // being present at run time.
  if (configuration_->enableSafariVC() && platform::ClassRegistry::shared().hasClass("SFSafariViewController")) {
    fields["external_browser"] = "true";
  }

  auto url = providerURL(NFKOAuth2SignInInternal::userInfoHost(), "/oauth2/v3/authadvice");
  PLATFORM_ASSERT(url.has_value(), "The API host does not form a URL.");
  platform::UrlRequest request = providerRequest(*url, fields);
  // The X-HTTP-Method-Override header asks the host to handle the request as a GET.
  request.setValueForHttpHeaderField(std::string("GET"), "X-HTTP-Method-Override");
  auto fetcher = providerFetcher(request, configuration_, "RequestAuthAdvice", true);
  // Only this request is set to call back on the main queue; the token and code requests here
  // leave the fetcher's default.
  SSOService::setFetcherToCallBackOnMainQueue(fetcher);
  fetcher->beginFetchWithCompletionHandler([fetcher, callback = std::move(callback)](
                                               NFKData data, std::optional<platform::Error> fetchError) {
    std::optional<platform::Error> error;
    auto reply = replyObject(data, fetchError, fetcher, error);
    if (!reply) return callback(nullptr, error);
    // The whole reply becomes the advice, with no check for particular fields.
    auto advice = std::make_shared<SSOAuthAdvice>(*reply);
    // A failed write of the new state is ignored, so the next request sends the older state or
    // none.
    if (advice->clientState()) {
      std::optional<platform::Error> ignored;
      (void)SSOKeychain::setAuthAdviceState(*advice->clientState(), ignored);
    }
    callback(advice, std::nullopt);
  });
}
