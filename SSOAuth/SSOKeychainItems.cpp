// The item families of the shared keychain: identities, the device identifier, the advice state and
// optional data per account.
#include <algorithm>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOResources.h"
#include "SSOAuth/internal/SSOBytes.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/base/user_defaults.h"
#include "platform/base/uuid.h"
#include "platform/base/vendor_identifier.h"

using platform::KeychainItem;
using platform::KeychainStatus;
using sso_internal::bytesOf;
using sso_internal::utf8Text;

namespace {

// The account of an identity's optional data.
std::string optionalDataAccount(const SSOIdentity* identity) {
  // A null identity, or one without a user id, uses the single all-account, so all such callers
  // read and write the same optional data.
  std::optional<std::string> userID = identity ? identity->userID() : std::nullopt;
  return userID ? *userID : kSSOOptionalDataAllAccount;
}

// The data of the one item (account, service), with its status.
KeychainStatus readItem(const std::string& account, const std::string& service, std::vector<KeychainItem>& found) {
  // Looks up by account and service, filling `found` with the matches.
  return SSOKeychain::secItemCopyMatching(SSOKeychain::queryMatchingID(account, service), &found);
}

}  // namespace

// ---- Identities

std::optional<SSOIdentityMap> SSOKeychain::identitiesForConfiguration(
    const std::shared_ptr<SSOConfiguration>& configuration, std::optional<platform::Error>& error) {
  // Any listing failure, including having no items at all, returns nothing with the keychain error
  // rather than an empty map.
  std::vector<KeychainItem> items;
  KeychainStatus status = secItemCopyMatching(queryAllMatching(), &items);
  if (status != platform::kKeychainSuccess) {
    error = keychainErrorWithStatus(status);
    return std::nullopt;
  }
  SSOIdentityMap identities;
  for (std::size_t position = 0; position < items.size(); ++position) {
    auto identity = SSOIdentityPrivate::make(configuration, items[position]);
    // The display index is the position in the whole listing, counting items that are then passed
    // over: items A, bad, B give A 0 and B 2.
    identity->setDisplayIndex(static_cast<std::int64_t>(position));
    // An item whose data names no user id cannot be keyed: it is passed over. Of two items naming
    // one user id the first listed counts.
    auto userID = identity->userID();
    if (userID && !userID->empty()) identities.emplace(*userID, identity);
  }
  // Accessibility is updated for every listed item, including those passed over.
  updateAccessibilityForKeychainItems(items);
  return identities;
}

bool SSOKeychain::writeIdentity(const SSOIdentityPrivate& identity, std::optional<platform::Error>& error) {
  auto item = identity.keychainItem();
  // An identity with no keychain item fails with an error in the library's own domain, not a
  // keychain status.
  if (!item) {
    platform::InfoDictionary info;
    info[platform::kLocalizedDescriptionKey] = SSOLocalizedString(SSOStringIDErrorKeychain);
    info[kSSOErrorDebugDescriptionKey] = std::string("Attempted to write an identity with no auth token.");
    error = platform::Error(kSSOErrorDomain, SSOErrorCodeKeychainNoAuthToken, std::move(info));
    return false;
  }
  // Both the item's account and data are dereferenced, so keychainItem must fill them whenever it
  // returns an item.
  return writeSharedKeychain({*item->account, kSSOKeychainServiceName, *item->data}, error);
}

bool SSOKeychain::removeIdentity(const SSOIdentity& identity, std::optional<platform::Error>& error) {
  // A failed delete, including one for an identity already gone, is logged and returned as an
  // error, and the device identifier is kept.
  KeychainStatus status = secItemDelete(deleteQueryMatchingID(identity.userID(), std::string(kSSOKeychainServiceName)));
  if (status != platform::kKeychainSuccess) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "Keychain Error: Unable to remove identity: %d", static_cast<int>(status));
    error = keychainErrorWithStatus(status);
    return false;
  }
  // With a null result list the query only tests existence; when no identity is left the device
  // identifier is deleted and its outcome returned, while any other status of the test keeps it
  // and reports success.
  if (secItemCopyMatching(queryAllMatching(), nullptr) == platform::kKeychainItemNotFound) {
    return removeGeneratedDeviceIdentifierError(error);
  }
  return true;
}

// ---- Device identifier

std::string SSOKeychain::generatedDeviceIdentifier() {
  // There are three cases: a stored non-empty identifier is used as is; no item, or an empty or
  // undecodable one, makes a new identifier and stores it; any other keychain failure falls back
  // to the defaults copy and makes a new identifier only when that copy is empty, without storing
  // it in the keychain.
  std::vector<KeychainItem> found;
  KeychainStatus status = readItem(kSSOGeneratedDeviceIdentifierAccount, kSSOGeneratedDeviceIdentifierServiceName, found);
  std::string identifier;
  if (status == platform::kKeychainSuccess) {
    auto text = !found.empty() && found.front().data ? utf8Text(*found.front().data) : std::nullopt;
    if (text && !text->empty()) {
      identifier = *text;
    } else {
      status = platform::kKeychainItemNotFound;  // empty or undecodable counts as not found
    }
  }
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // The defaults copy is read only on real keychain errors; when there is no item, a fresh
  // identifier is made instead of reusing it.
  if (status != platform::kKeychainSuccess && status != platform::kKeychainItemNotFound) {
    identifier = defaults->stringForKey(kSSOGeneratedDeviceIdentifierDefaultsKey).value_or("");
  }
  if (status != platform::kKeychainSuccess && identifier.empty()) {
    auto vendor = platform::vendorIdentifier();
    // The vendor identifier is used unless it is absent or equal to this fixed value; otherwise a
    // random UUID string is used.
    identifier = vendor && *vendor != "00000000-0000-0000-0000-000000000000" ? *vendor : platform::makeUUIDString();
  }
  if (status == platform::kKeychainItemNotFound) {
    // The keychain write's failure is ignored; the identifier is still returned and copied to the
    // defaults below.
    std::optional<platform::Error> ignored;
    (void)writeSharedKeychain(
        {kSSOGeneratedDeviceIdentifierAccount, kSSOGeneratedDeviceIdentifierServiceName, bytesOf(identifier)}, ignored);
  }
  // The defaults keep a copy for when the keychain cannot be read. Every request that names the
  // device asks for the identifier: the copy is written only when it differs.
  if (defaults->stringForKey(kSSOGeneratedDeviceIdentifierDefaultsKey) != identifier &&
      !defaults->setObject(platform::PropertyList(identifier), kSSOGeneratedDeviceIdentifierDefaultsKey)) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "Unable to keep the device identifier in the user defaults");
  }
  return identifier;
}

bool SSOKeychain::removeGeneratedDeviceIdentifierError(std::optional<platform::Error>& error) {
  // Any status but success, including a missing item, is an error, which removeIdentity passes on.
  KeychainStatus status = secItemDelete(deleteQueryMatchingID(std::string(kSSOGeneratedDeviceIdentifierAccount),
                                                              std::string(kSSOGeneratedDeviceIdentifierServiceName)));
  if (status != platform::kKeychainSuccess) {
    error = keychainErrorWithStatus(status);
    return false;
  }
  return true;
}

// ---- Advice state

std::optional<std::string> SSOKeychain::authAdviceState() {
  std::vector<KeychainItem> found;
  // A read failure, no match or an item without data gives nothing.
  if (readItem(kSSOAuthAdviceStateAccount, kSSOAuthAdviceStateServiceName, found) != platform::kKeychainSuccess ||
      found.empty() || !found.front().data) {
    return std::nullopt;
  }
  return utf8Text(*found.front().data);
}

bool SSOKeychain::setAuthAdviceState(const std::string& state, std::optional<platform::Error>& error) {
  // Stores the state as UTF-8 bytes under the advice account; the advice request ignores a failure
  // here.
  return writeSharedKeychain({kSSOAuthAdviceStateAccount, kSSOAuthAdviceStateServiceName, bytesOf(state)}, error);
}

// ---- Optional data

std::string SSOKeychain::optionalDataServiceNameForKey(std::string_view key) {
  // Key "fullName" gives the prefix, then ".1.", then "fullName"; removeAllOptionalDataForIdentity
  // matches only the prefix.
  return std::string(kSSOOptionalDataServicePrefix) + ".1." + std::string(key);
}

std::optional<platform::Bytes> SSOKeychain::optionalDataForKey(std::string_view key, const SSOIdentity* identity) {
  std::vector<KeychainItem> found;
  if (readItem(optionalDataAccount(identity), optionalDataServiceNameForKey(key), found) != platform::kKeychainSuccess ||
      found.empty()) {
    return std::nullopt;
  }
  // Each successful read also updates that item's accessibility.
  updateAccessibilityForKeychainItems({found.front()});
  // An item found without data also gives nothing.
  return found.front().data;
}

bool SSOKeychain::setOptionalData(const platform::Bytes& contents, std::string_view key, const SSOIdentity* identity,
                                  std::optional<platform::Error>& error) {
  // A read that fails or finds no item never equals the contents, so it falls through to the
  // write; only equal stored bytes skip it.
  if (optionalDataForKey(key, identity) == contents) return true;
  return writeSharedKeychain({optionalDataAccount(identity), optionalDataServiceNameForKey(key), contents}, error);
}

// The delete's status is ignored, so removing a missing item quietly does nothing.
void SSOKeychain::removeOptionalDataForKey(std::string_view key, const SSOIdentity* identity) {
  (void)secItemDelete(deleteQueryMatchingID(optionalDataAccount(identity), optionalDataServiceNameForKey(key)));
}

void SSOKeychain::removeAllOptionalDataForIdentity(const SSOIdentity* identity) {
  // The all-items query is widened to every service and narrowed to the identity's account.
  platform::KeychainQuery query = queryAllMatching();
  query.service.reset();
  query.account = optionalDataAccount(identity);
  std::vector<KeychainItem> items;
  // A failed or empty listing removes nothing.
  if (secItemCopyMatching(query, &items) != platform::kKeychainSuccess) return;
  for (const auto& item : items) {
    // Only services beginning with the optional-data prefix are deleted (rfind at 0 tests a
    // prefix); other services under the same account stay, and each delete's status is ignored.
    if (!item.service || item.service->rfind(kSSOOptionalDataServicePrefix, 0) != 0) continue;
    (void)secItemDelete(deleteQueryMatchingID(query.account, item.service));
  }
}
