// One OAuth 2.0 grant of one user for one client, and the request authoriser built on it: requests
// are stamped "Authorization: Bearer <token>"; when the access token is missing or about to expire a
// new one is fetched from the token endpoint first, and every request that arrives meanwhile waits
// for that one fetch. Only https and file requests are stamped. Tokens, codes, assertions and the
// client secret never appear in descriptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/json_value.h"
#include "platform/base/url.h"
#include "platform/net/url_request.h"

inline constexpr const char* kNFKOAuth2ServiceProviderZantor = "Zantor";

inline constexpr const char* kNFKOAuth2ErrorDomain = "com.zantor.NFKOAuth2";
// User-info keys of the domain's errors: the OAuth error code (std::string), the request that was
// not authorised (platform::UrlRequest) and the JSON body of a failed token fetch (platform::json::Value).
inline constexpr const char* kNFKOAuth2ErrorMessageKey = "error";
inline constexpr const char* kNFKOAuth2ErrorRequestKey = "request";
inline constexpr const char* kNFKOAuth2ErrorJSONKey = "json";
// The key of the OAuth error code in a token response.
inline constexpr const char* kNFKOAuth2ErrorKey = "error";
// User-info key of the refresh-failed notification: the error (platform::Error).
inline constexpr const char* kNFKOAuth2ErrorObjectKey = "kNFKOAuth2ErrorObjectKey";

// OAuth error codes.
inline constexpr const char* kNFKOAuth2ErrorInvalidRequest = "invalid_request";
inline constexpr const char* kNFKOAuth2ErrorInvalidClient = "invalid_client";
inline constexpr const char* kNFKOAuth2ErrorInvalidGrant = "invalid_grant";
inline constexpr const char* kNFKOAuth2ErrorUnauthorizedClient = "unauthorized_client";
inline constexpr const char* kNFKOAuth2ErrorUnsupportedGrantType = "unsupported_grant_type";
inline constexpr const char* kNFKOAuth2ErrorInvalidScope = "invalid_scope";

// Notifications, with the authentication (or the web sign-in) as object. The fetch notifications
// carry the fetcher (std::shared_ptr<NFKSessionFetcher>) and, for a start, the fetch type (std::string).
inline constexpr const char* kNFKOAuth2FetchStarted = "kNFKOAuth2FetchStarted";
inline constexpr const char* kNFKOAuth2FetchStopped = "kNFKOAuth2FetchStopped";
inline constexpr const char* kNFKOAuth2FetcherKey = "fetcher";
inline constexpr const char* kNFKOAuth2FetchTypeKey = "FetchType";
inline constexpr const char* kNFKOAuth2FetchTypeToken = "token";
inline constexpr const char* kNFKOAuth2FetchTypeRefresh = "refresh";
inline constexpr const char* kNFKOAuth2FetchTypeAssertion = "assertion";
inline constexpr const char* kNFKOAuth2FetchTypeUserInfo = "userInfo";
inline constexpr const char* kNFKOAuth2UserSignedIn = "kNFKOAuth2UserSignedIn";
inline constexpr const char* kNFKOAuth2AccessTokenRefreshed = "kNFKOAuth2AccessTokenRefreshed";
inline constexpr const char* kNFKOAuth2RefreshTokenChanged = "kNFKOAuth2RefreshTokenChanged";
// User info: kNFKOAuth2ErrorObjectKey and, for an HTTP 400 answer, "error" with the OAuth error code.
inline constexpr const char* kNFKOAuth2AccessTokenRefreshFailed = "kNFKOAuth2AccessTokenRefreshFailed";

// Codes of kNFKOAuth2ErrorDomain.
enum NFKOAuth2Error : std::int64_t {
  NFKOAuth2ErrorIssueAuthTokenFailed = -1,       // an empty "IssueAuthToken" answer
  NFKOAuth2ErrorWindowClosed = -1000,            // the user closed the sign-in window
  NFKOAuth2ErrorAuthorizationFailed = -1001,     // no token to send, or the sign-in gave no code
  NFKOAuth2ErrorTokenUnavailable = -1003,        // a grant that cannot authorise was to be saved
  NFKOAuth2ErrorUnauthorizableRequest = -1004,   // a request that is neither https nor a file URL
};

// The grant type of the JWT bearer assertion profile.
inline constexpr const char* kNFKOAuth2JWTBearerGrantType = "http://oauth.net/grant_type/jwt/1.0/bearer";

// The lifetime given to an access token whose answer names none, so that not every request
// refreshes it; a server that rejects it earlier answers 401, after which the fetcher refreshes.
inline constexpr double kNFKOAuth2DefaultAccessTokenLifetime = 3600;

class NFKOAuth2Authentication;

// One authorisation a caller asked for: the request to stamp and whom to call back.
class NFKOAuth2AuthorizationArgs {
 public:
  // The delegate's callback (authentication, request, error or none); it holds its delegate.
  using Selector = std::function<void(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                      const std::shared_ptr<platform::UrlRequest>& request,
                                      const std::optional<platform::Error>& error)>;
  using CompletionHandler = std::function<void(const std::optional<platform::Error>& error)>;

  static std::shared_ptr<NFKOAuth2AuthorizationArgs> argsWithRequest(std::shared_ptr<platform::UrlRequest> request,
                                                                     Selector selector,
                                                                     CompletionHandler completionHandler,
                                                                     std::thread::id thread);

  std::shared_ptr<platform::UrlRequest> request() const;
  Selector selector() const;
  CompletionHandler completionHandler() const;
  std::thread::id thread() const;
  std::optional<platform::Error> error() const;
  void setError(std::optional<platform::Error> error);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<platform::UrlRequest> request_;
  Selector selector_;
  CompletionHandler completionHandler_;
  std::thread::id thread_;
  std::optional<platform::Error> error_;
};

// Name/value pairs of form bodies and token answers.
using NFKOAuth2StringDictionary = std::map<std::string, std::string>;

class NFKOAuth2Authentication : public NFKFetcherAuthorizationProtocol {
 public:
  // The delegate's callback of a token fetch: (authentication, fetcher, error or none), called after
  // the answer was applied.
  using TokenFetchSelector = std::function<void(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                const std::optional<platform::Error>& error)>;

  // ---- Creation
  static std::shared_ptr<NFKOAuth2Authentication> make();
  static std::shared_ptr<NFKOAuth2Authentication> authenticationWithServiceProvider(
      std::optional<std::string> serviceProvider, std::optional<platform::Url> tokenURL,
      std::optional<std::string> redirectURI, std::optional<std::string> clientID,
      std::optional<std::string> clientSecret);
  ~NFKOAuth2Authentication() override;
  NFKOAuth2Authentication(const NFKOAuth2Authentication&) = delete;
  NFKOAuth2Authentication& operator=(const NFKOAuth2Authentication&) = delete;

  // ---- Client and endpoint
  std::optional<std::string> clientID() const;
  void setClientID(std::optional<std::string> value);
  std::optional<std::string> clientSecret() const;
  void setClientSecret(std::optional<std::string> value);
  std::optional<std::string> redirectURI() const;
  void setRedirectURI(std::optional<std::string> value);
  std::optional<platform::Url> tokenURL() const;
  void setTokenURL(std::optional<platform::Url> value);
  std::optional<platform::Date> expirationDate() const;
  void setExpirationDate(std::optional<platform::Date> value);
  // The parameter sent instead of the access token; nothing means the access token.
  std::optional<std::string> authorizationTokenKey() const;
  void setAuthorizationTokenKey(std::optional<std::string> value);
  // Extra form fields of every token request, and per grant type ("grant_type" value) of its requests.
  NFKOAuth2StringDictionary additionalTokenRequestParameters() const;
  void setAdditionalTokenRequestParameters(NFKOAuth2StringDictionary value);
  std::map<std::string, NFKOAuth2StringDictionary> additionalGrantTypeRequestParameters() const;
  void setAdditionalGrantTypeRequestParameters(std::map<std::string, NFKOAuth2StringDictionary> value);
  // The token fetch of the running refresh, or nothing.
  std::shared_ptr<NFKSessionFetcher> refreshFetcher() const;
  std::any userData() const;
  void setUserData(std::any value);
  // Setting nothing (an empty any) removes the key.
  void setProperty(std::any value, const std::string& key);
  std::any propertyForKey(const std::string& key) const;

  // ---- The grant (parameters)
  std::optional<std::string> accessToken() const;
  void setAccessToken(std::optional<std::string> value);
  std::optional<std::string> refreshToken() const;
  void setRefreshToken(std::optional<std::string> value);
  // An authorisation code waiting to be exchanged.
  std::optional<std::string> code() const;
  void setCode(std::optional<std::string> value);
  // A signed JWT for the JWT-bearer grant.
  std::optional<std::string> assertion() const;
  void setAssertion(std::optional<std::string> value);
  std::optional<std::string> refreshScope() const;
  void setRefreshScope(std::optional<std::string> value);
  // The OAuth error code of the last answer.
  std::optional<std::string> errorString() const;
  void setErrorString(std::optional<std::string> value);
  std::optional<std::string> tokenType() const;
  void setTokenType(std::optional<std::string> value);
  std::optional<std::string> scope() const;
  void setScope(std::optional<std::string> value);
  // Seconds; a stored text is read as its integer value. Setting it recomputes the expiry.
  std::optional<std::int64_t> expiresIn() const;
  void setExpiresIn(std::optional<std::int64_t> value);
  std::optional<std::string> serviceProvider() const;
  void setServiceProvider(std::optional<std::string> value);
  std::optional<std::string> userID() const;
  void setUserID(std::optional<std::string> value);
  std::optional<std::string> userEmail() override;
  std::optional<std::string> userEmail() const;
  void setUserEmail(std::optional<std::string> value);
  // "1" or "0" when known.
  std::optional<std::string> userEmailIsVerified() const;
  void setUserEmailIsVerified(std::optional<std::string> value);

  // A copy of every parameter.
  platform::json::Object parameters() const;
  std::optional<platform::json::Value> parameterForKey(std::string_view key) const;
  // Nothing removes the key.
  void setParameter(std::optional<platform::json::Value> value, const std::string& key);
  void addParametersFromDictionary(const platform::json::Object& dictionary);

  // The parameter named by authorizationTokenKey, else the access token.
  std::optional<std::string> authorizationToken() const;
  // True when the refresh token, or without one the authorisation token, is not empty.
  bool canAuthorizeNow() const;
  std::optional<bool> canAuthorize() override { return canAuthorizeNow(); }

  // ---- Authorising requests
  // The session fetcher's entry: stamps a copy of `request` and hands it to `didFinish` once.
  void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) override;
  // authorizeRequest:completionHandler: stamps `request` itself, then calls the handler once.
  void authorizeRequest(std::shared_ptr<platform::UrlRequest> request,
                        NFKOAuth2AuthorizationArgs::CompletionHandler completionHandler);
  // authorizeRequest:delegate:didFinishSelector: with a delegate object and its member function.
  template <class Delegate>
  void authorizeRequest(std::shared_ptr<platform::UrlRequest> request, std::shared_ptr<Delegate> delegate,
                        void (Delegate::*didFinishSelector)(const std::shared_ptr<NFKOAuth2Authentication>&,
                                                            const std::shared_ptr<platform::UrlRequest>&,
                                                            const std::optional<platform::Error>&)) {
    NFKOAuth2AuthorizationArgs::Selector selector;
    if (delegate && didFinishSelector) {
      selector = [delegate, didFinishSelector](const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                               const std::shared_ptr<platform::UrlRequest>& req,
                                               const std::optional<platform::Error>& error) {
        ((*delegate).*didFinishSelector)(auth, req, error);
      };
    }
    authorizeRequestArgs(NFKOAuth2AuthorizationArgs::argsWithRequest(std::move(request), std::move(selector),
                                                                     nullptr, std::this_thread::get_id()));
  }
  // authorizeRequest: stamps now with the present token, never refreshes, calls nobody; false when
  // it failed (no token, or a request that may not be authorised).
  bool authorizeRequest(const std::shared_ptr<platform::UrlRequest>& request);
  // True while the request waits for a refresh; else the result of the immediate authorisation.
  bool authorizeRequestArgs(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args);
  // True when the request was stamped.
  bool authorizeRequestImmediateArgs(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args);

  // Empties the queue (no callback of a removed request is made) and stops the refresh.
  void stopAuthorization() override;
  // Removes the first queued entry holding that very request object; an empty queue then stops all.
  void stopAuthorizationForRequest(const platform::UrlRequest& request) override;
  void stopAuthorizationForRequest(const std::shared_ptr<platform::UrlRequest>& request);
  bool isAuthorizingRequest(const platform::UrlRequest& request) override;
  bool isAuthorizingRequest(const std::shared_ptr<platform::UrlRequest>& request);
  // True when the request's "Authorization" header is not empty.
  bool isAuthorizedRequest(const platform::UrlRequest& request) override;

  // The refresh rule: with no access token, refresh when there is a refresh token, assertion or
  // code; with an access token and none of those, never; else when the expiry is unknown or less
  // than 60 seconds away.
  bool shouldRefreshAccessToken() const;
  // Drops the access token so that the next authorisation refreshes; false (nothing changed) without
  // a refresh token.
  std::optional<bool> primeForRefresh() override;
  std::optional<bool> shouldAuthorizeAllRequests() override;
  // Lets requests to the local host over plain http be stamped too (never a remote http host).
  bool setShouldAuthorizeAllRequests(bool value) override;
  std::optional<std::shared_ptr<NFKSessionFetcherServiceProtocol>> fetcherService() override;
  bool setFetcherService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service) override;
  // Waits on the refresh fetcher; true when none runs or it ended in time.
  bool waitForCompletionWithTimeout(double timeoutInSeconds);

  // ---- Token fetches
  // Starts one token fetch for the grant held (refresh token, else code, else assertion) and returns
  // its fetcher; nothing when there is nothing to exchange. `didFinish` runs after the answer was
  // applied.
  std::shared_ptr<NFKSessionFetcher> beginTokenFetchWithDelegate(TokenFetchSelector didFinish);
  template <class Delegate>
  std::shared_ptr<NFKSessionFetcher> beginTokenFetchWithDelegate(
      std::shared_ptr<Delegate> delegate,
      void (Delegate::*didFinishSelector)(const std::shared_ptr<NFKOAuth2Authentication>&,
                                          const std::shared_ptr<NFKSessionFetcher>&,
                                          const std::optional<platform::Error>&)) {
    TokenFetchSelector selector;
    if (delegate && didFinishSelector) {
      selector = [delegate, didFinishSelector](const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                               const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                               const std::optional<platform::Error>& error) {
        ((*delegate).*didFinishSelector)(auth, fetcher, error);
      };
    }
    return beginTokenFetchWithDelegate(std::move(selector));
  }
  // The end of a token fetch: applies a successful answer and calls the fetch's delegate.
  void tokenFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                    std::optional<platform::Error> error, const TokenFetchSelector& didFinish);
  // The end of a refresh started for queued requests: every waiting request is authorised in order.
  void auth(const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::shared_ptr<NFKSessionFetcher>& fetcher,
            const std::optional<platform::Error>& error);
  // "nfk-oauth2", with " <bundle id>[/<version>]" of the main bundle when it has an identifier.
  std::string userAgent() const;
  // Posts kNFKOAuth2FetchStarted (true) or kNFKOAuth2FetchStopped (false) for `fetcher`.
  void notifyFetchIsRunning(bool isStarting, const std::shared_ptr<NFKSessionFetcher>& fetcher,
                            const std::optional<std::string>& type);

  // ---- Answers and persistence
  // Applies a token answer: parameters merged, expiry recomputed, kNFKOAuth2RefreshTokenChanged posted
  // when the refresh token changed. An answer with an access token but no lifetime gets
  // kNFKOAuth2DefaultAccessTokenLifetime.
  void setKeysForResponseDictionary(const platform::json::Object& dictionary);
  void setKeysForResponseDictionary(const NFKOAuth2StringDictionary& dictionary);
  // A form-encoded answer.
  void setKeysForResponseString(std::string_view responseString);
  // A JSON answer; anything but a JSON object changes nothing.
  void setKeysForResponseJSONData(const platform::Bytes& data);
  // The grant to keep: refresh token (or the access token when there is none), service provider, user
  // id, e-mail, e-mail verified and scope, form-encoded; and the way back.
  std::string persistenceResponseString() const;
  void setKeysForPersistenceResponseString(std::string_view persistenceString);
  // Clears code, tokens, assertion, lifetime, error, expiry, e-mail, e-mail verified and the token key.
  void reset();

  // "NFKOAuth2Authentication 0x...: {accessToken=(set), expirationDate="...", ...}"; tokens, code and
  // assertion show only that they are set.
  std::string description() const;

  // ---- Class operations
  // Every character but ASCII letters, digits and "-._~" as "%XX" of its UTF-8 bytes.
  static std::string encodedOAuthValueForString(std::string_view text);
  // Keys sorted without regard to case, "key=value" encoded, joined with "&".
  static std::string encodedQueryParametersForDictionary(const NFKOAuth2StringDictionary& dictionary);
  // Percent-decoded text ("+" stays "+"); nothing when an escape is malformed or not UTF-8.
  static std::optional<std::string> unencodedOAuthParameterForString(std::string_view text);
  // A form answer: pieces at "&", each split at its first "="; a later key wins; a pair that does
  // not decode is skipped.
  static std::optional<NFKOAuth2StringDictionary> dictionaryWithResponseString(std::optional<std::string_view> text);
  static std::optional<NFKOAuth2StringDictionary> dictionaryWithResponseData(const platform::Bytes& data);
  // The JSON object of the data; nullptr when it is not JSON or not an object.
  static std::shared_ptr<platform::json::Object> dictionaryWithJSONData(const platform::Bytes& data);
  // The scopes joined with single blanks; empty ones are left out.
  static std::string scopeWithStrings(std::initializer_list<std::string_view> scopes);

 protected:
  NFKOAuth2Authentication();

 private:
  std::shared_ptr<NFKOAuth2Authentication> self();
  std::optional<std::string> stringParameter(std::string_view key) const;
  void setStringParameter(std::optional<std::string> value, const std::string& key);
  void updateExpirationDate();
  // Whether `url` may carry this grant's token.
  bool mayAuthorizeURL(const std::optional<platform::Url>& url) const;
  // Makes the calls of an entry: now on its own thread, else on the callback queue.
  void invokeCallbacks(const std::shared_ptr<NFKOAuth2AuthorizationArgs>& args);
  std::shared_ptr<platform::Executor> callbackQueue() const;

  mutable std::mutex fieldsMutex_;
  std::optional<std::string> clientID_;
  std::optional<std::string> clientSecret_;
  std::optional<std::string> redirectURI_;
  std::optional<platform::Url> tokenURL_;
  std::optional<platform::Date> expirationDate_;
  std::optional<std::string> authorizationTokenKey_;
  NFKOAuth2StringDictionary additionalTokenRequestParameters_;
  std::map<std::string, NFKOAuth2StringDictionary> additionalGrantTypeRequestParameters_;
  std::weak_ptr<NFKSessionFetcherServiceProtocol> fetcherService_;
  bool shouldAuthorizeAllRequests_ = false;
  std::any userData_;
  std::map<std::string, std::any> properties_;

  mutable std::recursive_mutex parametersMutex_;
  platform::json::Object parameters_;

  mutable std::recursive_mutex queueMutex_;
  std::shared_ptr<NFKSessionFetcher> refreshFetcher_;
  std::vector<std::shared_ptr<NFKOAuth2AuthorizationArgs>> authorizationQueue_;
};
