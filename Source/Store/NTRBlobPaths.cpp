/*
 * Checks ids and "<accountId>/<clientId>" local paths before they become file names under the blob
 * folders. Every refusal is logged with the name of the calling function, and the caller gets
 * false or nothing back. makeLocalPath builds exactly the two-part form that checkLocalPath
 * accepts.
 */
#include "Source/Store/NTRBlobPaths.h"

#include "fetcher/NFKLogger.h"
#include "platform/base/file_manager.h"
#include "Source/Util/NTRError.h"

namespace NTRBlobPaths {

namespace {

void logRefusal(const char* function, std::string_view what, std::string_view name) {
  NFKLogger::sharedLogger()->logFuncError(function, "Refused the %@ \"%@\": it is not a single file name.",
                                          std::string(what), std::string(name));
}

}  // namespace

// Accepts the id only when platform::isSafePathComponent does. Otherwise it logs the id and
// refuses it.
bool checkComponent(std::string_view id, const char* function) {
  if (platform::isSafePathComponent(id)) return true;
  logRefusal(function, "id", id);
  return false;
}

// Splits the path at its first '/' and requires both sides to pass isSafePathComponent. For
// example, "acc/c1" is checked as "acc" and "c1". A path with no '/' is refused.
bool checkLocalPath(std::string_view localPath, const char* function) {
  const auto slash = localPath.find('/');
  if (slash != std::string_view::npos && platform::isSafePathComponent(localPath.substr(0, slash)) &&
      platform::isSafePathComponent(localPath.substr(slash + 1)))
    return true;
  logRefusal(function, "local path", localPath);
  return false;
}

std::optional<std::string> makeLocalPath(const std::optional<std::string>& accountId,
                                         const std::optional<std::string>& clientId, const char* function) {
  if (!checkComponent(accountId.value_or(""), function) || !checkComponent(clientId.value_or(""), function))
    return std::nullopt;
  // Both ids have passed the check, so joining "acc" and "c1" gives "acc/c1".
  return *accountId + "/" + *clientId;
}

platform::Error containerMissingError() {
  // Errors carry the code kNTRErrorAppGroupURLMissing, for callers that need the app-group
  // container and cannot find it.
  return NTRError(kNTRErrorAppGroupURLMissing, "App group URL missing.");
}

}  // namespace NTRBlobPaths
