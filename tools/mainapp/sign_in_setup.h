// The stand-in main app's sign-in: the "add-account" command puts the account into the notes store
// and its identity (user id, e-mail, login refresh token) into the keychain group that the maker's
// programs share, in the sign-in library's own form, so that an extension started afterwards finds
// a signed-in account.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace mainapp {

// Whether the text has the form of an e-mail address: something, "@", a domain, no blanks.
bool isEmailAddress(const std::string& text);

// Stores the identity; without a refresh token a random one is made up. The token is never shown.
platform::Expected<std::string> storeIdentity(const std::string& userId, const std::string& email,
                                              const std::optional<std::string>& refreshToken);

// "add-account ID EMAIL [--refresh-token TOKEN]" at args[i]: adds the account to the notes store,
// then stores its identity; advances i past the command. Nothing when the arguments are malformed.
std::optional<platform::Expected<std::vector<std::string>>> addSignedInAccount(const std::vector<std::string>& args,
                                                                               std::size_t& i);

}  // namespace mainapp
