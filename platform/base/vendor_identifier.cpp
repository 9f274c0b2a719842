#include "platform/base/vendor_identifier.h"

#include <cerrno>
#include <cstdio>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/uuid.h"

namespace platform {
namespace {

// The UUID in the file, when the file holds one (surrounding white space allowed).
std::optional<std::string> readIdentifier(const std::filesystem::path& file) {
  auto bytes = readFile(file);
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
  const auto folder = container / "Library";
  const auto file = folder / "VendorIdentifier";
  if (auto existing = readIdentifier(file)) return existing;

  // Make it under the lock, so that processes racing here agree on the one that is written first.
  if (auto made = createDirectory(folder); !made) {
    std::fprintf(stderr, "Vendor identifier: %s\n", made.error().localizedDescription().c_str());
    return std::nullopt;
  }
  auto lock = FileLock::acquire(folder / "VendorIdentifier.lock");
  if (!lock) {
    std::fprintf(stderr, "Vendor identifier: %s\n", lock.error().localizedDescription().c_str());
    return std::nullopt;
  }
  if (auto existing = readIdentifier(file)) return existing;
  if (itemExists(file)) std::fprintf(stderr, "Vendor identifier: replacing the unreadable %s\n", file.c_str());
  std::string identifier = makeUUIDString();
  if (auto written = writeFileAtomically(file, bytesFromString(identifier + "\n"), 0600); !written) {
    std::fprintf(stderr, "Vendor identifier: %s\n", written.error().localizedDescription().c_str());
    return std::nullopt;
  }
  return identifier;
}

}  // namespace platform
