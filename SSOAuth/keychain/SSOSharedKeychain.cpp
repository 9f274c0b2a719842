// The keychain calls, the shared access group, the one write path of every shared item and the
// identity items' form text.
#include "SSOAuth/keychain/SSOSharedKeychain.h"

#include <mutex>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/base/form_text.h"

using platform::Keychain;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainStatus;

namespace {

// Guards the cached access group, which any thread may read or reset.
std::mutex& accessGroupMutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<std::string>& cachedAccessGroup() {
  // Never destroyed: the keychain is used on any thread, also while the program exits.
  static auto* group = new std::optional<std::string>;
  return *group;
}

}  // namespace

// ---- The keychain calls

KeychainStatus SSOSharedKeychain::secItemCopyMatching(const std::optional<KeychainQuery>& query,
                                                std::vector<KeychainItem>* result) {
  // Each of the four calls refuses an absent query or item with kKeychainParam and never calls the
  // keychain.
  if (!query) return platform::kKeychainParam;
  return Keychain::shared()->copyMatching(*query, result);
}

KeychainStatus SSOSharedKeychain::secItemAdd(const std::optional<KeychainItem>& item, KeychainItem* result) {
  if (!item) return platform::kKeychainParam;
  return Keychain::shared()->add(*item, result);
}

KeychainStatus SSOSharedKeychain::secItemDelete(const std::optional<KeychainQuery>& query) {
  if (!query) return platform::kKeychainParam;
  return Keychain::shared()->remove(*query);
}

KeychainStatus SSOSharedKeychain::secItemUpdate(const std::optional<KeychainQuery>& query,
                                          const std::optional<KeychainItem>& value) {
  if (!query || !value) return platform::kKeychainParam;
  return Keychain::shared()->update(*query, *value);
}

// ---- The shared access group

std::optional<std::string> SSOSharedKeychain::computeAppIdentifierPrefix() {
  // A fixed probe item whose stored attributes show the group the keychain gave it. The prefix is
  // taken from that group.
  KeychainQuery probe;
  probe.account = kSSOAppIdentifierPrefixAccount;
  probe.service = kSSOAppIdentifierPrefixServiceName;
  probe.accessible = platform::KeychainAccessibility::Always;
  // The probe lives in the program's default group; a probe of another group says nothing of ours.
  probe.accessGroup = Keychain::shared()->settings().defaultAccessGroup;
  // Asks for the probe's attributes so that the found item carries its access group.
  probe.returnAttributes = true;
  std::vector<KeychainItem> found;
  KeychainStatus status = secItemCopyMatching(probe, &found);
  KeychainItem item;
  // No probe yet: it is added without a group, so the keychain places it itself, and the added
  // item comes back in item.
  if (status == platform::kKeychainItemNotFound) {
    KeychainItem add;
    add.account = probe.account;
    add.service = probe.service;
    add.accessible = probe.accessible;
    status = secItemAdd(add, &item);
    // Another program, started at once, added the probe since it was looked up: that one tells.
    if (status == platform::kKeychainDuplicateItem) status = secItemCopyMatching(probe, &found);
  }
  // After a lookup that found the probe, the found item is used. After a successful add, found
  // stays empty and the item returned by the add is kept.
  if (status == platform::kKeychainSuccess && !found.empty()) item = found.front();
  if (status != platform::kKeychainSuccess) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "Unable to get keychain item to determine bundle prefix: %d",
                                            static_cast<int>(status));
    return std::nullopt;
  }
  // With no group or an empty one, no prefix can be read.
  if (!item.accessGroup || item.accessGroup->empty()) return std::nullopt;
  // The prefix is everything before the first dot, so "P1.a.b" gives "P1". A group with no dot is
  // returned whole.
  return item.accessGroup->substr(0, item.accessGroup->find('.'));
}

std::optional<std::string> SSOSharedKeychain::sharedAccessGroup() {
  auto prefix = computeAppIdentifierPrefix();
  if (!prefix) return std::nullopt;
  // The shared group is the prefix followed by the library's keychain service name.
  return *prefix + "." + kSSOKeychainServiceName;
}

// The lock is held only to read and store the cache, so two threads may both compute the group.
// Only a found group is cached, so a failed lookup is tried again on the next call.
std::optional<std::string> SSOSharedKeychain::accessGroup() {
  {
    std::lock_guard lock(accessGroupMutex());
    if (cachedAccessGroup()) return cachedAccessGroup();
  }
  auto group = sharedAccessGroup();
  if (group) {
    std::lock_guard lock(accessGroupMutex());
    cachedAccessGroup() = group;
  }
  return group;
}

// The next accessGroup() call computes the group again.
void SSOSharedKeychain::resetAccessGroupCache() {
  std::lock_guard lock(accessGroupMutex());
  cachedAccessGroup().reset();
}

// ---- Query shapes

std::optional<KeychainQuery> SSOSharedKeychain::queryMatchingID(const std::optional<std::string>& account,
                                                          const std::optional<std::string>& service) {
  // The read query is the delete query plus returned attributes and data, limited to one item. A
  // missing account or service gives no query, which the keychain calls turn into kKeychainParam.
  auto query = deleteQueryMatchingID(account, service);
  if (!query) return std::nullopt;
  query->returnAttributes = true;
  query->returnData = true;
  query->matchLimit = platform::KeychainMatchLimit::One;
  return query;
}

std::optional<KeychainQuery> SSOSharedKeychain::deleteQueryMatchingID(const std::optional<std::string>& account,
                                                                const std::optional<std::string>& service) {
  if (!account || !service) return std::nullopt;
  KeychainQuery query;
  query.account = account;
  query.service = service;
  // When no group can be found, the query carries no group.
  query.accessGroup = accessGroup();
  return query;
}

// Every item of the library's service in the shared group, with attributes and data.
KeychainQuery SSOSharedKeychain::queryAllMatching() {
  KeychainQuery query;
  query.service = kSSOKeychainServiceName;
  query.returnAttributes = true;
  query.returnData = true;
  query.matchLimit = platform::KeychainMatchLimit::All;
  query.accessGroup = accessGroup();
  return query;
}

// Matches the item exactly as found, by class, account, group and service.
KeychainQuery SSOSharedKeychain::queryForUpdatingKeychainItem(const KeychainItem& item) {
  KeychainQuery query;
  query.itemClass = item.itemClass;
  query.account = item.account;
  query.accessGroup = item.accessGroup;
  query.service = item.service;
  return query;
}

// The four attributes that queryForUpdatingKeychainItem copies from an item.
std::vector<std::string> SSOSharedKeychain::updateQueryKeys() { return {"account", "accessGroup", "service", "class"}; }

// Query-only settings, which are not part of a stored item.
std::vector<std::string> SSOSharedKeychain::nonCreatableKeys() { return {"returnAttributes", "returnData", "matchLimit"}; }

// ---- Writing

KeychainStatus SSOSharedKeychain::writeItem(const SSOKeychainEntry& entry) {
  // Account and service are the item's identity; both lookup and update depend on them.
  PLATFORM_ASSERT(!entry.account.empty(), "Dictionary must contain kSecAttrAccount");
  PLATFORM_ASSERT(!entry.service.empty(), "Dictionary must contain kSecAttrService");
  KeychainItem item;
  item.account = entry.account;
  item.service = entry.service;
  item.data = entry.data;
  // A new item goes into the shared group with the library's accessibility.
  item.accessGroup = accessGroup();
  item.accessible = keychainItemAccessibility();

  const auto lookup = queryMatchingID(entry.account, entry.service);
  std::vector<KeychainItem> found;
  KeychainStatus status = secItemCopyMatching(lookup, &found);
  if (status == platform::kKeychainItemNotFound) {
    status = secItemAdd(item, nullptr);
    // Any result other than a duplicate ends the write, whether it is success or a logged failure.
    if (status != platform::kKeychainDuplicateItem) {
      if (status != platform::kKeychainSuccess) {
        NFKLogger::sharedLogger()->logFuncError(__func__, "Keychain Error: Unable to add new item: %d", static_cast<int>(status));
      }
      return status;
    }
    // Another program, started at once, added the item since it was looked up: this write updates it.
    status = secItemCopyMatching(lookup, &found);
  }
  // A successful lookup that returns nothing is reported as kKeychainItemNotFound, never as
  // success.
  if (status != platform::kKeychainSuccess || found.empty()) {
    NFKLogger::sharedLogger()->logFuncError(
        __func__, "Keychain Error: fatal error when reading from keychain during update: %d", static_cast<int>(status));
    return status == platform::kKeychainSuccess ? platform::kKeychainItemNotFound : status;
  }
  // The item stays in the group it was found in.
  KeychainItem changes = item;
  changes.accessGroup.reset();
  // The update matches the item that was found and writes account, service, data and
  // accessibility.
  status = secItemUpdate(queryForUpdatingKeychainItem(found.front()), changes);
  if (status != platform::kKeychainSuccess) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "Keychain Error: Unable to update values: %d", static_cast<int>(status));
  }
  return status;
}

void SSOSharedKeychain::updateAccessibilityForKeychainItems(const std::vector<KeychainItem>& items) {
  for (const auto& item : items) {
    // Items already at the library's accessibility are left alone.
    if (item.accessible == keychainItemAccessibility()) continue;
    // An item without account, service or data cannot be rewritten as one of ours; leave it.
    if (!item.account || item.account->empty() || !item.service || item.service->empty() || !item.data) continue;
    // writeItem finds the existing item and updates it, which sets its accessibility to the
    // library's.
    KeychainStatus status = writeItem({*item.account, *item.service, *item.data});
    if (status != platform::kKeychainSuccess) {
      NFKLogger::sharedLogger()->logFuncError(__func__, "Error updating keychain: %@ %d", *item.service,
                                              static_cast<int>(status));
    }
  }
}

// ---- Identity items

namespace {

// The field names of the credential's form text.
constexpr const char* kFormRefreshToken = "refreshToken";
constexpr const char* kFormUserEmail = "userEmail";
constexpr const char* kFormUserID = "userID";

}  // namespace

std::string SSOIdentityCredential::formText() const {
  return platform::formText({{kFormRefreshToken, refreshToken}, {kFormUserEmail, userEmail}, {kFormUserID, userID}});
}

std::optional<SSOIdentityCredential> SSOIdentityCredential::fromFormText(std::string_view text) {
  platform::FormFields fields = platform::formFields(text);
  // A missing field reads as empty, which the check below rejects.
  auto field = [&](const char* name) -> std::string {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  SSOIdentityCredential credential{field(kFormRefreshToken), field(kFormUserEmail), field(kFormUserID)};
  // All three fields are needed; a credential with any of them empty is refused.
  if (credential.refreshToken.empty() || credential.userEmail.empty() || credential.userID.empty()) return std::nullopt;
  return credential;
}

KeychainStatus SSOSharedKeychain::writeIdentityCredential(const SSOIdentityCredential& credential) {
  // The same three fields that fromFormText requires; a credential missing any is refused with
  // kKeychainParam before any keychain call.
  if (credential.refreshToken.empty() || credential.userEmail.empty() || credential.userID.empty()) {
    return platform::kKeychainParam;
  }
  const std::string text = credential.formText();
  // Stored under the user ID as account and the library's service name, with the form text as its
  // data.
  return writeItem({credential.userID, kSSOKeychainServiceName, platform::Bytes(text.begin(), text.end())});
}
