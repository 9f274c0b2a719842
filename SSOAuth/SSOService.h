// The facade of the sign-in library: the accounts signed in on the device (shared with the maker's
// other programs through the keychain), one cached request authoriser per account and scope set,
// the reaction to token events (an account whose login grant the provider rejects with
// "invalid_grant" is removed), account removal with token revocation, and the class operations: the
// factory of every fetcher the library makes, the cancel errors and the device identifier.
//
// Threads: any thread may call. One recursive lock guards the identity map and the authoriser cache;
// the stale flag is atomic. The identity-list change is always posted on the main thread, after the
// lock is released. Callbacks of forgetIdentity arrive on the main queue. Class operations are
// callable from any thread.
// Ownership: the host owns the service (std::shared_ptr, made by make()); the service owns its
// identity map and authorisers; the identities' keychain items outlive the process.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/info_dictionary.h"
#include "platform/base/json_value.h"
#include "platform/base/notification_center.h"
#include "platform/net/url_request.h"
#include "SSOAuth/SSOIdentity.h"

class SSOAuthAdvice;
class SSOConfiguration;
class SSOAuthorization;
class SSOAuthorizationImpl;
class SSOProfileSource;
class SSOServiceExternalAuthState;
class SSOServiceSignInUIDelegate;

namespace platform {
class Application;
}

// Posted (object: the service) when accounts enter or leave a service's map; each user-info list is
// a std::vector<std::string> of user ids, present only when not empty.
inline constexpr const char* kSSOAuthIdentityListDidChange = "kSSOAuthIdentityListDidChange";
inline constexpr const char* kSSOAuthIdentityListUserIDsAddedKey = "userIDsAdded";
inline constexpr const char* kSSOAuthIdentityListUserIDsRemovedKey = "userIDsRemoved";
// The standard user-defaults key that the first service of a process removes.
inline constexpr const char* kSSOAuthAdviceClearedDefaultsKey = "SSOAuthAdviceCleared";

// The fetcher property that marks the library's fetchers (bool).
inline constexpr const char* kSSOFetcherPropertyKey = "SSOFetcher";

class SSOService : public std::enable_shared_from_this<SSOService> {
  struct Passkey {};
  friend class SSOInteractiveSignIn;

 public:
  using IdentityMap = std::map<std::string, std::shared_ptr<SSOIdentityPrivate>>;
  using ErrorCallback = std::function<void(std::optional<platform::Error>)>;
  using AuthorizationCallback =
      std::function<void(std::shared_ptr<SSOAuthorization>, std::optional<platform::Error>)>;

  // initWithConfiguration: loads the accounts from the keychain and starts observing the token and
  // list notifications.
  static std::shared_ptr<SSOService> make(std::shared_ptr<SSOConfiguration> configuration);
  SSOService(Passkey, std::shared_ptr<SSOConfiguration> configuration);
  ~SSOService();
  SSOService(const SSOService&) = delete;
  SSOService& operator=(const SSOService&) = delete;

  // ---- Accounts
  // The map, reloaded from the keychain first when it may be stale. A failed read (other than "no
  // items") leaves the map as it was, stale, and hands out the keychain error.
  IdentityMap identitiesWithError(std::optional<platform::Error>* error);
  IdentityMap identities() { return identitiesWithError(nullptr); }
  // The loaded accounts (no reload), last selected first; undated ones after dated ones.
  std::vector<std::shared_ptr<SSOIdentityPrivate>> identitiesSortedBySelectionDate();
  std::shared_ptr<SSOIdentityPrivate> recentlySelectedIdentity();
  // The loaded accounts (no reload) by displayIndex, ascending.
  std::vector<std::shared_ptr<SSOIdentityPrivate>> identitiesSortedForDisplay();
  std::shared_ptr<SSOIdentityPrivate> identityForHashedUserID(const std::string& hashedUserID);
  bool isValidIdentity(const std::shared_ptr<SSOIdentity>& identity);
  bool isValidUserID(const std::optional<std::string>& userID);
  std::optional<platform::Date> lastUsedDateForIdentity(const SSOIdentity& identity);
  // Records now as the account's last selection (a failed write is ignored).
  void markIdentityAsSelected(const SSOIdentity& identity);
  void markIdentityAsUnselected(const SSOIdentity&) {}
  // Signs an account in without a screen: hands the same identity back with no error, at once on
  // the main thread, else on the main queue. Without a callback it does nothing.
  using SignInCallback = std::function<void(std::shared_ptr<SSOIdentityPrivate>, std::optional<platform::Error>)>;
  void signInIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, SignInCallback callback);
  // Stores a freshly signed-in identity and merges it into the map; `outputIdentity` receives the
  // map's object (the existing one when the user id was known).
  bool writeAndAuthorizeIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                 std::shared_ptr<SSOIdentityPrivate>& outputIdentity,
                                 std::optional<platform::Error>& error);
  // YES inside an extension and in the background; otherwise the stored flag.
  bool areIdentitiesStale() const;
  void setAreIdentitiesStale(bool stale) { identitiesStale_ = stale; }
  const std::shared_ptr<SSOConfiguration>& configuration() const { return configuration_; }
  // Account profiles and pictures; made with the service.
  const std::shared_ptr<SSOProfileSource>& profileSource() const { return profileSource_; }
  // Removes the profile source's file cache.
  void clearFileCache();

  // ---- Interactive sign-in (main thread; SSOServiceSignInUIDelegate.h)
  // Asks the provider for advice and has the UI delegate (required) run an embedded web sign-in or
  // an outside browser; stores the signed-in account and calls back once, on the main thread, with
  // the map's identity (the existing object when the account was known) or the error. While an
  // earlier sign-in still waits for its advice, a call is ignored and its callback never runs.
  // `userEmail` is the account the sign-in must end with (nothing adds an account).
  void signInWithUserEmail(const std::optional<std::string>& userEmail,
                           const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate, SignInCallback callback);
  void signInWithUIDelegate(const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate, SignInCallback callback);
  void reauthenticateUser(const std::string& userEmail, const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate,
                          SignInCallback callback);
  // Drops the identity's cached authorisers first.
  void reauthenticateIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                              const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate, SignInCallback callback);
  // From the call until the advice arrives.
  bool isSigningInWithController() const { return isSigningInWithController_; }
  // The pending external-browser sign-in, if any.
  std::shared_ptr<SSOServiceExternalAuthState> externalAuthState() const;
  void setExternalAuthState(std::shared_ptr<SSOServiceExternalAuthState> state);
  // The advice's error as a "com.zantor.sso" error (-202 for "invalid_token", else -206); nothing
  // when the advice carries none.
  static std::optional<platform::Error> errorFromAuthAdvice(const SSOAuthAdvice& advice);

  // ---- The outside browser's return (main thread)
  // The host app hands every URL it is opened with here: true when it was the callback URL of the
  // pending external sign-in, which then ends. Anything else answers false and changes nothing.
  bool applicationOpenURL(const std::shared_ptr<platform::Application>& application, const platform::Url& url,
                          const platform::InfoDictionary& options = {});
  bool applicationOpenURLSourceApplication(const std::shared_ptr<platform::Application>& application,
                                           const platform::Url& url, const std::optional<std::string>& sourceApplication,
                                           const std::any& annotation);
  // Does nothing; false.
  bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::Application>& application,
                                                const platform::InfoDictionary& options, SignInCallback callback);
  bool handleExternalAuthOpenURL(const platform::Url& url);
  // Exchanges the URL's "authorization_code" with the state's verifier and ends the state.
  void continueAuthenticationForURL(const platform::Url& url, const std::shared_ptr<SSOServiceExternalAuthState>& state);
  // Ends a pending external sign-in with (nothing, error): true. False when none is pending.
  bool finishExternalSignInWithError(const platform::Error& error);

  // ---- Authorisers
  // The cached authoriser of the identity's user id and the scope set (in any order), made on
  // first use; never fails.
  std::shared_ptr<SSOAuthorizationImpl> authorizationForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                                 const std::vector<std::string>& scopes,
                                                                 std::optional<platform::Error>* error = nullptr);
  // The same, answered at once on the calling thread.
  void requestAuthenticationWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                         const std::vector<std::string>& scopes, AuthorizationCallback callback);
  // Drops every cached authoriser of the identity's user id, whatever its scopes.
  void removeCachedAuthorizersForIdentity(const SSOIdentity& identity);

  // ---- Account removal
  // Revokes the login token and, once revoked, removes the account: its keychain item only while
  // the item still holds the same user id and refresh token, and its map entry. The callback runs on
  // the main queue, except a keychain removal error (see the implementation). Returns the revocation
  // fetcher, or nothing.
  std::shared_ptr<NFKSessionFetcher> forgetIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                    ErrorCallback callback);

  // ---- Token events (observed from any sender)
  void accessTokenRefreshed(const platform::Notification& notification);
  void accessTokenRefreshFailed(const platform::Notification& notification);
  // The claims of a JSON Web Token (no signature check); nothing when malformed.
  static std::shared_ptr<platform::json::Object> profileDictionaryFromIDToken(const std::optional<std::string>& idToken);

  // ---- Thin forwards to the identity
  void requestAccessTokenWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                      const std::vector<std::string>& scopes, SSOIdentityPrivate::TokenCallback callback);
  void requestServiceTokenWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, const std::string& service,
                                       SSOIdentityPrivate::ServiceTokenCallback callback);
  void requestTokenAuthURLForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                      const std::optional<platform::Url>& targetURL,
                                      const std::optional<std::string>& service, const std::optional<std::string>& source,
                                      SSOIdentityPrivate::URLCallback callback);
  void requestAuthorizationCodeWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                            const std::vector<std::string>& scopes,
                                            const std::optional<std::string>& audience,
                                            const std::optional<std::string>& verifier,
                                            const std::optional<NFKOAuth2StringDictionary>& extraParameters,
                                            SSOIdentityPrivate::CodeCallback callback);

  // ---- Class operations
  // "com.zantor.sso" -204 (dismiss the screens) or -212 (do not), without user info.
  static platform::Error errorForCancelWithDismissal(bool dismiss);
  // True only for -204.
  static bool isSignInCancelledError(const platform::Error& error);

  // A fetcher of the configuration's fetcher service (without the service's authoriser), else a
  // plain one; marked "SSOFetcher", retrying, with the library's User-Agent.
  static std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(const platform::UrlRequest& request,
                                                               const std::shared_ptr<SSOConfiguration>& configuration);
  static bool isSSOFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  static void setFetcherToCallBackOnMainQueue(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  // The generated device identifier of the shared keychain.
  static std::string deviceIdentifier();

 private:
  // The cache key: the user id and the sorted scope list, kept apart so that no user id or scope
  // text can make two accounts share a key.
  using AuthorizerKey = std::pair<std::optional<std::string>, std::vector<std::string>>;

  void startObserving();
  void postIdentityListChange(std::vector<std::string> added, std::vector<std::string> removed);
  std::shared_ptr<SSOIdentityPrivate> identityWithLoginAuthentication(const void* auth);
  // After a successful revocation: the guarded keychain removal and the map update. False when a
  // keychain removal error was already handed to `callback`.
  bool removeRevokedIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, const std::string& userID,
                             const ErrorCallback& callback, bool& removedFromMap);

  const std::shared_ptr<SSOConfiguration> configuration_;
  std::atomic<bool> identitiesStale_{true};
  std::recursive_mutex mutex_;  // guards the two maps
  IdentityMap identities_;
  std::map<AuthorizerKey, std::shared_ptr<SSOAuthorizationImpl>> authorizerCache_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
  std::shared_ptr<SSOProfileSource> profileSource_;
  // Main thread only (hosts start sign-ins there).
  bool isSigningInWithController_ = false;
  mutable std::mutex externalMutex_;  // guards externalAuthState_
  std::shared_ptr<SSOServiceExternalAuthState> externalAuthState_;
};

// Whether the platform's screen reader is running, as the host reported it to the accessibility bus.
bool SSOIsVoiceOverRunning();
