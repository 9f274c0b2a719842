// The small generic-password store under the web sign-in screen: one item per service and account,
// tagged with the generic attribute "OAuth", in the platform keychain (encrypted on disk).
//
// Errors are of kNFKOAuth2KeychainErrorDomain: the code is the keychain's status, or -1301 for an
// empty service, account or password.
//
// The default instance is made on first use and is meant for the main thread; the methods are
// virtual so that a test can stand in for the keychain.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/security/keychain.h"

inline constexpr const char* kNFKOAuth2KeychainErrorDomain = "com.zantor.NFKOAuthKeychain";
// Bad arguments (an empty service, account or password).
inline constexpr std::int64_t kNFKOAuth2KeychainErrorBadArguments = -1301;

class NFKOAuth2Keychain {
 public:
  // A store over `keychain`; none: the process's keychain at each call.
  explicit NFKOAuth2Keychain(std::shared_ptr<platform::Keychain> keychain = nullptr);
  virtual ~NFKOAuth2Keychain() = default;

  static std::shared_ptr<NFKOAuth2Keychain> defaultKeychain();
  // Replaces the default instance (nullptr: a new one over the process's keychain at next use).
  static void setDefaultKeychain(std::shared_ptr<NFKOAuth2Keychain> keychain);

  // {generic password, generic "OAuth", account, service}.
  static platform::KeychainQuery keychainQueryForService(const std::string& service, const std::string& account);

  // The item's data as UTF-8 text; nothing, without error, for an item without data; nothing with
  // the status for a failure (not found included).
  virtual std::optional<std::string> passwordForService(const std::string& service, const std::string& account,
                                                        std::optional<platform::Error>* error = nullptr);
  virtual bool removePasswordForService(const std::string& service, const std::string& account,
                                        std::optional<platform::Error>* error = nullptr);
  // Deletes the old item first; an empty password then fails with -1301 (the old item is gone).
  virtual bool setPassword(const std::string& password, const std::string& service,
                           std::optional<platform::KeychainAccessibility> accessibility, const std::string& account,
                           std::optional<platform::Error>* error = nullptr);
  // "com.zantor.NFKOAuth.<service><account>".
  static std::string keyForService(const std::string& service, const std::string& account);

 private:
  std::shared_ptr<platform::Keychain> keychain() const;

  std::shared_ptr<platform::Keychain> keychain_;
};
