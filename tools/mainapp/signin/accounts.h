// The accounts as the "signin" command names them: an account's text in result lines, the account
// of the device with an e-mail, and an error's text.
//
// Main thread only (the service's lists).
#pragma once

#include <memory>
#include <string>

#include "platform/base/error.h"

class SSOIdentityPrivate;
class SSOService;

namespace mainapp_signin {

using Identity = std::shared_ptr<SSOIdentityPrivate>;

// "ada@example.com (1001)"; "none" for no account.
std::string describe(const Identity& identity);
// The account's e-mail, or "" when it has none.
std::string emailOf(const Identity& identity);
// "com.zantor.sso -204: <description>".
std::string describe(const platform::Error& error);
// The account of the device with this e-mail (compared as the sign-in library compares them).
Identity identityWithEmail(SSOService& service, const std::string& email);

}  // namespace mainapp_signin
