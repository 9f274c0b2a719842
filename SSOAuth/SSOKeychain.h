// The sign-in library's keychain: the identities, their optional data, the device identifier and
// the advice state, over the shared item layer of SSOSharedKeychain (keychain/SSOSharedKeychain.h,
// which documents the item layout shared with the maker's other programs), with the library's
// errors.
//
// Items that other programs wrote are checked before use: an item without account, service or data
// where one is needed, or whose data does not decode, counts as absent and never stops a listing.
//
// Threads: class operations only, callable from any thread; the platform keychain serialises item
// operations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SSOAuth/keychain/SSOSharedKeychain.h"
#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/security/keychain.h"

class SSOConfiguration;
class SSOIdentity;
class SSOIdentityPrivate;

// Optional-data keys.
inline constexpr const char* kSSOKeychainOptionalDataAccessToken = "accessToken";
inline constexpr const char* kSSOKeychainOptionalDataKeyFullName = "fullName";
inline constexpr const char* kSSOKeychainOptionalDataServices = "services";
inline constexpr const char* kSSOKeychainOptionalDataLastUsedDate = "lastUsed";
inline constexpr const char* kSSOKeychainOptionalDataAppTable = "appTable";

using SSOIdentityMap = std::map<std::string, std::shared_ptr<SSOIdentityPrivate>>;

class SSOKeychain : public SSOSharedKeychain {
 public:
  // Domain "com.zantor.sso.keychain", code = the status, description = string id 43.
  static platform::Error keychainErrorWithStatus(std::int32_t status);

  // SSOSharedKeychain::writeItem with the failure as the library's keychain error.
  static bool writeSharedKeychain(const SSOKeychainEntry& entry, std::optional<platform::Error>& error);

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
};
