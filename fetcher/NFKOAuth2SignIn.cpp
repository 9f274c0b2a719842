// The web sign-in: endpoints, creation, the page request, recognising the end of the flow, the code
// exchange and the result.
#include "fetcher/NFKOAuth2SignIn.h"

#include <array>

#include "platform/base/notification_center.h"
#include "platform/base/optional_text.h"
#include "platform/base/process_info.h"
#include "platform/base/random.h"
#include "platform/base/settings.h"
#include "platform/net/http_headers.h"
#include "platform/security/base64.h"
#include "platform/security/digest.h"

using platform::Error;
using platform::Url;

namespace {

constexpr const char* kDefaultAccountsHost = "accounts.zantor.com";
constexpr const char* kDefaultAPIHost = "www.zantorapis.com";
constexpr const char* kNativeClientRedirectURI = "urn:ietf:wg:oauth:2.0:oob";
// The grant whose token requests carry the PKCE verifier.
constexpr const char* kAuthorizationCodeGrant = "authorization_code";
constexpr const char* kCodeVerifierKey = "code_verifier";

std::optional<Url> providerURL(const std::string& host, const char* path) {
  return Url::parse("https://" + host + path);
}

// Random bytes in base64url: unguessable values for `state` and the PKCE verifier.
std::string randomToken(std::size_t byteCount) {
  std::array<std::uint8_t, 64> bytes{};
  // Only the first byteCount bytes are filled and encoded; the constructor asks for 16 for `state`
  // and 32 for the verifier.
  platform::secureRandomBytes(bytes.data(), byteCount);
  return platform::base64URLEncode(std::span<const std::uint8_t>(bytes.data(), byteCount));
}

// "host" or "host:port" of a URL, as hosts are configured.
std::string hostAndPort(const Url& url) {
  std::string host = platform::asciiLowercase(url.host().value_or(""));
  if (auto port = url.port()) host += ":" + std::to_string(*port);
  return host;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size check comes first so substr never starts past the end of a short text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// A configured value replaces the built-in host and may carry a port.
std::string NFKOAuth2ZantorAccountsHost() { return platform::hostSetting("VELL_ACCOUNTS_HOST", kDefaultAccountsHost); }
std::string NFKOAuth2ZantorAPIHost() { return platform::hostSetting("VELL_API_HOST", kDefaultAPIHost); }

// ---- The class side

std::optional<Url> NFKOAuth2SignInClass::zantorAuthorizationURL() const {
  return providerURL(NFKOAuth2ZantorAccountsHost(), "/o/oauth2/v2/auth");
}
std::optional<Url> NFKOAuth2SignInClass::zantorTokenURL() const {
  return providerURL(NFKOAuth2ZantorAPIHost(), "/oauth2/v4/token");
}
std::optional<Url> NFKOAuth2SignInClass::zantorRevocationURL() const {
  return providerURL(NFKOAuth2ZantorAccountsHost(), "/o/oauth2/revoke");
}
std::optional<Url> NFKOAuth2SignInClass::zantorUserInfoURL() const {
  return providerURL(NFKOAuth2ZantorAPIHost(), "/oauth2/v3/userinfo");
}
std::optional<std::string> NFKOAuth2SignInClass::nativeClientRedirectURI() const { return kNativeClientRedirectURI; }

std::shared_ptr<NFKOAuth2SignIn> NFKOAuth2SignInClass::makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                                  std::optional<Url> authorizationURL,
                                                                  std::shared_ptr<void> delegate,
                                                                  NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                                  NFKOAuth2SignInFinishedSelector finishedSelector) const {
  return NFKOAuth2SignIn::make(std::move(auth), std::move(authorizationURL), std::move(delegate),
                               std::move(webRequestSelector), std::move(finishedSelector));
}

std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2SignInClass::standardZantorAuthenticationForScope(
    std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret) const {
  auto auth = NFKOAuth2Authentication::authenticationWithServiceProvider(
      kNFKOAuth2ServiceProviderZantor, zantorTokenURL(), nativeClientRedirectURI(), std::move(clientID),
      std::move(clientSecret));
  auth->setScope(std::move(scope));
  return auth;
}

const NFKOAuth2SignInClass& NFKOAuth2SignIn::classObject() {
  // A function-local static is set up once, even with concurrent first calls.
  static const auto* object = new NFKOAuth2SignInClass;  // never destroyed, as the other class objects
  return *object;
}

// ---- Creation

NFKOAuth2SignIn::NFKOAuth2SignIn(std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<Url> authorizationURL,
                                 std::shared_ptr<void> delegate, NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                 NFKOAuth2SignInFinishedSelector finishedSelector)
    : authentication_(std::move(auth)),
      authorizationURL_(std::move(authorizationURL)),
      delegate_(std::move(delegate)),
      webRequestSelector_(std::move(webRequestSelector)),
      finishedSelector_(std::move(finishedSelector)),
      state_(randomToken(16)),
      codeVerifier_(randomToken(32)) {
  // Every method dereferences authentication_ without checking, so a null one is refused here.
  PLATFORM_ASSERT(authentication_ != nullptr, "The sign-in needs an authentication.");
}

NFKOAuth2SignIn::~NFKOAuth2SignIn() {
  // The network watch stops first, so no timer or reachability callback can reach the sign-in once
  // it is gone.
  stopReachabilityCheck();
  // A sign-in dropped before it ended must not leave its verifier for a code obtained elsewhere.
  forgetCodeVerifier();
}

std::shared_ptr<NFKOAuth2SignIn> NFKOAuth2SignIn::make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                       std::optional<Url> authorizationURL,
                                                       std::shared_ptr<void> delegate,
                                                       NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                       NFKOAuth2SignInFinishedSelector finishedSelector) {
  // Plain new is used because the constructor is protected, which make_shared cannot reach.
  std::shared_ptr<NFKOAuth2SignIn> signIn(new NFKOAuth2SignIn(std::move(auth), std::move(authorizationURL),
                                                              std::move(delegate), std::move(webRequestSelector),
                                                              std::move(finishedSelector)));
  // This runs after construction because objectClass() is virtual, and a subclass's override is
  // not in effect inside the base constructor.
  signIn->finishCreation();
  return signIn;
}

void NFKOAuth2SignIn::finishCreation() {
  // Without a page URL or host, the e-mail flag keeps its default, false.
  if (!authorizationURL_ || !authorizationURL_->host()) return;
  std::string host = platform::asciiLowercase(*authorizationURL_->host());
  auto ownPage = objectClass().zantorAuthorizationURL();
  // A match is a host ending in the provider's web-domain suffix, or the same host and port as the
  // class's own authorisation URL; the second case covers a configured local host such as
  // "localhost:8443".
  bool isProvider = endsWith(host, kNFKOAuth2ZantorWebDomain) ||
                    (ownPage && hostAndPort(*ownPage) == hostAndPort(*authorizationURL_));
  setShouldFetchZantorUserEmail(isProvider);
}

// ---- Properties

NFKOAuth2StringDictionary NFKOAuth2SignIn::additionalAuthorizationParameters() const {
  // Each getter returns a copy made under the lock, so callers never hold a reference into state
  // that another thread may replace.
  std::lock_guard lock(mutex_);
  return additionalAuthorizationParameters_;
}
void NFKOAuth2SignIn::setAdditionalAuthorizationParameters(NFKOAuth2StringDictionary parameters) {
  std::lock_guard lock(mutex_);
  additionalAuthorizationParameters_ = std::move(parameters);
}
std::shared_ptr<void> NFKOAuth2SignIn::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}
std::any NFKOAuth2SignIn::userData() const {
  std::lock_guard lock(mutex_);
  return userData_;
}
void NFKOAuth2SignIn::setUserData(std::any value) {
  std::lock_guard lock(mutex_);
  userData_ = std::move(value);
}
bool NFKOAuth2SignIn::shouldFetchZantorUserEmail() const {
  std::lock_guard lock(mutex_);
  return shouldFetchZantorUserEmail_;
}
void NFKOAuth2SignIn::setShouldFetchZantorUserEmail(bool value) {
  std::lock_guard lock(mutex_);
  shouldFetchZantorUserEmail_ = value;
}
bool NFKOAuth2SignIn::shouldFetchZantorUserProfile() const {
  std::lock_guard lock(mutex_);
  return shouldFetchZantorUserProfile_;
}
void NFKOAuth2SignIn::setShouldFetchZantorUserProfile(bool value) {
  std::lock_guard lock(mutex_);
  shouldFetchZantorUserProfile_ = value;
}
std::shared_ptr<platform::json::Object> NFKOAuth2SignIn::userProfile() const {
  std::lock_guard lock(mutex_);
  return userProfile_;
}
void NFKOAuth2SignIn::setUserProfile(std::shared_ptr<platform::json::Object> profile) {
  std::lock_guard lock(mutex_);
  userProfile_ = std::move(profile);
}
double NFKOAuth2SignIn::networkLossTimeoutInterval() const {
  std::lock_guard lock(mutex_);
  return networkLossTimeoutInterval_;
}
void NFKOAuth2SignIn::setNetworkLossTimeoutInterval(double seconds) {
  std::lock_guard lock(mutex_);
  networkLossTimeoutInterval_ = seconds;
}
std::shared_ptr<NFKSessionFetcher> NFKOAuth2SignIn::pendingFetcher() const {
  std::lock_guard lock(mutex_);
  return pendingFetcher_;
}
void NFKOAuth2SignIn::setPendingFetcher(std::shared_ptr<NFKSessionFetcher> fetcher) {
  std::lock_guard lock(mutex_);
  pendingFetcher_ = std::move(fetcher);
}
void NFKOAuth2SignIn::setReachabilityTimerScheduler(TimerScheduler scheduler) {
  std::lock_guard lock(mutex_);
  timerScheduler_ = std::move(scheduler);
}
NFKOAuth2SignInWebRequestSelector NFKOAuth2SignIn::webRequestSelector() const {
  std::lock_guard lock(mutex_);
  return webRequestSelector_;
}

// ---- Starting

void NFKOAuth2SignIn::addScopeForZantorUserInfo() {
  // The check is a substring match, so a scope already present, even inside a longer one, is not
  // added twice. Otherwise it is appended after a blank: "a" with "b" gives "a b", and an empty
  // scope gives "b".
  auto addScope = [this](const char* wanted) {
    std::string scope = authentication_->scope().value_or("");
    if (scope.find(wanted) == std::string::npos) {
      authentication_->setScope(NFKOAuth2Authentication::scopeWithStrings({scope, wanted}));
    }
  };
  if (shouldFetchZantorUserEmail()) addScope(kNFKOAuth2ZantorUserInfoEmailScope);
  if (shouldFetchZantorUserProfile()) addScope(kNFKOAuth2ZantorUserInfoProfileScope);
}

bool NFKOAuth2SignIn::startSigningIn() {
  // The scopes are added before the request is built, so the page asks for them.
  addScopeForZantorUserInfo();
  return startWebRequest();
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2SignIn::parametersForWebRequest() {
  auto clientID = authentication_->clientID();
  auto redirectURI = authentication_->redirectURI();
  // Without a client ID, startWebRequest requests the page URL unchanged.
  if (!platform::hasText(clientID)) return std::nullopt;
  // A class whose native redirect URI is nothing needs no redirect URI.
  if (!platform::hasText(redirectURI) && redirectURI != objectClass().nativeClientRedirectURI()) return std::nullopt;
  NFKOAuth2StringDictionary parameters;
  parameters["response_type"] = "code";
  parameters["client_id"] = *clientID;
  if (auto scope = authentication_->scope(); platform::hasText(scope)) parameters["scope"] = *scope;
  if (redirectURI) parameters["redirect_uri"] = *redirectURI;
  // Extras may replace response_type, client_id, scope or redirect_uri, but not the three fields
  // set below.
  for (const auto& [key, value] : additionalAuthorizationParameters()) parameters[key] = value;
  // The answer must carry this `state` back, and only this sign-in can exchange the code (RFC 7636);
  // set last, so that no additional parameter replaces them.
  parameters["state"] = state_;
  // The challenge is the base64url SHA-256 of the verifier text; the verifier itself is first sent
  // in the token request.
  parameters["code_challenge"] = platform::base64URLEncode(platform::sha256(codeVerifier_));
  parameters["code_challenge_method"] = "S256";
  return parameters;
}

bool NFKOAuth2SignIn::startWebRequest() {
  auto self = shared_from_this();
  std::optional<platform::UrlRequest> request;
  auto parameters = parametersForWebRequest();
  // Without parameters or without a page URL, the page is requested as it stands and no verifier
  // is stored.
  if (parameters && authorizationURL_) {
    request = mutableURLRequestWithURL(*authorizationURL_,
                                       NFKOAuth2Authentication::encodedQueryParametersForDictionary(*parameters));
    // acceptAuthorizationAnswer checks the returned `state` only when one was sent. With this
    // class's parameters that is always so; an overriding parametersForWebRequest may leave it
    // out.
    stateSent_ = parameters->count("state") != 0 && (*parameters)["state"] == state_;
    if (parameters->count("code_challenge")) {
      auto perGrant = authentication_->additionalGrantTypeRequestParameters();
      // The verifier goes under the code grant only, so beginTokenFetchWithDelegate sends it just
      // with the code exchange; forgetCodeVerifier takes it out again.
      perGrant[kAuthorizationCodeGrant][kCodeVerifierKey] = codeVerifier_;
      authentication_->setAdditionalGrantTypeRequestParameters(std::move(perGrant));
    }
  } else {
    request = authorizationURL_ ? platform::UrlRequest(*authorizationURL_) : platform::UrlRequest();
  }
  // After releaseDelegate the selector is empty and nothing is shown.
  if (auto show = webRequestSelector()) show(self, request);
  startReachabilityCheck();
  // The result is always true, whether or not a request was built or shown.
  return true;
}

// ---- Recognising the end of the flow

bool NFKOAuth2SignIn::requestRedirectedToRequest(const platform::UrlRequest& request) {
  auto redirectURI = authentication_->redirectURI();
  // The native out-of-band redirect never appears as a loaded request, so only a real redirect URI
  // is matched.
  if (!platform::hasText(redirectURI) || redirectURI == objectClass().nativeClientRedirectURI()) return false;
  auto redirectURL = Url::parse(*redirectURI);
  const auto& url = request.url();
  if (!redirectURL || !url) return false;
  bool matches;
  if (url->host() && !url->path().empty()) {
    auto host = url->host();
    auto redirectHost = redirectURL->host();
    matches = redirectHost && platform::equalsIgnoringCase(*host, *redirectHost) && url->path() == redirectURL->path();
  } else {
    matches = *url == *redirectURL;
  }
  if (!matches) return false;
  // A later matching request is still claimed, so the page does not load it, but its answer is not
  // applied again.
  if (hasHandledCallback()) return true;
  auto answer = NFKOAuth2Authentication::dictionaryWithResponseString(url->query().value_or(""));
  // An undecodable query counts as an empty answer, which fails the state check or ends as an
  // authorisation failure for want of a code.
  acceptAuthorizationAnswer(answer.value_or(NFKOAuth2StringDictionary{}));
  return true;
}

bool NFKOAuth2SignIn::titleChanged(const std::string& title, const std::optional<Url>& pageURL) {
  // Only the text after the last blank is parsed, so "Success code=abc&state=xyz" gives {code:
  // abc, state: xyz}. A title without a blank is ignored.
  std::size_t blank = title.rfind(' ');
  if (blank == std::string::npos) return false;
  auto answer = NFKOAuth2Authentication::dictionaryWithResponseString(std::string_view(title).substr(blank + 1));
  if (!answer) return false;
  auto has = [&](const char* key) {
    auto it = answer->find(key);
    return it != answer->end() && !it->second.empty();
  };
  // Titles without a non-empty code or error are ordinary page titles.
  if (!has("code") && !has("error")) return false;
  // Any page can set its title; only the provider's own pages speak for the provider.
  if (!isProviderPage(pageURL)) return false;
  if (hasHandledCallback()) return true;
  acceptAuthorizationAnswer(*answer);
  return true;
}

bool NFKOAuth2SignIn::cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>&) { return false; }

bool NFKOAuth2SignIn::isProviderPage(const std::optional<Url>& url) const {
  // The scheme must be https and the host and port must equal the authorisation page's; a URL
  // without a host never matches.
  if (!url || !authorizationURL_) return false;
  auto scheme = url->scheme();
  return scheme && platform::equalsIgnoringCase(*scheme, "https") && url->host() &&
         hostAndPort(*url) == hostAndPort(*authorizationURL_);
}

void NFKOAuth2SignIn::acceptAuthorizationAnswer(const NFKOAuth2StringDictionary& answer) {
  auto valueOf = [&](const char* key) -> std::optional<std::string> {
    auto it = answer.find(key);
    return it == answer.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // A missing `state` in the answer also fails, because nothing differs from the sent value.
  if (stateSent_ && valueOf("state") != state_) {
    // Not the answer to this sign-in's request: nothing of it is used.
    setHasHandledCallback(true);
    if (webRequestSelector()) closeTheWindow();
    finishSignInWithError(Error::withDescription(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorAuthorizationFailed,
                                                 "The sign-in answer does not belong to this sign-in."));
    return;
  }
  // Only the answer's own code counts, never one held from before.
  authentication_->setCode(std::nullopt);
  NFKOAuth2StringDictionary accepted;
  // Only "code" and "error" are copied, so an answer can set no token or other key on the
  // authentication.
  for (const char* key : {"code", "error"}) {
    if (auto value = valueOf(key)) accepted[key] = *value;
  }
  authentication_->setKeysForResponseDictionary(accepted);
  // authCodeObtained decides between exchange and failure by whether a code is now held.
  authCodeObtained();
}

bool NFKOAuth2SignIn::loadFailedWithError(const Error& error) {
  std::optional<Url> failing;
  // The failing URL is looked up first under the standard userInfo key, then in the error's
  // failing-URL string.
  if (const auto* url = platform::infoValue<Url>(error.userInfo(), "NSErrorFailingURLKey")) {
    failing = *url;
  } else if (auto text = error.failingURLString()) {
    failing = Url::parse(*text);
  }
  if (!failing || !authorizationURL_) return false;
  auto host = failing->host();
  auto pageHost = authorizationURL_->host();
  // Only a failure of the authorisation page itself (same host, ignoring case, and the same path)
  // ends the flow; failures of other pages are left to the page's owner.
  bool samePage = host && pageHost && platform::equalsIgnoringCase(*host, *pageHost) &&
                  failing->path() == authorizationURL_->path();
  if (!samePage) return false;
  closeTheWindow();
  finishSignInWithError(error);
  return true;
}

void NFKOAuth2SignIn::windowWasClosed() {
  stopReachabilityCheck();
  // The window is already closed, so only the watch stops; the delegate hears the window-closed
  // error.
  finishSignInWithError(Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorWindowClosed));
}

void NFKOAuth2SignIn::closeTheWindow() {
  stopReachabilityCheck();
  // Calling the selector with no request means "close"; once the delegate is released, nothing is
  // called.
  if (auto show = webRequestSelector()) show(shared_from_this(), std::nullopt);
}

void NFKOAuth2SignIn::cancelSigningIn() {
  // This keeps the sign-in alive through the steps below, even if releasing the delegate drops its
  // last other owner.
  auto self = shared_from_this();
  if (auto fetcher = pendingFetcher()) fetcher->stopFetching();
  setPendingFetcher(nullptr);
  authentication_->stopAuthorization();
  forgetCodeVerifier();
  closeTheWindow();
  // The finished selector is dropped uncalled, so a cancel reports no result.
  releaseDelegate();
}

// ---- The exchange

void NFKOAuth2SignIn::authCodeObtained() {
  auto self = shared_from_this();
  // This is set before the exchange, so further redirects or titles carrying the answer are
  // claimed but not applied again.
  setHasHandledCallback(true);
  if (webRequestSelector()) {
    closeTheWindow();
  } else {
    addScopeForZantorUserInfo();  // the code came from outside a window
  }
  if (platform::hasText(authentication_->code())) {
    // The completion holds the sign-in strongly, so it lives until the exchange ends.
    auto fetcher = authentication_->beginTokenFetchWithDelegate(
        [self](const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::shared_ptr<NFKSessionFetcher>& finished,
               const std::optional<Error>& error) { self->auth(auth, finished, error); });
    setPendingFetcher(fetcher);
    // Posted as soon as the exchange starts, before any token is known.
    platform::NotificationCenter::defaultCenter().post(kNFKOAuth2UserSignedIn, self);
    // A null fetcher means no grant could be sent; the flow ends at once with -1 in the fetcher
    // status domain.
    if (!fetcher) finishSignInWithError(Error(kNFKSessionFetcherStatusDomain, -1));
  } else {
    platform::InfoDictionary userInfo;
    // The provider's error text, when present, goes with the failure.
    if (auto error = authentication_->errorString(); platform::hasText(error)) userInfo[kNFKOAuth2ErrorMessageKey] = *error;
    finishSignInWithError(Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorAuthorizationFailed, std::move(userInfo)));
  }
}

void NFKOAuth2SignIn::auth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                           const std::shared_ptr<NFKSessionFetcher>&, const std::optional<Error>& error) {
  setPendingFetcher(nullptr);
  // The verifier has served its one exchange, whatever the outcome.
  forgetCodeVerifier();
  bool wantsUser = shouldFetchZantorUserEmail() || shouldFetchZantorUserProfile();
  // User info is fetched only after a successful exchange for the provider's authentication.
  // Otherwise the result is reported at once, with the exchange's error or none.
  if (!error && wantsUser && auth && auth->serviceProvider() == kNFKOAuth2ServiceProviderZantor) {
    fetchZantorUserInfo();
  } else {
    finishSignInWithError(error);
  }
}

void NFKOAuth2SignIn::forgetCodeVerifier() {
  auto perGrant = authentication_->additionalGrantTypeRequestParameters();
  auto it = perGrant.find(kAuthorizationCodeGrant);
  // Only this sign-in's own verifier: another sign-in of the same authentication may have set its own.
  if (it == perGrant.end()) return;
  auto verifier = it->second.find(kCodeVerifierKey);
  // Nothing changes when the stored verifier belongs to another sign-in.
  if (verifier == it->second.end() || verifier->second != codeVerifier_) return;
  it->second.erase(verifier);
  // An emptied grant entry is removed, so no empty dictionary is left behind.
  if (it->second.empty()) perGrant.erase(it);
  // The dictionary was taken as a local copy, so changes take effect only when written back.
  authentication_->setAdditionalGrantTypeRequestParameters(std::move(perGrant));
}

// ---- The result

void NFKOAuth2SignIn::finishSignInWithError(std::optional<Error> error) { invokeFinalCallbackWithError(std::move(error)); }

void NFKOAuth2SignIn::invokeFinalCallbackWithError(std::optional<Error> error) {
  auto self = shared_from_this();
  NFKOAuth2SignInFinishedSelector finished;
  std::shared_ptr<void> delegate;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock because releaseDelegate clears these members just below.
    finished = finishedSelector_;
    delegate = delegate_;  // alive through the call
  }
  forgetCodeVerifier();
  // Released before the call, so that the delegate hears the result at most once.
  releaseDelegate();
  // A later call finds the selector cleared and calls nothing, so the result is reported at most
  // once.
  if (finished) finished(self, authentication_, error);
}

void NFKOAuth2SignIn::releaseDelegate() {
  std::shared_ptr<void> delegate;
  NFKOAuth2SignInWebRequestSelector web;
  NFKOAuth2SignInFinishedSelector finished;
  {
    std::lock_guard lock(mutex_);
    // The members are moved out under the lock and destroyed after it is released; a destructor
    // that calls back into the sign-in cannot then deadlock on mutex_.
    delegate = std::move(delegate_);
    web = std::move(webRequestSelector_);
    finished = std::move(finishedSelector_);
    delegate_.reset();
    // The explicit clears guarantee empty members, since a moved-from std::function is left in an
    // unspecified state.
    webRequestSelector_ = nullptr;
    finishedSelector_ = nullptr;
  }
  // Destroyed here, outside the lock.
}
