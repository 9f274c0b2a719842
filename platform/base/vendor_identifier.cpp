#include "platform/base/vendor_identifier.h"

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/base/contained_folder.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/link_reports.h"
#include "platform/base/uuid.h"

namespace platform {
namespace {

constexpr const char* kIdentifierFolder = "Library";
constexpr const char* kIdentifierFile = "VendorIdentifier";
constexpr const char* kIdentifierLock = "VendorIdentifier.lock";

// A link on the way refuses the identifier on every ask: it is logged once per place.
void logIdentifierProblem(const Error& error) {
  // Never destroyed: asked for on any thread, also while the program exits.
  static auto& linkReports = *new LinkReports;
  if (linkReports.isFirstReport(error))
    std::fprintf(stderr, "Vendor identifier: %s\n", error.localizedDescription().c_str());
}

// The UUID in the file, when the file holds one (surrounding white space allowed). `found` tells
// whether anything is at the name, a file that holds no UUID or something that cannot be read as one
// (a link, a folder) included.
std::optional<std::string> readIdentifier(const ContainedFolder& folder, bool& found) {
  auto bytes = folder.readFile(kIdentifierFile, std::numeric_limits<std::uint64_t>::max());
  found = bytes || !bytes.error().is(kPosixErrorDomain, ENOENT);
  if (!bytes) return std::nullopt;
  std::string text = stringFromBytes(*bytes);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return canonicalUUIDString(std::string_view(text).substr(first, last - first + 1));
}

}  // namespace

std::optional<std::string> vendorIdentifier() {
  auto container = appGroupContainer(kVellAppGroupIdentifier);
  if (!container) return std::nullopt;
  return vendorIdentifierInContainer(*container);
}

std::optional<std::string> vendorIdentifierInContainer(const std::filesystem::path& container) {
  bool found = false;
  if (auto folder = ContainedFolder::open(container, kIdentifierFolder)) {
    if (auto existing = readIdentifier(*folder, found)) return existing;
  }

  // Make it under the lock, so that processes racing here agree on the one that is written first.
  // The container is trusted as configured and made by its path; below it, nothing through a link.
  Expected<void> containerMade = isDirectory(container) ? Expected<void>() : createDirectory(container);
  if (!containerMade) {
    logIdentifierProblem(containerMade.error());
    return std::nullopt;
  }
  auto folder = ContainedFolder::make(container, kIdentifierFolder);
  if (!folder) {
    logIdentifierProblem(folder.error());
    return std::nullopt;
  }
  auto lock = FileLock::acquire(*folder, kIdentifierLock);
  if (!lock) {
    logIdentifierProblem(lock.error());
    return std::nullopt;
  }
  if (auto existing = readIdentifier(*folder, found)) return existing;
  // Whatever is at the name is replaced as an entry of the folder, a link included: never written
  // through.
  if (found)
    std::fprintf(stderr, "Vendor identifier: replacing the unreadable %s\n", (folder->path() / kIdentifierFile).c_str());
  std::string identifier = makeUUIDString();
  auto written = folder->writeFileAtomically(kIdentifierFile, bytesFromString(identifier + "\n"), 0600);
  if (!written) {
    logIdentifierProblem(written.error());
    return std::nullopt;
  }
  return identifier;
}

}  // namespace platform
