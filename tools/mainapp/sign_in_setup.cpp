/*
 * Signs an account in for the extensions. addSignedInAccount reads the add-account command, adds
 * the account to the notes store with addAccount, and then uses storeIdentity to write a
 * credential of refresh token, e-mail and user id to the shared keychain. The two steps run in
 * that order and stop at the first failure, so a keychain failure is reported after the account
 * has already been added.
 */
#include "tools/mainapp/sign_in_setup.h"

#include <cstdint>

#include "SSOAuth/keychain/SSOSharedKeychain.h"
#include "platform/base/random.h"
#include "platform/security/digest.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

std::string madeUpRefreshToken() {
  std::uint8_t bytes[16];
  platform::secureRandomBytes(bytes, sizeof bytes);
  // 16 random bytes give 32 hex digits, so a made-up token is rt- followed by those digits, 35
  // characters in all.
  return "rt-" + platform::lowercaseHex(bytes);
}

}  // namespace

bool isEmailAddress(const std::string& text) {
  // Examples: a@b passes, since no dot is needed. @b and a@ fail because one side is empty, a@b@c
  // fails for its second @, and a b@c fails for its blank.
  const auto at = text.find('@');
  return at != std::string::npos && at > 0 && at + 1 < text.size() && text.find('@', at + 1) == std::string::npos &&
         text.find_first_of(" \t\r\n") == std::string::npos;
}

platform::Expected<std::string> storeIdentity(const std::string& userId, const std::string& email,
                                              const std::optional<std::string>& refreshToken) {
  // An empty token counts as none and is replaced by a made-up one.
  SSOIdentityCredential credential{refreshToken && !refreshToken->empty() ? *refreshToken : madeUpRefreshToken(), email,
                                   userId};
  if (platform::KeychainStatus status = SSOSharedKeychain::writeIdentityCredential(credential);
      status != platform::kKeychainSuccess) {
    // The keychain status becomes the error code.
    return platform::Error::withDescription("com.zantor.sso.keychain", status,
                                            "The identity could not be written to the shared keychain.");
  }
  return "Signed in " + userId + " (" + email + ") in the shared keychain; refresh token " +
         (refreshToken && !refreshToken->empty() ? "as given" : "made up");
}

std::optional<platform::Expected<std::vector<std::string>>> addSignedInAccount(const std::vector<std::string>& args,
                                                                               std::size_t& i) {
  // The word at args[i] itself is not checked; only an id and an e-mail must follow it.
  if (i + 2 >= args.size()) return std::nullopt;
  const std::string& userId = args[i + 1];
  const std::string& email = args[i + 2];
  std::optional<std::string> refreshToken;
  std::size_t next = i + 3;
  if (next < args.size() && args[next] == "--refresh-token") {
    // --refresh-token with no value after it counts as malformed and leaves i unchanged.
    if (next + 1 >= args.size()) return std::nullopt;
    refreshToken = args[next + 1];
    next += 2;
  }
  // i is advanced before any work is done, so the caller moves past the command even when adding
  // fails.
  i = next;
  auto added = addAccount(userId, email);
  // The outer optional is filled from here on: malformed arguments give nothing, and failures give
  // an error inside it.
  if (!added) return platform::Expected<std::vector<std::string>>(added.error());
  auto stored = storeIdentity(userId, email, refreshToken);
  if (!stored) return platform::Expected<std::vector<std::string>>(stored.error());
  return platform::Expected<std::vector<std::string>>(std::vector<std::string>{*added, *stored});
}

}  // namespace mainapp
