// The provider's own sign-in: hosts, endpoints, the programmatic page and its code cookie.
#include "fetcher/NFKOAuth2SignInInternal.h"

#include <mutex>

#include "platform/base/bundle.h"
#include "platform/base/optional_text.h"

using platform::Url;

namespace {

// One optional override per endpoint host, shared by the whole class; an unset field means the
// built-in default. The mutex guards all three fields.
struct Hosts {
  std::mutex mutex;
  std::optional<std::string> accounts;
  std::optional<std::string> authorization;
  std::optional<std::string> userInfo;
};

Hosts& hosts() {
  // Never destroyed: token fetches read them on any thread, also while the program exits.
  static auto* value = new Hosts;
  return *value;
}

// The pointer to member picks which of the three fields to read. The override is copied under the
// lock, and the fallback runs only after the lock is released, so the mutex is never held while it
// runs.
std::string hostOrDefault(std::optional<std::string> Hosts::*member, std::string (*fallback)()) {
  {
    std::lock_guard lock(hosts().mutex);
    if (const auto& host = hosts().*member) return *host;
  }
  return fallback();
}

// Passing nullopt clears the override, so the next read returns the default again.
void setHost(std::optional<std::string> Hosts::*member, std::optional<std::string> host) {
  std::lock_guard lock(hosts().mutex);
  hosts().*member = std::move(host);
}

}  // namespace

// ---- Hosts and endpoints

std::string NFKOAuth2SignInInternal::accountsHost() {
  // The accounts host and the authorization host both fall back to the same accounts default; only
  // the user-info host uses the API host.
  return hostOrDefault(&Hosts::accounts, NFKOAuth2ZantorAccountsHost);
}
void NFKOAuth2SignInInternal::setAccountsHost(std::optional<std::string> host) { setHost(&Hosts::accounts, std::move(host)); }
std::string NFKOAuth2SignInInternal::authorizationHost() {
  return hostOrDefault(&Hosts::authorization, NFKOAuth2ZantorAccountsHost);
}
void NFKOAuth2SignInInternal::setAuthorizationHost(std::optional<std::string> host) {
  setHost(&Hosts::authorization, std::move(host));
}
std::string NFKOAuth2SignInInternal::userInfoHost() { return hostOrDefault(&Hosts::userInfo, NFKOAuth2ZantorAPIHost); }
void NFKOAuth2SignInInternal::setUserInfoHost(std::optional<std::string> host) { setHost(&Hosts::userInfo, std::move(host)); }

// Each call rebuilds the URL from the host as it is now, so a host changed later affects every
// later call. A host that makes the text unparsable gives nullopt.
std::optional<Url> NFKOAuth2SignInInternalClass::zantorAuthorizationURL() const {
  return Url::parse("https://" + NFKOAuth2SignInInternal::authorizationHost() + "/o/oauth2/programmatic_auth");
}
std::optional<Url> NFKOAuth2SignInInternalClass::zantorTokenURL() const {
  return Url::parse("https://" + NFKOAuth2SignInInternal::authorizationHost() + "/o/oauth2/token");
}
std::optional<Url> NFKOAuth2SignInInternalClass::zantorRevocationURL() const {
  return Url::parse("https://" + NFKOAuth2SignInInternal::authorizationHost() + "/o/oauth2/revoke");
}
std::optional<Url> NFKOAuth2SignInInternalClass::zantorUserInfoURL() const {
  return Url::parse("https://" + NFKOAuth2SignInInternal::userInfoHost() + "/oauth2/v3/userinfo");
}
std::optional<std::string> NFKOAuth2SignInInternalClass::nativeClientRedirectURI() const { return std::nullopt; }

std::shared_ptr<NFKOAuth2SignIn> NFKOAuth2SignInInternalClass::makeSignIn(
    std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<Url> authorizationURL, std::shared_ptr<void> delegate,
    NFKOAuth2SignInWebRequestSelector webRequestSelector, NFKOAuth2SignInFinishedSelector finishedSelector) const {
  return NFKOAuth2SignInInternal::make(std::move(auth), std::move(authorizationURL), std::move(delegate),
                                       std::move(webRequestSelector), std::move(finishedSelector));
}

const NFKOAuth2SignInInternalClass& NFKOAuth2SignInInternal::classObject() {
  static const auto* object = new NFKOAuth2SignInInternalClass;  // never destroyed, as the other class objects
  return *object;
}

std::string NFKOAuth2SignInInternal::defaultSourceString() {
  auto bundle = platform::Bundle::mainBundle();
  auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
  // The default is used when there is no main bundle, no identifier, or an identifier that
  // platform::hasText rejects.
  return platform::hasText(identifier) ? *identifier : "nfk-oauth2i";
}

// ---- Creation and properties

std::shared_ptr<NFKOAuth2SignInInternal> NFKOAuth2SignInInternal::make(
    std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<Url> authorizationURL, std::shared_ptr<void> delegate,
    NFKOAuth2SignInWebRequestSelector webRequestSelector, NFKOAuth2SignInFinishedSelector finishedSelector) {
  // The constructor is protected, so std::make_shared cannot reach it and the object is created
  // with new.
  std::shared_ptr<NFKOAuth2SignInInternal> signIn(
      new NFKOAuth2SignInInternal(std::move(auth), std::move(authorizationURL), std::move(delegate),
                                  std::move(webRequestSelector), std::move(finishedSelector)));
  // finishCreation runs only after the shared_ptr owns the object.
  signIn->finishCreation();
  return signIn;
}

std::optional<std::string> NFKOAuth2SignInInternal::authorizationEmail() const {
  // All three properties are guarded by internalMutex_; the getters return copies taken under the
  // lock.
  std::lock_guard lock(internalMutex_);
  return authorizationEmail_;
}
void NFKOAuth2SignInInternal::setAuthorizationEmail(std::optional<std::string> email) {
  std::lock_guard lock(internalMutex_);
  authorizationEmail_ = std::move(email);
}
std::optional<std::string> NFKOAuth2SignInInternal::authorizationTemplate() const {
  std::lock_guard lock(internalMutex_);
  return authorizationTemplate_;
}
void NFKOAuth2SignInInternal::setAuthorizationTemplate(std::optional<std::string> templateName) {
  std::lock_guard lock(internalMutex_);
  authorizationTemplate_ = std::move(templateName);
}
bool NFKOAuth2SignInInternal::shouldUseLoginScope() const {
  std::lock_guard lock(internalMutex_);
  return shouldUseLoginScope_;
}
void NFKOAuth2SignInInternal::setShouldUseLoginScope(bool value) {
  std::lock_guard lock(internalMutex_);
  shouldUseLoginScope_ = value;
}

// ---- The programmatic page

bool NFKOAuth2SignInInternal::startSigningIn() {
  auto auth = authentication();
  std::string scope = auth->scope().value_or("");
  // The login scope is added only when it is not already found as a substring of the scope. For
  // example, "email" becomes scopeWithStrings({"email", login scope}). The scope is changed before
  // the base startSigningIn runs.
  if (shouldUseLoginScope() && scope.find(kNFKOAuth2ZantorLoginScope) == std::string::npos) {
    auth->setScope(NFKOAuth2Authentication::scopeWithStrings({scope, kNFKOAuth2ZantorLoginScope}));
  }
  return NFKOAuth2SignIn::startSigningIn();
}

std::optional<NFKOAuth2StringDictionary> NFKOAuth2SignInInternal::parametersForWebRequest() {
  auto parameters = NFKOAuth2SignIn::parametersForWebRequest();
  // A missing base dictionary is passed on as it is.
  if (!parameters) return parameters;
  parameters->erase("response_type");
  parameters->erase("redirect_uri");
  // An email or template that is set is added even when it is an empty string, because only
  // whether the optional has a value is checked.
  if (auto email = authorizationEmail()) (*parameters)["email"] = *email;
  if (auto templateName = authorizationTemplate()) (*parameters)["tmpl"] = *templateName;
  return parameters;
}

bool NFKOAuth2SignInInternal::titleChanged(const std::string&, const std::optional<Url>&) { return false; }

bool NFKOAuth2SignInInternal::cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage) {
  // The cookies looked at are the ones the storage holds for the authorization URL.
  return takeAuthorizationCodeCookie(cookieStorage, authorizationURL());
}

bool NFKOAuth2SignInInternal::takeAuthorizationCodeCookie(
    const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage, const std::optional<Url>& page) {
  // Without a cookie storage or a page URL there is nothing to look up, so the result is false.
  if (!cookieStorage || !page) return false;
  for (const auto& cookie : cookieStorage->cookiesForURL(*page)) {
    // Cookies with other names are skipped. The first "oauth_code" cookie decides the outcome: if
    // it lacks either flag, the search ends with false.
    if (cookie.name() != "oauth_code") continue;
    // Only the provider's own cookie, out of reach of page scripts and sent only over https.
    if (!cookie.isSecure() || !cookie.isHTTPOnly()) return false;
    // This strong reference keeps the object alive until the return, even if the calls below
    // release its other owners.
    auto self = shared_from_this();
    // Used once: deleted before the exchange starts.
    cookieStorage->deleteCookie(cookie);
    // The code is handed to the authentication as a response dictionary with the single key
    // "code"; authCodeObtained then continues the sign-in.
    authentication()->setKeysForResponseDictionary(NFKOAuth2StringDictionary{{"code", cookie.value()}});
    authCodeObtained();
    return true;
  }
  // With no "oauth_code" cookie yet, the result is false and nothing changes, so a later cookie
  // change can try again.
  return false;
}
