// The OAuth 2.0 authorisation-code flow through a web page, without a view: the sign-in builds the
// page request (with `state` and a PKCE challenge) and hands it to its delegate to show, recognises
// the end of the flow in what the page does, exchanges the code for tokens, learns the user's id and
// e-mail, and reports the result to its delegate once. While the page is shown it watches whether
// the authorisation host can be reached.
//
// From an answer only "code", "state" and "error" are taken, and only when "state" is the one this
// sign-in sent; a code in a page title counts only on the provider's own pages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKOAuth2SignInReachability.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/json_value.h"
#include "platform/base/url.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_request.h"

namespace platform {
class RunLoop;
class Timer;
}  // namespace platform

// Posted with the sign-in as object when the authorisation host stays unreachable for the timeout,
// and when it is reachable again after that.
inline constexpr const char* kNFKOAuth2NetworkLost = "kNFKOAuthNetworkLost";
inline constexpr const char* kNFKOAuth2NetworkFound = "kNFKOAuthNetworkFound";

// The account provider's hosts: the environment's VELL_ACCOUNTS_HOST and VELL_API_HOST, else
// "accounts.zantor.com" and "www.zantorapis.com". A host may carry a port ("localhost:8443").
std::string NFKOAuth2ZantorAccountsHost();
std::string NFKOAuth2ZantorAPIHost();
// A host ending in this belongs to the provider's web domain.
inline constexpr const char* kNFKOAuth2ZantorWebDomain = ".zantor.com";
// The scopes that the user's e-mail and profile need.
inline constexpr const char* kNFKOAuth2ZantorUserInfoEmailScope = "https://www.zantorapis.com/auth/userinfo.email";
inline constexpr const char* kNFKOAuth2ZantorUserInfoProfileScope = "https://www.zantorapis.com/auth/userinfo.profile";

class NFKOAuth2SignIn;

// The delegate's callbacks: show a request (close the window when there is none), and the result.
using NFKOAuth2SignInWebRequestSelector =
    std::function<void(const std::shared_ptr<NFKOAuth2SignIn>& signIn, const std::optional<platform::UrlRequest>& request)>;
using NFKOAuth2SignInFinishedSelector =
    std::function<void(const std::shared_ptr<NFKOAuth2SignIn>& signIn,
                       const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error)>;

// The class side of a sign-in class: the endpoints a subclass replaces and the class operations
// that use them. Each sign-in class has one (its static classObject()); a sign-in reaches its own
// through objectClass(), so that the operations always use the receiving class's endpoints.
class NFKOAuth2SignInClass {
 public:
  virtual ~NFKOAuth2SignInClass() = default;

  // "https://<accounts host>/o/oauth2/v2/auth", "https://<API host>/oauth2/v4/token",
  // "https://<accounts host>/o/oauth2/revoke", "https://<API host>/oauth2/v3/userinfo".
  virtual std::optional<platform::Url> zantorAuthorizationURL() const;
  virtual std::optional<platform::Url> zantorTokenURL() const;
  virtual std::optional<platform::Url> zantorRevocationURL() const;
  virtual std::optional<platform::Url> zantorUserInfoURL() const;
  // The out-of-band redirect of installed clients, "urn:ietf:wg:oauth:2.0:oob"; nothing means the
  // class needs no redirect URI.
  virtual std::optional<std::string> nativeClientRedirectURI() const;

  // A sign-in of this class (initWithAuthentication:authorizationURL:delegate:webRequestSelector:finishedSelector:).
  virtual std::shared_ptr<NFKOAuth2SignIn> makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                      std::optional<platform::Url> authorizationURL,
                                                      std::shared_ptr<void> delegate,
                                                      NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                      NFKOAuth2SignInFinishedSelector finishedSelector) const;

  // An authentication for the provider: service provider "Zantor", this class's token URL and
  // native redirect URI, the client and the scope.
  std::shared_ptr<NFKOAuth2Authentication> standardZantorAuthenticationForScope(
      std::optional<std::string> scope, std::optional<std::string> clientID,
      std::optional<std::string> clientSecret) const;
  // A ready, not started GET of this class's user-info URL, authorised by `auth`.
  std::shared_ptr<NFKSessionFetcher> userInfoFetcherWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth) const;
  // Revokes the grant's refresh token at this class's revocation URL (the token in a POST form
  // body) when the grant is the provider's, and resets the authentication at once in every case.
  void revokeTokenForZantorAuthentication(const std::shared_ptr<NFKOAuth2Authentication>& auth) const;
};

class NFKOAuth2SignIn : public std::enable_shared_from_this<NFKOAuth2SignIn> {
 public:
  // Schedules the network-loss timer: a one-shot timer of `interval` seconds on the current run
  // loop that calls `fired`. Tests replace it to fire the timer themselves.
  using TimerScheduler = std::function<std::shared_ptr<platform::Timer>(double interval, std::function<void()> fired)>;

  // ---- Class operations of this class
  static const NFKOAuth2SignInClass& classObject();
  static std::optional<platform::Url> zantorAuthorizationURL() { return classObject().zantorAuthorizationURL(); }
  static std::optional<platform::Url> zantorTokenURL() { return classObject().zantorTokenURL(); }
  static std::optional<platform::Url> zantorRevocationURL() { return classObject().zantorRevocationURL(); }
  static std::optional<platform::Url> zantorUserInfoURL() { return classObject().zantorUserInfoURL(); }
  static std::optional<std::string> nativeClientRedirectURI() { return classObject().nativeClientRedirectURI(); }
  static std::shared_ptr<NFKOAuth2Authentication> standardZantorAuthenticationForScope(
      std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret) {
    return classObject().standardZantorAuthenticationForScope(std::move(scope), std::move(clientID),
                                                              std::move(clientSecret));
  }
  static std::shared_ptr<NFKSessionFetcher> userInfoFetcherWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth) {
    return classObject().userInfoFetcherWithAuth(auth);
  }
  static void revokeTokenForZantorAuthentication(const std::shared_ptr<NFKOAuth2Authentication>& auth) {
    classObject().revokeTokenForZantorAuthentication(auth);
  }
  // A request for `url` with a form-encoded parameter string added to its query; user, password and
  // fragment are dropped. An empty string leaves the URL unchanged.
  static platform::UrlRequest mutableURLRequestWithURL(const platform::Url& url, std::string_view paramString);
  // Base64url (RFC 4648 section 5) text to data: trailing "=" ignored, characters outside the
  // alphabet count as 0, a final lone character gives no byte; nothing for text that is not ASCII.
  static std::optional<platform::Bytes> decodeWebSafeBase64(std::string_view text);

  // ---- Creation: holds the authentication, the page URL and the delegate (until the result or a
  // cancel). The user's e-mail is learned when the page lies in the provider's web domain or on the
  // class's own authorisation host.
  static std::shared_ptr<NFKOAuth2SignIn> make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                               std::optional<platform::Url> authorizationURL,
                                               std::shared_ptr<void> delegate,
                                               NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                               NFKOAuth2SignInFinishedSelector finishedSelector);
  virtual ~NFKOAuth2SignIn();
  NFKOAuth2SignIn(const NFKOAuth2SignIn&) = delete;
  NFKOAuth2SignIn& operator=(const NFKOAuth2SignIn&) = delete;

  virtual const NFKOAuth2SignInClass& objectClass() const { return classObject(); }

  // ---- Properties
  std::shared_ptr<NFKOAuth2Authentication> authentication() const { return authentication_; }
  const std::optional<platform::Url>& authorizationURL() const { return authorizationURL_; }
  NFKOAuth2StringDictionary additionalAuthorizationParameters() const;
  void setAdditionalAuthorizationParameters(NFKOAuth2StringDictionary parameters);
  // The delegate while it is held.
  std::shared_ptr<void> delegate() const;
  std::any userData() const;
  void setUserData(std::any value);
  bool shouldFetchZantorUserEmail() const;
  void setShouldFetchZantorUserEmail(bool value);
  bool shouldFetchZantorUserProfile() const;
  void setShouldFetchZantorUserProfile(bool value);
  // The user-info (or ID-token claims) object, once known.
  std::shared_ptr<platform::json::Object> userProfile() const;
  void setUserProfile(std::shared_ptr<platform::json::Object> profile);
  // Seconds (default 30); 0 or less turns the network watch off.
  double networkLossTimeoutInterval() const;
  void setNetworkLossTimeoutInterval(double seconds);
  bool hasHandledCallback() const { return hasHandledCallback_; }
  void setHasHandledCallback(bool value) { hasHandledCallback_ = value; }
  std::shared_ptr<NFKSessionFetcher> pendingFetcher() const;
  void setPendingFetcher(std::shared_ptr<NFKSessionFetcher> fetcher);
  // Nothing restores the default (a timer on the current run loop).
  void setReachabilityTimerScheduler(TimerScheduler scheduler);

  // ---- The flow
  // Adds the user-info scopes asked for and hands out the page request; true.
  virtual bool startSigningIn();
  // Stops any fetch and the authentication's authorisations, closes the window and lets go of the
  // delegate without calling it.
  virtual void cancelSigningIn();
  // Called by the page's owner for every request the page is about to load, each new page title
  // (with the URL of the page that shows it), the cookies after each page, and load failures; each
  // answers true when it recognised the end of the flow.
  virtual bool requestRedirectedToRequest(const platform::UrlRequest& request);
  virtual bool titleChanged(const std::string& title, const std::optional<platform::Url>& pageURL);
  virtual bool cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage);
  virtual bool loadFailedWithError(const platform::Error& error);
  // The user closed the window: the flow ends with -1000.
  virtual void windowWasClosed();
  // The code is in the authentication: exchange it.
  virtual void authCodeObtained();

  // ---- Steps (for subclasses)
  // The page request's query fields; nothing when the client is not set up (the page is then
  // requested unchanged).
  virtual std::optional<NFKOAuth2StringDictionary> parametersForWebRequest();
  virtual bool startWebRequest();
  void closeTheWindow();
  void addScopeForZantorUserInfo();
  void fetchZantorUserInfo();
  void updateZantorUserInfoWithData(const platform::Bytes& data);
  void finishSignInWithError(std::optional<platform::Error> error);
  void invokeFinalCallbackWithError(std::optional<platform::Error> error);
  // The end of the code exchange.
  void auth(const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::shared_ptr<NFKSessionFetcher>& fetcher,
            const std::optional<platform::Error>& error);
  // The end of the user-info fetch.
  void infoFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data, std::optional<platform::Error> error);
  void startReachabilityCheck();
  void stopReachabilityCheck();
  void reachabilityTarget(NFKOAuth2ReachabilityTarget* target, std::uint32_t flags);
  void reachabilityTimerFired();
  void destroyUnreachabilityTimer();

  // The `state` this sign-in sends with its page request.
  const std::string& state() const { return state_; }

 protected:
  NFKOAuth2SignIn(std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
                  std::shared_ptr<void> delegate, NFKOAuth2SignInWebRequestSelector webRequestSelector,
                  NFKOAuth2SignInFinishedSelector finishedSelector);
  // The part of creation that asks the object's own class; run by each make() after construction.
  void finishCreation();
  // Applies the answer of the page ("code" and "error", checked against "state") and exchanges it.
  void acceptAuthorizationAnswer(const NFKOAuth2StringDictionary& answer);
  // Whether `url` is one of the provider's own pages: https on the host (and port) of the page URL.
  bool isProviderPage(const std::optional<platform::Url>& url) const;
  NFKOAuth2SignInWebRequestSelector webRequestSelector() const;

 private:
  void releaseDelegate();
  void forgetCodeVerifier();

  const std::shared_ptr<NFKOAuth2Authentication> authentication_;
  const std::optional<platform::Url> authorizationURL_;
  mutable std::mutex mutex_;
  NFKOAuth2StringDictionary additionalAuthorizationParameters_;
  std::shared_ptr<void> delegate_;
  NFKOAuth2SignInWebRequestSelector webRequestSelector_;
  NFKOAuth2SignInFinishedSelector finishedSelector_;
  std::any userData_;
  bool shouldFetchZantorUserEmail_ = false;
  bool shouldFetchZantorUserProfile_ = false;
  std::shared_ptr<platform::json::Object> userProfile_;
  double networkLossTimeoutInterval_ = 30;
  std::atomic<bool> hasHandledCallback_{false};
  std::shared_ptr<NFKSessionFetcher> pendingFetcher_;

  // `state` and the PKCE verifier of this flow, and whether the page request carried them.
  std::string state_;
  std::string codeVerifier_;
  bool stateSent_ = false;

  // Network watch.
  std::shared_ptr<NFKOAuth2ReachabilityTarget> reachabilityTarget_;
  std::shared_ptr<platform::RunLoop> reachabilityRunLoop_;
  std::shared_ptr<platform::Timer> networkLossTimer_;
  bool hasNotifiedNetworkLoss_ = false;
  TimerScheduler timerScheduler_;
};
