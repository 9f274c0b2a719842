// The sign-in's generic-password items over the platform keychain.
#include "fetcher/signin_view/NFKOAuth2Keychain.h"

namespace {

std::shared_ptr<NFKOAuth2Keychain>& defaultInstance() {
  // Never destroyed: tokens are stored on any thread, also while the program exits.
  static auto* instance = new std::shared_ptr<NFKOAuth2Keychain>;
  return *instance;
}

// Sets the error only when a place for it is given, and always returns false so callers can return
// it directly; code may be a keychain status rather than a domain constant.
bool fail(std::optional<platform::Error>* error, std::int64_t code) {
  if (error) *error = platform::Error(kNFKOAuth2KeychainErrorDomain, code);
  return false;
}

}  // namespace

NFKOAuth2Keychain::NFKOAuth2Keychain(std::shared_ptr<platform::Keychain> keychain) : keychain_(std::move(keychain)) {}

std::shared_ptr<NFKOAuth2Keychain> NFKOAuth2Keychain::defaultKeychain() {
  auto& instance = defaultInstance();
  // The default is created lazily, so after setDefaultKeychain(nullptr) the next call makes a
  // fresh one.
  if (!instance) instance = std::make_shared<NFKOAuth2Keychain>();
  return instance;
}

void NFKOAuth2Keychain::setDefaultKeychain(std::shared_ptr<NFKOAuth2Keychain> keychain) {
  defaultInstance() = std::move(keychain);
}

std::shared_ptr<platform::Keychain> NFKOAuth2Keychain::keychain() const {
  // A null keychain_ is resolved to the platform's shared keychain at each call rather than once.
  return keychain_ ? keychain_ : platform::Keychain::shared();
}

// The item class, generic "OAuth", service and account are the same fields setPassword writes, so
// reading, removing and setting all address the same item.
platform::KeychainQuery NFKOAuth2Keychain::keychainQueryForService(const std::string& service,
                                                                   const std::string& account) {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::GenericPassword;
  query.generic = "OAuth";
  query.account = account;
  query.service = service;
  return query;
}

std::optional<std::string> NFKOAuth2Keychain::passwordForService(const std::string& service, const std::string& account,
                                                                 std::optional<platform::Error>* error) {
  if (service.empty() || account.empty()) {
    fail(error, kNFKOAuth2KeychainErrorBadArguments);
    return std::nullopt;
  }
  auto query = keychainQueryForService(service, account);
  query.matchLimit = platform::KeychainMatchLimit::One;
  query.returnData = true;
  std::vector<platform::KeychainItem> results;
  auto status = keychain()->copyMatching(query, &results);
  // Any status other than success is passed on as the error code itself.
  if (status != platform::kKeychainSuccess) {
    fail(error, status);
    return std::nullopt;
  }
  // A successful query with no item or no data returns nothing and leaves the error untouched.
  if (results.empty() || !results.front().data) return std::nullopt;
  const auto& data = *results.front().data;
  return std::string(data.begin(), data.end());
}

bool NFKOAuth2Keychain::removePasswordForService(const std::string& service, const std::string& account,
                                                 std::optional<platform::Error>* error) {
  if (service.empty() || account.empty()) return fail(error, kNFKOAuth2KeychainErrorBadArguments);
  auto status = keychain()->remove(keychainQueryForService(service, account));
  // Any status other than success fails, so whether a missing item counts as failure depends on
  // the platform keychain's status.
  if (status != platform::kKeychainSuccess) return fail(error, status);
  return true;
}

bool NFKOAuth2Keychain::setPassword(const std::string& password, const std::string& service,
                                    std::optional<platform::KeychainAccessibility> accessibility,
                                    const std::string& account, std::optional<platform::Error>* error) {
  if (service.empty() || account.empty()) return fail(error, kNFKOAuth2KeychainErrorBadArguments);
  // The old item goes first, whatever follows; not finding one is no failure.
  (void)keychain()->remove(keychainQueryForService(service, account));
  // The old item is already gone at this point, so an empty password deletes the stored one and
  // still reports bad arguments.
  if (password.empty()) return fail(error, kNFKOAuth2KeychainErrorBadArguments);
  platform::KeychainItem item;
  item.itemClass = platform::KeychainItemClass::GenericPassword;
  item.generic = "OAuth";
  item.service = service;
  item.account = account;
  // With no accessibility given, the item's accessible field stays empty and the keychain applies
  // its own default.
  item.accessible = accessibility;
  item.data = platform::Bytes(password.begin(), password.end());
  auto status = keychain()->add(item);
  if (status != platform::kKeychainSuccess) return fail(error, status);
  return true;
}

std::string NFKOAuth2Keychain::keyForService(const std::string& service, const std::string& account) {
  // The fixed prefix is followed directly by service and then account, with no separator between
  // them.
  return "com.zantor.NFKOAuth." + service + account;
}
