// The errors and texts of the interactive and external sign-in. Internal to the sign-in library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/error.h"

namespace sso_internal {

// The library's text for the string id; `english` when the table has none or, for a format, when
// the table's text does not take the same arguments.
std::string signInText(std::int32_t stringID, const char* english);

// "com.zantor.sso" -205: the account signed in (`signedInEmail`) is not the expected one.
platform::Error mismatchedEmailError(const std::optional<std::string>& signedInEmail, const std::string& expectedEmail);
// "com.zantor.sso" `code` described as an internal error, with the debug text.
platform::Error internalSignInError(std::int64_t code, std::string debugDescription);

}  // namespace sso_internal
