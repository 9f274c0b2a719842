// The library's web sign-in: the provider's own sign-in (programmatic page, code in a cookie) that
// starts loading only once both the screen is ready (beginSignIn) and the OAuth2 screen is about to
// show (startSigningIn), in either order. Its page request carries only the additional
// authorisation parameters set on it (the advice's page URL already holds the rest), reloads
// without local cache data, and says which device and which kind of browser view asks.
//
// Main thread only, as the sign-in screens are.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "fetcher/NFKOAuth2SignInInternal.h"

// Marks the library's sign-in page requests (for a host's URL handling). This platform's requests
// carry no loading properties, so the marker is the "X-Browser-View" header the requests carry.
inline constexpr const char* kSSOAuthWebSignInRequestKey = "kSSOAuthWebSignInRequestKey";

class SSONFKOAuth2SignInClass : public NFKOAuth2SignInInternalClass {
 public:
  std::shared_ptr<NFKOAuth2SignIn> makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                              std::optional<platform::Url> authorizationURL,
                                              std::shared_ptr<void> delegate,
                                              NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                              NFKOAuth2SignInFinishedSelector finishedSelector) const override;
};

class SSONFKOAuth2SignIn : public NFKOAuth2SignInInternal, public SSOGatedSignIn {
 public:
  static const SSONFKOAuth2SignInClass& classObject();
  static std::shared_ptr<SSONFKOAuth2SignIn> make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                  std::optional<platform::Url> authorizationURL,
                                                  std::shared_ptr<void> delegate,
                                                  NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                  NFKOAuth2SignInFinishedSelector finishedSelector);
  const NFKOAuth2SignInClass& objectClass() const override { return classObject(); }

  // The request of the inherited form, reloading without local cache data, with the headers
  // "X-IOS-Device-ID" (the device identifier) and "X-Browser-View" ("embedded").
  static platform::UrlRequest mutableURLRequestWithURL(const platform::Url& url, std::string_view paramString);

  // The page to load instead of the class's authorisation page (the advice's sign-in page); set it
  // before the sign-in starts. The code cookie is looked for on that page's host.
  void setAuthorizationURL(std::optional<platform::Url> url) { pageURL_ = std::move(url); }
  // The page this sign-in loads.
  std::optional<platform::Url> pageURL() const { return pageURL_ ? pageURL_ : authorizationURL(); }

  // The start gate (closed at first).
  bool shouldBeginSignIn() const { return shouldBeginSignIn_; }
  // Gate closed: opens it. Gate open: startSigningIn.
  void beginSignIn() override;
  // Gate open: the inherited start. Gate closed: opens it and answers true without starting.
  bool startSigningIn() override;
  // Only the additional authorisation parameters.
  std::optional<NFKOAuth2StringDictionary> parametersForWebRequest() override;
  // Hands out the request of pageURL() built by this class's mutableURLRequestWithURL.
  bool startWebRequest() override;
  // The code cookie of pageURL()'s host.
  bool cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage) override;

 protected:
  using NFKOAuth2SignInInternal::NFKOAuth2SignInInternal;

 private:
  bool shouldBeginSignIn_ = false;
  std::optional<platform::Url> pageURL_;
};
