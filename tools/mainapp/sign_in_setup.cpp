#include "tools/mainapp/sign_in_setup.h"

#include <cstdint>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOKeychain.h"
#include "platform/base/random.h"
#include "platform/security/digest.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

// The main app's own OAuth client; only the library's client matters for the stored identity.
constexpr const char* kMainAppClientID = "vell-mainapp";

std::string madeUpRefreshToken() {
  std::uint8_t bytes[16];
  platform::secureRandomBytes(bytes, sizeof bytes);
  return "rt-" + platform::lowercaseHex(bytes);
}

}  // namespace

platform::Expected<std::string> storeIdentity(const std::string& userId, const std::string& email,
                                              const std::optional<std::string>& refreshToken) {
  auto identity = SSOIdentityPrivate::make(SSOConfiguration::make(kMainAppClientID));
  auto auth = identity->auth();
  auth->setUserID(userId);
  auth->setUserEmail(email);
  auth->setRefreshToken(refreshToken && !refreshToken->empty() ? *refreshToken : madeUpRefreshToken());
  std::optional<platform::Error> error;
  if (!SSOKeychain::writeIdentity(*identity, error)) return *error;
  return "Signed in " + userId + " (" + email + ") in the shared keychain; refresh token " +
         (refreshToken && !refreshToken->empty() ? "as given" : "made up");
}

std::optional<platform::Expected<std::vector<std::string>>> addSignedInAccount(const std::vector<std::string>& args,
                                                                               std::size_t& i) {
  if (i + 2 >= args.size()) return std::nullopt;
  const std::string& userId = args[i + 1];
  const std::string& email = args[i + 2];
  std::optional<std::string> refreshToken;
  std::size_t next = i + 3;
  if (next < args.size() && args[next] == "--refresh-token") {
    if (next + 1 >= args.size()) return std::nullopt;
    refreshToken = args[next + 1];
    next += 2;
  }
  i = next;
  auto added = addAccount(userId, email);
  if (!added) return platform::Expected<std::vector<std::string>>(added.error());
  auto stored = storeIdentity(userId, email, refreshToken);
  if (!stored) return platform::Expected<std::vector<std::string>>(stored.error());
  return platform::Expected<std::vector<std::string>>(std::vector<std::string>{*added, *stored});
}

}  // namespace mainapp
