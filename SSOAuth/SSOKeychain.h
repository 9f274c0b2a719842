// The store of every persistent sign-in item in the platform keychain, in one access group that all
// the maker's programs share: identities, optional data per account, the device identifier and the
// sign-in advice state. The item layout is a format shared with those programs:
//
//   family          service                                    account                   data
//   identity        "com.zantor.common.SSO"                    the user id               form text (SSOIdentity.h)
//   optional data   "com.zantor.sso.optional.1.<key>"          the user id, or "All"     raw bytes
//   device id       "com.zantor.sso.GeneratedDeviceIdentifier" "GeneratedDeviceIdentifier" UTF-8 text
//   advice state    "com.zantor.sso.AuthAdviceState"           "AuthAdviceState"         UTF-8 text
//
// every one readable after first unlock on this device only, in the group "<prefix>.com.zantor.common.SSO",
// where the prefix is the program's team prefix learnt from a probe item in its default group. When
// the group cannot be determined the store works in the program's default group.
//
// Items that other programs wrote are checked before use: an item without account, service or data
// where one is needed, or whose data does not decode, counts as absent and never stops a listing.
//
// Threads: class operations only, callable from any thread; the platform keychain serialises item
// operations. The only state is the cached group name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/security/keychain.h"

class SSOConfiguration;
class SSOIdentity;
class SSOIdentityPrivate;

inline constexpr const char* kSSOKeychainServiceName = "com.zantor.common.SSO";
inline constexpr const char* kSSOGeneratedDeviceIdentifierServiceName = "com.zantor.sso.GeneratedDeviceIdentifier";
inline constexpr const char* kSSOGeneratedDeviceIdentifierAccount = "GeneratedDeviceIdentifier";
inline constexpr const char* kSSOAuthAdviceStateServiceName = "com.zantor.sso.AuthAdviceState";
inline constexpr const char* kSSOAuthAdviceStateAccount = "AuthAdviceState";
inline constexpr const char* kSSOAppIdentifierPrefixServiceName = "com.zantor.sso.GetAppIdentifierPrefix";
inline constexpr const char* kSSOAppIdentifierPrefixAccount = "GetAppIdentifierPrefix";
// The prefix of every optional-data service, whatever its version and key.
inline constexpr const char* kSSOOptionalDataServicePrefix = "com.zantor.sso.optional";
// The account of optional data that belongs to no identity.
inline constexpr const char* kSSOOptionalDataAllAccount = "All";
// Standard user-defaults key of the device identifier's copy.
inline constexpr const char* kSSOGeneratedDeviceIdentifierDefaultsKey = "com.zantor.sso.GeneratedDeviceIdentifier";

// Optional-data keys.
inline constexpr const char* kSSOKeychainOptionalDataAccessToken = "accessToken";
inline constexpr const char* kSSOKeychainOptionalDataKeyFullName = "fullName";
inline constexpr const char* kSSOKeychainOptionalDataServices = "services";
inline constexpr const char* kSSOKeychainOptionalDataLastUsedDate = "lastUsed";
inline constexpr const char* kSSOKeychainOptionalDataAppTable = "appTable";

// One item to write: exactly an account, a service and the value data.
struct SSOKeychainEntry {
  std::string account;
  std::string service;
  platform::Bytes data;
};

using SSOIdentityMap = std::map<std::string, std::shared_ptr<SSOIdentityPrivate>>;

class SSOKeychain {
 public:
  static platform::KeychainAccessibility keychainItemAccessibility() {
    return platform::KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;
  }

  // The platform keychain calls; -50 when the query is missing.
  static platform::KeychainStatus secItemCopyMatching(const std::optional<platform::KeychainQuery>& query,
                                                      std::vector<platform::KeychainItem>* result);
  static platform::KeychainStatus secItemAdd(const std::optional<platform::KeychainItem>& item,
                                             platform::KeychainItem* result);
  static platform::KeychainStatus secItemDelete(const std::optional<platform::KeychainQuery>& query);
  static platform::KeychainStatus secItemUpdate(const std::optional<platform::KeychainQuery>& query,
                                                const std::optional<platform::KeychainItem>& value);
  // Domain "com.zantor.sso.keychain", code = the status, description = string id 43.
  static platform::Error keychainErrorWithStatus(std::int32_t status);

  // The team prefix of the program's default group (adds the probe item when missing); nothing when
  // the probe cannot be read or added.
  static std::optional<std::string> computeAppIdentifierPrefix();
  static std::optional<std::string> sharedAccessGroup();
  // The cached shared group; a failed lookup is retried on the next call.
  static std::optional<std::string> accessGroup();

  // Query shapes; nothing when the id or the service is missing.
  static std::optional<platform::KeychainQuery> queryMatchingID(const std::optional<std::string>& account,
                                                                const std::optional<std::string>& service);
  static std::optional<platform::KeychainQuery> deleteQueryMatchingID(const std::optional<std::string>& account,
                                                                      const std::optional<std::string>& service);
  static platform::KeychainQuery queryAllMatching();
  static platform::KeychainQuery queryForUpdatingKeychainItem(const platform::KeychainItem& item);
  // The attributes of a found item that address it in an update, and those only queries carry.
  static std::vector<std::string> updateQueryKeys();
  static std::vector<std::string> nonCreatableKeys();

  // Adds the item, or updates the one with the same account and service; accessibility as above.
  // The account and service must not be empty (programming error).
  static bool writeSharedKeychain(const SSOKeychainEntry& entry, std::optional<platform::Error>& error);
  // Rewrites every item met with another accessibility; failures are logged and skipped.
  static void updateAccessibilityForKeychainItems(const std::vector<platform::KeychainItem>& items);

  // Every stored identity, keyed by user id, numbered in keychain order. Nothing and the keychain
  // error when the listing fails (-25300 when there is none).
  static std::optional<SSOIdentityMap> identitiesForConfiguration(const std::shared_ptr<SSOConfiguration>& configuration,
                                                                 std::optional<platform::Error>& error);
  // -201 for an identity without refresh token, e-mail or user id.
  static bool writeIdentity(const SSOIdentityPrivate& identity, std::optional<platform::Error>& error);
  // Removes the identity's item; with the last one also the device identifier.
  static bool removeIdentity(const SSOIdentity& identity, std::optional<platform::Error>& error);

  static std::string generatedDeviceIdentifier();
  static bool removeGeneratedDeviceIdentifierError(std::optional<platform::Error>& error);

  static std::optional<std::string> authAdviceState();
  static bool setAuthAdviceState(const std::string& state, std::optional<platform::Error>& error);

  // "com.zantor.sso.optional.1.<key>".
  static std::string optionalDataServiceNameForKey(std::string_view key);
  // Optional data of the identity (nullptr: the account "All"); nothing on any failure.
  static std::optional<platform::Bytes> optionalDataForKey(std::string_view key, const SSOIdentity* identity);
  // Skips the write when equal bytes are stored.
  static bool setOptionalData(const platform::Bytes& contents, std::string_view key, const SSOIdentity* identity,
                              std::optional<platform::Error>& error);
  static void removeOptionalDataForKey(std::string_view key, const SSOIdentity* identity);
  // Removes every optional-data item of the identity's account, whatever its version and key.
  static void removeAllOptionalDataForIdentity(const SSOIdentity* identity);

  // Forgets the cached group name (tests that switch keychains).
  static void resetAccessGroupCache();
};
