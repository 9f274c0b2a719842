/*
 * Helpers that format identities and errors as short text and find the identity whose e-mail
 * matches a given address.
 */
#include "tools/mainapp/signin/accounts.h"

#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOUtilities.h"

namespace mainapp_signin {

std::string describe(const Identity& identity) {
  if (!identity) return "none";
  return identity->userEmail().value_or("?") + " (" + identity->userID().value_or("?") + ")";
}

std::string emailOf(const Identity& identity) { return identity ? identity->userEmail().value_or("") : std::string(); }

std::string describe(const platform::Error& error) {
  return error.domain() + " " + std::to_string(error.code()) + ": " + error.localizedDescription();
}

// Returns the first match in display order, as judged by SSOUtilities::isEmail, or null when none
// matches.
Identity identityWithEmail(SSOService& service, const std::string& email) {
  for (const auto& identity : service.identitiesSortedForDisplay())
    if (identity->userEmail() && SSOUtilities::isEmail(identity->userEmail(), email)) return identity;
  return nullptr;
}

}  // namespace mainapp_signin
