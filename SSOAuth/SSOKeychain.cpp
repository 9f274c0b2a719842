// The library's keychain errors over the shared item layer.
#include "SSOAuth/SSOKeychain.h"

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOResources.h"

// The raw keychain status becomes the error code, under the keychain error domain with a localized
// description.
platform::Error SSOKeychain::keychainErrorWithStatus(std::int32_t status) {
  return platform::Error::withDescription(kSSOErrorKeychainDomain, status, SSOLocalizedString(SSOStringIDErrorKeychain));
}

// True on success with `error` untouched; otherwise `error` is set and false returned.
bool SSOKeychain::writeSharedKeychain(const SSOKeychainEntry& entry, std::optional<platform::Error>& error) {
  platform::KeychainStatus status = writeItem(entry);
  if (status == platform::kKeychainSuccess) return true;
  error = keychainErrorWithStatus(status);
  return false;
}
