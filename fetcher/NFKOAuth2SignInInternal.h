// The web sign-in for the provider's own apps: endpoints on three class-wide hosts that the app may
// change, the programmatic authorisation page (no redirect URI; the code comes in a secure,
// HTTP-only cookie "oauth_code"), the provider's login scope, and the account-token requests that
// turn an OAuth2 access token into the provider's account tokens ("OAuthLogin", "IssueAuthToken",
// "TokenAuth"). Every value put into these URLs is percent-encoded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fetcher/NFKOAuth2SignIn.h"

// The service asked for when "IssueAuthToken" is given none.
inline constexpr const char* kNFKOAuth2ServiceNameDrevik = "drevik";
// The provider's login scope.
inline constexpr const char* kNFKOAuth2ZantorLoginScope = "https://www.zantor.com/accounts/OAuthLogin";

class NFKOAuth2SignInInternalClass : public NFKOAuth2SignInClass {
 public:
  // "https://<authorization host>/o/oauth2/programmatic_auth", ".../o/oauth2/token",
  // ".../o/oauth2/revoke", and "https://<user-info host>/oauth2/v3/userinfo".
  std::optional<platform::Url> zantorAuthorizationURL() const override;
  std::optional<platform::Url> zantorTokenURL() const override;
  std::optional<platform::Url> zantorRevocationURL() const override;
  std::optional<platform::Url> zantorUserInfoURL() const override;
  // Nothing: this class needs no redirect URI.
  std::optional<std::string> nativeClientRedirectURI() const override;
  std::shared_ptr<NFKOAuth2SignIn> makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                              std::optional<platform::Url> authorizationURL,
                                              std::shared_ptr<void> delegate,
                                              NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                              NFKOAuth2SignInFinishedSelector finishedSelector) const override;
};

class NFKOAuth2SignInInternal : public NFKOAuth2SignIn {
 public:
  using ClientLoginValuesHandler =
      std::function<void(std::optional<NFKOAuth2StringDictionary> values, std::optional<platform::Error> error)>;
  using TokenHandler = std::function<void(std::optional<std::string> token, std::optional<platform::Error> error)>;
  using URLHandler = std::function<void(std::optional<platform::Url> url, std::optional<platform::Error> error)>;
  // Turns the UTF-8 body of an "OAuthLogin" answer into the result (values or token).
  using ClientLoginParseBlock = std::function<void(const std::string& body)>;

  // ---- Class operations of this class
  static const NFKOAuth2SignInInternalClass& classObject();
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

  // The class-wide hosts ("host" or "host:port"); setting nothing restores the default: the
  // provider's accounts host for the first two, its API host for the third.
  static std::string accountsHost();
  static void setAccountsHost(std::optional<std::string> host);
  static std::string authorizationHost();
  static void setAuthorizationHost(std::optional<std::string> host);
  static std::string userInfoHost();
  static void setUserInfoHost(std::optional<std::string> host);

  // The main bundle's identifier, or "nfk-oauth2i".
  static std::string defaultSourceString();

  // The account-login values ("SID", "LSID", "Auth", ...) for the grant's access token.
  static void fetchClientLoginValuesWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                             std::optional<std::string> service, std::optional<std::string> source,
                                             ClientLoginValuesHandler completionHandler);
  // An uber-auth token for the grant's access token.
  static void fetchUberAuthTokenWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                         std::optional<std::string> service, std::optional<std::string> source,
                                         TokenHandler completionHandler);
  // The shared "OAuthLogin" request of the two above. On success `parseBlock` gets the UTF-8 body
  // (and calls back itself); on failure `failure` gets the error. A body that is not UTF-8 reaches
  // neither.
  static void fetchClientLoginValuesWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                             std::optional<std::string> service, std::optional<std::string> source,
                                             bool doUberAuthFetch, ClientLoginParseBlock parseBlock,
                                             std::function<void(platform::Error)> failure);
  // An auth token from "SID" and "LSID" values ("IssueAuthToken"); an empty answer fails with -1.
  static void fetchAuthTokenWithValues(const NFKOAuth2StringDictionary& values, std::optional<std::string> service,
                                       bool isSessionOnly, TokenHandler completionHandler);
  // A "TokenAuth" URL that signs a web page in, from an uber-auth token of the grant or from an auth
  // token of the values.
  static void fetchTokenAuthURLWithAuth(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                        std::optional<std::string> service, std::optional<std::string> source,
                                        std::string URLString, URLHandler completionHandler);
  static void fetchTokenAuthURLWithValues(const NFKOAuth2StringDictionary& values, std::optional<std::string> service,
                                          std::optional<std::string> source, std::string URLString,
                                          URLHandler completionHandler);
  // "https://<accounts host>/accounts/TokenAuth?sarp=1&source=...&auth=...&continue=...[&service=...]".
  static std::optional<platform::Url> tokenAuthURLWithAuthToken(const std::string& authToken,
                                                                const std::optional<std::string>& service,
                                                                const std::optional<std::string>& source,
                                                                const std::string& URLString);
  // Lines of "key=value"; a line gives an entry only when key and value are both non-empty; leading
  // blanks are skipped; a later key wins.
  static std::optional<NFKOAuth2StringDictionary> dictionaryWithClientLoginResponseString(
      std::optional<std::string_view> text);

  // ---- Creation
  static std::shared_ptr<NFKOAuth2SignInInternal> make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                       std::optional<platform::Url> authorizationURL,
                                                       std::shared_ptr<void> delegate,
                                                       NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                       NFKOAuth2SignInFinishedSelector finishedSelector);
  const NFKOAuth2SignInClass& objectClass() const override { return classObject(); }

  // ---- Properties
  std::optional<std::string> authorizationEmail() const;
  void setAuthorizationEmail(std::optional<std::string> email);
  std::optional<std::string> authorizationTemplate() const;
  void setAuthorizationTemplate(std::optional<std::string> templateName);
  bool shouldUseLoginScope() const;
  void setShouldUseLoginScope(bool value);

  // ---- Overrides
  bool startSigningIn() override;
  // The base parameters without "response_type" and "redirect_uri", with "email" and "tmpl" when set.
  std::optional<NFKOAuth2StringDictionary> parametersForWebRequest() override;
  // Always false: the programmatic page's title carries nothing.
  bool titleChanged(const std::string& title, const std::optional<platform::Url>& pageURL) override;
  // Takes the code from the secure, HTTP-only "oauth_code" cookie of the page and deletes it.
  bool cookiesChanged(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage) override;

 protected:
  using NFKOAuth2SignIn::NFKOAuth2SignIn;

  // Takes the code from the secure, HTTP-only "oauth_code" cookie that `cookieStorage` holds for
  // `page`, deletes the cookie and starts the exchange; false when there is no such cookie.
  bool takeAuthorizationCodeCookie(const std::shared_ptr<platform::HttpCookieStorage>& cookieStorage,
                                   const std::optional<platform::Url>& page);

 private:
  mutable std::mutex internalMutex_;
  std::optional<std::string> authorizationEmail_;
  std::optional<std::string> authorizationTemplate_;
  bool shouldUseLoginScope_ = false;
};
