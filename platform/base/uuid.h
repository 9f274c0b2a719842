// Random (version 4) UUIDs as strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A new random UUID in upper case: "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" (36 characters).
std::string makeUUIDString();

// The canonical upper-case form of a UUID string in either case, or nothing when it is not one.
std::optional<std::string> canonicalUUIDString(std::string_view text);

}  // namespace platform
