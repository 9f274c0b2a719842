// An identity's requests on the accounts host: revocation of its login token, service tokens,
// token-auth URLs, and the exchange of a browser sign-in's authorisation code.
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/internal/SSORequests.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/assert.h"
#include "platform/dispatch/main_queue.h"

using sso_internal::providerFetcher;
using sso_internal::providerRequest;
using sso_internal::providerURL;

namespace {

// The service of a token-auth URL's token when the caller names none.
constexpr const char* kDefaultTokenAuthService = "drevik";
// Any other status, even another 2xx, is turned into an error in the fetcher's status domain
// below.
constexpr int kRevokedStatus = 200;

}  // namespace

std::shared_ptr<NFKSessionFetcher> SSOIdentityPrivate::revokeToken(ErrorCallback callback) {
  auto auth = this->auth();
  auto refreshToken = auth ? auth->refreshToken() : std::nullopt;
  // An empty refresh token counts as none.
  if (!refreshToken || refreshToken->empty()) {
    // Nothing is left to revoke: the grant is already gone.
    platform::MainQueue::instance()->async([self = self(), callback = std::move(callback)] {
      if (callback) callback(std::nullopt);
      // Clearing after the callback lets the callback still read the old authentication.
      self->setAuth(nullptr);
    });
    return nullptr;
  }
  auto url = providerURL(NFKOAuth2SignInInternal::authorizationHost(), "/o/oauth2/revoke");
  // The next lines dereference the URL, so it must be present here.
  PLATFORM_ASSERT(url.has_value(), "The authorization host does not form a URL.");
  // RFC 7009: the token travels in the form body, never in the URL.
  auto fetcher = providerFetcher(providerRequest(*url, NFKOAuth2StringDictionary{{"token", *refreshToken}}),
                                 configuration_, "SSO RevokeLoginToken " + userEmail().value_or(""), false);
  // The completion captures the fetcher, to read its status code, and the identity, to clear its
  // authentication, so both live until the fetch ends.
  fetcher->beginFetchWithCompletionHandler([self = self(), fetcher, callback = std::move(callback)](
                                               NFKData, std::optional<platform::Error> error) {
    // Only a 200 says that the provider revoked the token; any other answer leaves the grant.
    if (!error && fetcher->statusCode() != kRevokedStatus) {
      // A 400 answer with no transport error becomes an error whose code is 400.
      error = platform::Error(kNFKSessionFetcherStatusDomain, fetcher->statusCode());
    }
    if (callback) callback(error);
    // On any error, including a non-200 answer, auth stays, so the identity keeps its refresh
    // token.
    if (!error) self->setAuth(nullptr);
  });
  // The started fetcher is returned; nullptr comes back only from the no-token branch above.
  return fetcher;
}

void SSOIdentityPrivate::requestTokenForService(const std::string& service, ServiceTokenCallback callback) {
  // The authentication is taken once, so a later setAuth does not affect this request, which keeps
  // using the captured one.
  auto auth = this->auth();
  sso_internal::withFreshLoginToken(auth, [auth, service, source = configuration_->applicationIdentifier(),
                                           callback = std::move(callback)](std::optional<platform::Error> error) {
    // An error from the token step ends the request before any client-login fetch.
    if (error) return callback(std::nullopt, error);
    NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(
        auth, service, source,
        [callback](std::optional<NFKOAuth2StringDictionary> values, std::optional<platform::Error> error) {
          if (error) return callback(std::nullopt, error);
          // A reply without values, or without "Auth", is an unexpected response rather than an
          // empty token.
          auto token = values ? values->find("Auth") : NFKOAuth2StringDictionary::const_iterator();
          if (!values || token == values->end()) {
            return callback(std::nullopt, sso_internal::unexpectedResponseError(std::string("No Auth value in response")));
          }
          callback(token->second, std::nullopt);
        });
  });
}

void SSOIdentityPrivate::requestTokenAuthURL(const std::optional<platform::Url>& targetURL,
                                             const std::optional<std::string>& service,
                                             const std::optional<std::string>& source, URLCallback callback) {
  // Only the token request falls back to the default service; the URL's "service" field below uses
  // the caller's value as given, or is left out.
  std::string tokenService = service.value_or(kDefaultTokenAuthService);
  // The caller's source wins over the configuration's application identifier.
  std::optional<std::string> tokenSource = source ? source : configuration_->applicationIdentifier();
  auto auth = this->auth();
  auto handle = [targetURL, service, tokenSource, callback](std::optional<std::string> token,
                                                            std::optional<platform::Error> error) {
        if (error) return callback(std::nullopt, error);
        if (!token) return callback(std::nullopt, sso_internal::unexpectedResponseError(std::nullopt));
        // The fields in this order; the list ends at the first one without a value.
        const std::pair<const char*, std::optional<std::string>> fields[] = {
            {"sarp", std::string("1")},
            {"auth", token},
            {"continue", targetURL ? std::optional<std::string>(targetURL->absoluteString()) : std::nullopt},
            {"source", tokenSource},
            {"service", service},
        };
        NFKOAuth2StringDictionary form;
        // With no target URL, the form holds only sarp and auth, and source and service are
        // dropped even when present; with everything but a service, four fields are sent.
        for (const auto& [name, value] : fields) {
          if (!value) break;
          form[name] = *value;
        }
        auto url = providerURL(NFKOAuth2SignInInternal::accountsHost(),
                               "/accounts/TokenAuth?" + NFKOAuth2Authentication::encodedQueryParametersForDictionary(form));
        if (!url) return callback(std::nullopt, sso_internal::unexpectedResponseError(std::nullopt));
        callback(url, std::nullopt);
  };
  sso_internal::withFreshLoginToken(auth, [auth, tokenService, tokenSource, handle](std::optional<platform::Error> error) {
    if (error) return handle(std::nullopt, error);
    // handle serves both paths, so the callback runs once, with either an error or a URL.
    NFKOAuth2SignInInternal::fetchUberAuthTokenWithAuth(auth, tokenService, tokenSource, handle);
  });
}

void SSOIdentityPrivate::authenticateWithCode(const std::string& code, const std::string& verifier,
                                              ErrorCallback callback) {
  // A new authentication is built instead of reusing auth_, so the current login stays in place
  // until the exchange finishes.
  auto auth = makeLoginAuthentication();
  // The redirect URI and verifier are sent with the token request for this code; signInWithCode
  // removes them again.
  auth->setAdditionalTokenRequestParameters(
      {{"redirect_uri", configuration_->callbackURLString() + "?login=code"}, {"code_verifier", verifier}});
  auth->setCode(code);
  // Only one code exchange's callback is held at a time; a second call replaces the first one's.
  setSignInCallback(std::move(callback));
  auto signIn = NFKOAuth2SignInInternal::make(
      auth, NFKOAuth2SignInInternal::zantorAuthorizationURL(), nullptr, nullptr,
      [self = self()](const std::shared_ptr<NFKOAuth2SignIn>& finished, const std::shared_ptr<NFKOAuth2Authentication>& result,
                      const std::optional<platform::Error>& error) { self->signInWithCode(finished, result, error); });
  {
    std::lock_guard lock(mutex_);
    // The identity holds the sign-in so that it outlives this call, and signInWithCode releases
    // it; it is stored before being started, so signInWithCode always finds it.
    codeExchange_ = signIn;
  }
  signIn->authCodeObtained();
}

void SSOIdentityPrivate::signInWithCode(const std::shared_ptr<NFKOAuth2SignIn>& /*signIn*/,
                                        const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                        const std::optional<platform::Error>& error) {
  if (auth) {
    // The code-exchange parameters are cleared so that later token requests of this authentication
    // do not send them, and the scope is set back to the login scope.
    auth->setAdditionalTokenRequestParameters({});
    auth->setScope(std::string(kSSOLoginScope));
  }
  // setAuth also runs when auth is null, which leaves the identity without an authentication while
  // its last user id stays cached.
  setAuth(auth);
  ErrorCallback callback;
  std::shared_ptr<NFKOAuth2SignIn> exchange;
  {
    std::lock_guard lock(mutex_);
    callback = std::move(signInCallback_);
    signInCallback_ = nullptr;
    // The sign-in is moved into a local so it stays alive until after the callback and is released
    // when this method returns; the callback is taken under the lock but run outside it.
    exchange = std::move(codeExchange_);
  }
  if (callback) callback(error);
}
