// An account known on the device: its user id, e-mail address and the login refresh token of the
// account provider, shared with the maker's other programs through the keychain (SSOKeychain.h),
// with a few cached extras (the last login access token, the full name, the service list).
//
// The keychain form of an identity item's data is a form text of exactly "refreshToken",
// "userEmail" and "userID" (names sorted ignoring case, every byte but RFC 3986's unreserved
// characters percent-encoded); fields other than those are ignored when reading.
//
// Threads: `auth` may be read and replaced on any thread; the other fields are set by their owner
// (the sign-in service) and read anywhere. The cached user id, hash and hashed id are filled lazily.
// Ownership: the sign-in service's identity map owns identities; requests hold them while running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/security/keychain.h"

namespace platform {
class DateFormatter;
}

class SSOAuthAdvice;
class SSOConfiguration;
class NFKOAuth2SignIn;

// The account provider's login scope, the scope of every identity's login authentication.
extern const char* const kSSOLoginScope;
// The library version sent with token and advice requests.
inline constexpr const char* kSSOAccountManagerVersion = "1.0";
// The service key that identityPropertyForKey: may be asked about.
inline constexpr const char* kSSOIdentityPropertyKeyUCA = "uca";
// "displayIndex" of an identity that has no place yet.
inline constexpr std::int64_t kSSOIdentityNoDisplayIndex = std::numeric_limits<std::int64_t>::max();

// The formatter of the "lastUsed" optional data, "yyyy-MM-dd HH:mm:ssZ" in the local time zone. It
// always uses the POSIX locale, so that every program of the group reads what another wrote
// whatever the user's language. Made once; safe on any thread.
const platform::DateFormatter& SSOLastUsedDateFormatter();

// The public face of an account.
class SSOIdentity : public std::enable_shared_from_this<SSOIdentity> {
 public:
  virtual ~SSOIdentity() = default;
  virtual std::optional<std::string> userEmail() const = 0;
  virtual std::optional<std::string> userID() const = 0;
  virtual std::optional<std::string> hashedUserID() const = 0;
  virtual bool isSignedIn() const = 0;
  virtual bool hasValidAuth() const = 0;
  virtual std::optional<std::string> userFullName() const = 0;
  virtual bool canSelect() const = 0;
  // Whether the account's service list holds the key; nothing without a service list.
  virtual std::optional<bool> identityPropertyForKey(const std::string& key) const = 0;
};

class SSOIdentityPrivate : public SSOIdentity {
 public:
  using TokenCallback = std::function<void(std::optional<std::string> accessToken,
                                           std::optional<platform::Date> expirationDate,
                                           std::optional<platform::Error> error)>;
  using CodeCallback = std::function<void(std::optional<std::string> code, std::optional<std::string> consent,
                                          std::optional<platform::Error> error)>;
  using AdviceCallback =
      std::function<void(std::shared_ptr<SSOAuthAdvice> advice, std::optional<platform::Error> error)>;
  using ErrorCallback = std::function<void(std::optional<platform::Error> error)>;
  using ServiceTokenCallback = std::function<void(std::optional<std::string> token, std::optional<platform::Error> error)>;
  using URLCallback = std::function<void(std::optional<platform::Url> url, std::optional<platform::Error> error)>;

  // initWithConfiguration: no credential yet.
  static std::shared_ptr<SSOIdentityPrivate> make(std::shared_ptr<SSOConfiguration> configuration);
  // initWithConfiguration:keychainItem: loads the three fields when all are present, then the
  // cached access token and the full name from the optional data.
  static std::shared_ptr<SSOIdentityPrivate> make(std::shared_ptr<SSOConfiguration> configuration,
                                                  const platform::KeychainItem& keychainItem);

  // ---- Account facts
  std::optional<std::string> userEmail() const override;
  // The login authentication's user id, else the last one it had.
  std::optional<std::string> userID() const override;
  std::optional<std::string> hashedUserID() const override;
  bool isSignedIn() const override { return true; }
  bool hasValidAuth() const override;
  std::optional<std::string> userFullName() const override;
  void setUserFullName(std::optional<std::string> name);
  bool canSelect() const override { return canSelect_; }
  void setCanSelect(bool value) { canSelect_ = value; }
  std::optional<bool> identityPropertyForKey(const std::string& key) const override;
  // The "services" optional data; nothing when absent, undecodable or not an array of strings.
  std::optional<std::vector<std::string>> serviceBits() const;
  // Stores the list as the "services" optional data; nothing does nothing.
  void saveServiceBits(const std::optional<std::vector<std::string>>& services) const;

  // ---- Keychain form
  // Account = the user id, data = the form text; nothing without refresh token, e-mail or user id.
  std::optional<platform::KeychainItem> keychainItem() const;
  // Caches an unexpired login access token as the "accessToken" optional data for the group.
  void writeLibraryAccessToken() const;

  // ---- Object identity
  // Same user id and same refresh token (two missing ones are equal).
  bool isEqual(const std::shared_ptr<const SSOIdentity>& other) const;
  // The integer value of the user id's first min(length - 1, 8) characters, cached when not 0.
  std::uint64_t hash() const;
  // "<SSOIdentityPrivate 0x...: e-mail user id>".
  std::string description() const;

  // ---- Accessors
  const std::shared_ptr<SSOConfiguration>& configuration() const { return configuration_; }
  std::shared_ptr<NFKOAuth2Authentication> auth() const { return auth_.load(); }
  // The user id of the authentication it replaces stays known.
  void setAuth(std::shared_ptr<NFKOAuth2Authentication> auth);
  ErrorCallback signInCallback() const;
  void setSignInCallback(ErrorCallback callback);
  std::int64_t displayIndex() const { return displayIndex_; }
  void setDisplayIndex(std::int64_t index) { displayIndex_ = index; }
  std::optional<std::string> filterAnnotation() const;
  void setFilterAnnotation(std::optional<std::string> annotation);

  // ---- Requests to the account provider (each callback runs exactly once, on the fetcher's
  // callback queue, the main queue unless the configuration's fetcher service says otherwise)
  void requestTokenForScopes(const std::vector<std::string>& scopes, const std::string& clientID,
                             const std::optional<NFKOAuth2StringDictionary>& extraParameters, TokenCallback callback);
  // With the host's client and "app_id".
  void requestAccessTokenForScopes(const std::vector<std::string>& scopes, TokenCallback callback);
  // With the library's client and its secret.
  void requestLibraryAccessTokenForScopes(const std::vector<std::string>& scopes, TokenCallback callback);
  void requestAuthorizationCodeForScopesString(const std::string& scopes,
                                               std::shared_ptr<NFKOAuth2Authentication> auth,
                                               const std::string& clientID, const std::string& applicationID,
                                               const std::optional<NFKOAuth2StringDictionary>& extraParameters,
                                               CodeCallback callback);
  // The callback runs on the main queue.
  void requestAuthAdviceReauthenticating(const std::optional<std::string>& email, AdviceCallback callback);
  // Revokes the login refresh token (RFC 7009: the token in a POST form body); only a 200 answer
  // counts as revoked, after which `auth` is cleared (once the callback has run). Returns the
  // started fetcher; nothing when there was no refresh token to revoke.
  std::shared_ptr<NFKSessionFetcher> revokeToken(ErrorCallback callback);
  void requestTokenForService(const std::string& service, ServiceTokenCallback callback);
  void requestTokenAuthURL(const std::optional<platform::Url>& targetURL, const std::optional<std::string>& service,
                           const std::optional<std::string>& source, URLCallback callback);
  // Exchanges an authorisation code of a browser sign-in for a new login authentication.
  void authenticateWithCode(const std::string& code, const std::string& verifier, ErrorCallback callback);
  // The end of that exchange.
  void signInWithCode(const std::shared_ptr<NFKOAuth2SignIn>& signIn, const std::shared_ptr<NFKOAuth2Authentication>& auth,
                      const std::optional<platform::Error>& error);

  // ---- Reply parsing
  // The JSON object of a reply; -206 otherwise (with a debug text when it is JSON but no object).
  static std::shared_ptr<platform::json::Object> parseJSONResponse(const platform::Bytes& data,
                                                                  std::optional<platform::Error>* error);
  // The error with the reply's JSON object under "json" when the reply is labelled JSON.
  static platform::Error appendJSONDataToError(const platform::Error& error, const NFKData& data,
                                               const std::shared_ptr<NFKSessionFetcher>& fetcher);
  // "scopes:" and the last path component of each scope joined by ","; empty for none.
  static std::string summaryForScopes(const std::vector<std::string>& scopes);

  explicit SSOIdentityPrivate(std::shared_ptr<SSOConfiguration> configuration);

 private:
  std::shared_ptr<NFKOAuth2Authentication> makeLoginAuthentication() const;
  std::shared_ptr<SSOIdentityPrivate> self() { return std::static_pointer_cast<SSOIdentityPrivate>(shared_from_this()); }
  void loadFromKeychainItem(const platform::KeychainItem& item);
  void loadCachedAccessToken(NFKOAuth2Authentication& auth);

  std::shared_ptr<SSOConfiguration> configuration_;
  std::atomic<std::shared_ptr<NFKOAuth2Authentication>> auth_;
  std::atomic<bool> canSelect_{true};
  std::atomic<std::int64_t> displayIndex_{kSSOIdentityNoDisplayIndex};

  mutable std::mutex mutex_;  // guards the fields below
  mutable std::optional<std::string> cachedUserID_;
  mutable std::uint64_t hash_ = 0;
  mutable std::optional<std::string> hashedUserID_;
  std::optional<std::string> userFullName_;
  ErrorCallback signInCallback_;
  std::optional<std::string> filterAnnotation_;
  // The web sign-in of a running code exchange, held until it finishes.
  std::shared_ptr<NFKOAuth2SignIn> codeExchange_;
};
