/*
 * Takes a snapshot of the shared keychain's items, grouped by account, and puts them back. read
 * fetches every item of the access group and keeps those isAccountItem accepts, keyed by user id
 * and then by service. restore reads again and walks the union of user ids from both snapshots.
 * Each account that changed is either reported as gone or rewritten through putItemsBack. Results
 * and failures come back as text lines, one set per account.
 */
#include "tools/mainapp/signin/keychain_accounts.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "SSOAuth/SSOKeychain.h"
#include "tools/mainapp/signin/accounts.h"

namespace mainapp_signin {

namespace {

using AccountItems = std::map<std::string, platform::Bytes>;  // by service

bool isAccountItem(const std::string& service, const std::string& account) {
  // The identity item always belongs to an account.
  if (service == kSSOKeychainServiceName) return true;
  // Optional data counts when its service has the prefix, except the entry stored under the
  // all-accounts account name.
  return service.rfind(kSSOOptionalDataServicePrefix, 0) == 0 && account != kSSOOptionalDataAllAccount;
}

// "dan@zmail.com (1004)" from the account's identity item, else the user id.
std::string accountText(const std::string& userID, const AccountItems& items) {
  const auto identity = items.find(kSSOKeychainServiceName);
  // Without an identity item, or when its text does not parse, the text is only the user id.
  if (identity == items.end()) return userID;
  const auto credential =
      SSOIdentityCredential::fromFormText(std::string(identity->second.begin(), identity->second.end()));
  return credential ? credential->userEmail + " (" + userID + ")" : userID;
}

std::string statusText(platform::KeychainStatus status) { return "the keychain answered " + std::to_string(status); }

// Makes the account's items those of `before`; what failed, by service.
std::vector<std::string> putItemsBack(const std::string& userID, const AccountItems& before, const AccountItems& after) {
  std::vector<std::string> failures;
  // Optional data first, the identity item last, as the library signs an account out.
  std::vector<std::string> added;
  for (const auto& [service, data] : after)
    if (!before.contains(service)) added.push_back(service);
  // Moves the identity service to the end and keeps the others in order: identity, optA, optB
  // becomes optA, optB, identity.
  std::stable_partition(added.begin(), added.end(),
                        [](const std::string& service) { return service != kSSOKeychainServiceName; });
  for (const auto& service : added) {
    const auto status = SSOSharedKeychain::secItemDelete(SSOSharedKeychain::deleteQueryMatchingID(userID, service));
    // An item that is already missing counts as removed.
    if (status != platform::kKeychainSuccess && status != platform::kKeychainItemNotFound)
      failures.push_back(service + " not removed: " + statusText(status));
  }
  for (const auto& [service, data] : before) {
    const auto current = after.find(service);
    // Services whose data is unchanged are skipped. Changed or missing ones are written back with
    // their old data.
    if (current != after.end() && current->second == data) continue;
    const auto status = SSOSharedKeychain::writeItem({userID, service, data});
    if (status != platform::kKeychainSuccess) failures.push_back(service + " not written back: " + statusText(status));
  }
  return failures;
}

}  // namespace

platform::Expected<KeychainAccounts> KeychainAccounts::read() {
  // Every family of the shared group; the accounts' ones are picked below.
  platform::KeychainQuery query;
  query.accessGroup = SSOSharedKeychain::accessGroup();
  query.matchLimit = platform::KeychainMatchLimit::All;
  query.returnAttributes = true;
  query.returnData = true;
  std::vector<platform::KeychainItem> items;
  const auto status = SSOSharedKeychain::secItemCopyMatching(query, &items);
  // Item-not-found is treated as an empty keychain, giving an empty snapshot rather than an error.
  if (status != platform::kKeychainSuccess && status != platform::kKeychainItemNotFound)
    return SSOKeychain::keychainErrorWithStatus(status);
  KeychainAccounts snapshot;
  for (const auto& item : items) {
    // Items that lack an account, a service or data are left out.
    if (item.account && item.service && item.data && isAccountItem(*item.service, *item.account))
      snapshot.accounts_[*item.account][*item.service] = *item.data;
  }
  return snapshot;
}

KeychainAccounts::Restored KeychainAccounts::restore() const {
  Restored restored;
  const auto now = read();
  if (!now) {
    restored.failures.push_back("the shared keychain could not be read: " + describe(now.error()));
    return restored;
  }
  std::set<std::string> userIDs;
  for (const auto& [userID, items] : accounts_) userIDs.insert(userID);
  for (const auto& [userID, items] : now->accounts_) userIDs.insert(userID);
  // An empty item set stands for an account missing on one side, so before and after can always be
  // compared.
  const Items none;
  for (const auto& userID : userIDs) {
    const auto wasThere = accounts_.find(userID);
    const auto isThere = now->accounts_.find(userID);
    const Items& before = wasThere == accounts_.end() ? none : wasThere->second;
    const Items& after = isThere == now->accounts_.end() ? none : isThere->second;
    if (before == after) continue;
    const bool wasSignedIn = before.contains(kSSOKeychainServiceName);
    const bool isSignedIn = after.contains(kSSOKeychainServiceName);
    // Uses the current items when the account is signed in now, so that an account the flow added
    // shows its e-mail.
    const std::string account = accountText(userID, isSignedIn ? after : before);
    if (wasSignedIn && !isSignedIn) {
      restored.lines.push_back(account + " was removed during the flow and stays removed");
      continue;
    }
    const auto failures = putItemsBack(userID, before, after);
    for (const auto& failure : failures) restored.failures.push_back(account + ": " + failure);
    if (!failures.empty()) continue;
    // Example: before had no identity item and after has one, so the line says the account was
    // signed out again.
    restored.lines.push_back(isSignedIn && !wasSignedIn ? "signed out " + account + " again, whom the flow signed in"
                                                        : "put " + account + " back as it was before the flow");
  }
  return restored;
}

}  // namespace mainapp_signin
