// The names under which blob files live: "<accountId>/<clientId>", each id one safe path component
// (not empty, not "." or "..", no '/' and no NUL), so that no file outside the blob folders is
// ever written, moved or removed. Every refusal is logged with the caller's function name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace NTRBlobPaths {

// Whether `id` can be one path component; logs a refusal.
bool checkComponent(std::string_view id, const char* function);

// Whether `localPath` is exactly "<safe>/<safe>"; logs a refusal. A localPath read from the store
// may have been written by another program, so it is checked before every use.
bool checkLocalPath(std::string_view localPath, const char* function);

// "<accountId>/<clientId>" when both are present and safe; nothing (logged) otherwise.
std::optional<std::string> makeLocalPath(const std::optional<std::string>& accountId,
                                         const std::optional<std::string>& clientId, const char* function);

// The failure of an operation that needs the app-group container when it cannot be resolved.
platform::Error containerMissingError();

}  // namespace NTRBlobPaths
