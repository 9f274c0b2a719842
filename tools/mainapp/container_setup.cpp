/*
 * Opens the notes store through NTRStoreManager and turns each step into either report text or an
 * error. All three steps go through setUpStore: createStore and addAccount let it create a missing
 * store, while openStore does not. Failures found by this file's own checks carry the "mainapp"
 * domain with codes 1 to 3, and errors from setting up the store pass through unchanged.
 */
#include "tools/mainapp/container_setup.h"

#include <memory>

#include "platform/base/file_manager.h"
#include "Source/Store/NTRStoreManager.h"

namespace mainapp {

namespace {

std::string storePathText(const NTRStoreManager& manager) {
  return manager.coreDataManager()->coordinator()->store()->path().string();
}

}  // namespace

platform::Expected<std::shared_ptr<NTRStoreManager>> setUpStore(bool create) {
  auto manager = std::make_shared<NTRStoreManager>();
  std::optional<platform::Error> error;
  // setupStore reports failure only through the optional it fills; when that is set, the manager
  // is dropped and the error is returned.
  manager->setupStore(create, error);
  if (error) return *error;
  return manager;
}

platform::Expected<std::string> createStore() {
  auto manager = setUpStore(true);
  if (!manager) return manager.error();
  return "Notes store ready: " + storePathText(**manager);
}

platform::Expected<std::string> addAccount(const std::string& accountId, const std::string& email) {
  // This check runs before the store is set up, so a refused id never creates the store.
  if (!platform::isSafePathComponent(accountId))
    return platform::Error::withDescription("mainapp", 1, "The account id \"" + accountId + "\" cannot be a file name.");
  auto manager = setUpStore(true);
  if (!manager) return manager.error();
  auto accounts = (*manager)->accountStore();
  // An id already in the store gives a success line that names the existing account, not an error,
  // and the email given is ignored.
  if (auto existing = accounts->getAccountById(accountId))
    return "Account " + accountId + " is already there (" + existing->accountName().value_or("") + ")";
  auto account = accounts->createAccountWithId(accountId, email);
  if (!account)
    return platform::Error::withDescription("mainapp", 2,
                                            "The account could not be saved: " + account.error().localizedDescription());
  return "Added account " + accountId + " (" + (*account)->accountName().value_or("") + ")";
}

platform::Expected<std::vector<std::string>> openStore() {
  auto manager = setUpStore(false);
  if (!manager) return manager.error();
  auto accounts = (*manager)->accountStore()->getAccounts();
  if (!accounts) return platform::Error::withDescription("mainapp", 3, "The accounts could not be read.");
  std::vector<std::string> lines;
  // One account reads "1 account"; zero or several take the plural.
  lines.push_back("Opened " + storePathText(**manager) + " without creating it: " + std::to_string(accounts->size()) +
                  (accounts->size() == 1 ? " account" : " accounts"));
  for (const auto& account : *accounts)
    lines.push_back("  " + account->accountId().value_or("") + " " + account->accountName().value_or(""));
  return lines;
}

}  // namespace mainapp
