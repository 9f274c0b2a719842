// The identifier for vendor: one UUID that the programs of the app group share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The upper-case UUID kept in `<container>/Library/VendorIdentifier` of the kVellAppGroupIdentifier
// container. The first caller in any process makes it; every later call, in this process or
// another, reads the same one. Nothing when the container cannot be resolved or the file cannot be
// written (logged). Below the container nothing is read, made or locked through a symbolic link:
// a link at `Library` or at the lock file `Library/VendorIdentifier.lock` leaves no identifier
// (logged once per place and process); a link at the file's own name is replaced like an unreadable
// file, never followed.
std::optional<std::string> vendorIdentifier();

// The same, in the given container folder.
std::optional<std::string> vendorIdentifierInContainer(const std::filesystem::path& container);

}  // namespace platform
