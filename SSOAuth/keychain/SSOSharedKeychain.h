// The shared sign-in keychain without the sign-in itself: the item layout every program of the
// maker shares, the shared access group, the query shapes and the one write path of every item, and
// the text form of a stored identity. Programs that only put items in place (the stand-in main app)
// link this and nothing of HTTP or OAuth; SSOKeychain (SSOKeychain.h) builds the identities, their
// optional data and the library's errors on it.
//
// The item layout:
//
//   family          service                                    account                   data
//   identity        "com.zantor.common.SSO"                    the user id               form text (below)
//   optional data   "com.zantor.sso.optional.1.<key>"          the user id, or "All"     raw bytes
//   device id       "com.zantor.sso.GeneratedDeviceIdentifier" "GeneratedDeviceIdentifier" UTF-8 text
//   advice state    "com.zantor.sso.AuthAdviceState"           "AuthAdviceState"         UTF-8 text
//
// every one readable after first unlock on this device only, in the group "<prefix>.com.zantor.common.SSO",
// where the prefix is the program's team prefix learnt from a probe item in its default group. When
// the group cannot be determined the store works in the program's default group.
//
// Threads: class operations only, callable from any thread; the platform keychain serialises item
// operations. The only state is the cached group name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/security/keychain.h"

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

// One item to write: exactly an account, a service and the value data.
struct SSOKeychainEntry {
  std::string account;
  std::string service;
  platform::Bytes data;
};

// What an identity item holds: the form text "refreshToken=…&userEmail=…&userID=…".
struct SSOIdentityCredential {
  std::string refreshToken;
  std::string userEmail;
  std::string userID;

  // The item's data; the three fields must not be empty (an item without one reads as none).
  std::string formText() const;
  // Nothing when the text lacks one of the three or has it empty.
  static std::optional<SSOIdentityCredential> fromFormText(std::string_view text);
};

class SSOSharedKeychain {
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

  // The team prefix of the program's default group (adds the probe item when missing); nothing when
  // the probe cannot be read or added.
  static std::optional<std::string> computeAppIdentifierPrefix();
  static std::optional<std::string> sharedAccessGroup();
  // The cached shared group; a failed lookup is retried on the next call.
  static std::optional<std::string> accessGroup();
  // Forgets the cached group name (tests that switch keychains).
  static void resetAccessGroupCache();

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
  // The account and service must not be empty (programming error). Failures are logged; the answer
  // is the keychain's status.
  static platform::KeychainStatus writeItem(const SSOKeychainEntry& entry);
  // Rewrites every item met with another accessibility; failures are logged and skipped.
  static void updateAccessibilityForKeychainItems(const std::vector<platform::KeychainItem>& items);

  // The identity item of `credential` (its user id as account); a failure is logged and answered
  // with the keychain's status.
  static platform::KeychainStatus writeIdentityCredential(const SSOIdentityCredential& credential);
};
