// The library's gated web sign-in.
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"

#include "SSOAuth/SSOService.h"

// Sign-ins created through the class object are the gated subclass rather than the base sign-in.
std::shared_ptr<NFKOAuth2SignIn> SSONFKOAuth2SignInClass::makeSignIn(
    std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
    std::shared_ptr<void> delegate, NFKOAuth2SignInWebRequestSelector webRequestSelector,
    NFKOAuth2SignInFinishedSelector finishedSelector) const {
  return SSONFKOAuth2SignIn::make(std::move(auth), std::move(authorizationURL), std::move(delegate),
                                  std::move(webRequestSelector), std::move(finishedSelector));
}

const SSONFKOAuth2SignInClass& SSONFKOAuth2SignIn::classObject() {
  static const SSONFKOAuth2SignInClass object;
  return object;
}

std::shared_ptr<SSONFKOAuth2SignIn> SSONFKOAuth2SignIn::make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                             std::optional<platform::Url> authorizationURL,
                                                             std::shared_ptr<void> delegate,
                                                             NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                             NFKOAuth2SignInFinishedSelector finishedSelector) {
  // Built with new because the inherited constructors are protected, which make_shared cannot
  // reach.
  std::shared_ptr<SSONFKOAuth2SignIn> signIn(new SSONFKOAuth2SignIn(std::move(auth), std::move(authorizationURL),
                                                                    std::move(delegate), std::move(webRequestSelector),
                                                                    std::move(finishedSelector)));
  // Runs once a shared_ptr owns the object, so it can rely on shared ownership.
  signIn->finishCreation();
  return signIn;
}

platform::UrlRequest SSONFKOAuth2SignIn::mutableURLRequestWithURL(const platform::Url& url, std::string_view paramString) {
  auto request = NFKOAuth2SignInInternal::mutableURLRequestWithURL(url, paramString);
  request.setCachePolicy(platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData);
  // The value comes first and the header name second in this setter.
  request.setValueForHttpHeaderField(SSOService::deviceIdentifier(), "X-IOS-Device-ID");
  request.setValueForHttpHeaderField(std::string("embedded"), "X-Browser-View");
  return request;
}

void SSONFKOAuth2SignIn::beginSignIn() {
  // Whichever of beginSignIn and startSigningIn comes first only opens the gate; the second one
  // starts. startSigningIn then beginSignIn: the gate opens, then the inherited start runs. The
  // reverse order gives the same result.
  if (!shouldBeginSignIn_) {
    shouldBeginSignIn_ = true;
    return;
  }
  // startSigningIn's answer is dropped here.
  startSigningIn();
}

bool SSONFKOAuth2SignIn::startSigningIn() {
  if (shouldBeginSignIn_) return NFKOAuth2SignInInternal::startSigningIn();
  shouldBeginSignIn_ = true;
  return true;
}

std::optional<NFKOAuth2StringDictionary> SSONFKOAuth2SignIn::parametersForWebRequest() {
  return additionalAuthorizationParameters();
}

bool SSONFKOAuth2SignIn::startWebRequest() {
  // Kept alive and passed to the web request selector.
  auto self = shared_from_this();
  std::optional<platform::UrlRequest> request;
  // Without a page URL the selector still runs, with no request, and the reachability check still
  // starts.
  if (auto page = pageURL()) {
    // Absent parameters become an empty dictionary, so only the page URL's own query remains.
    auto parameters = parametersForWebRequest().value_or(NFKOAuth2StringDictionary{});
    request = mutableURLRequestWithURL(*page, NFKOAuth2Authentication::encodedQueryParametersForDictionary(parameters));
  }
  if (auto show = webRequestSelector()) show(self, request);
  startReachabilityCheck();
  return true;
}

bool SSONFKOAuth2SignIn::cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage) {
  // The code cookie is looked for on pageURL(), which may be the override set by
  // setAuthorizationURL.
  return takeAuthorizationCodeCookie(cookieStorage, pageURL());
}
