/*
 * Keeps one process-wide table of extension singletons keyed by singleton name and guarded by a
 * single mutex. globallyRegisterExtension fills it, and extensionForSelector looks rows up by a
 * "<root>_<selector>" key. Keys are hashed with PBRootExtensionKeyHash.
 */
#include "ProtocolBuffers2/PBRootObject.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ProtocolBuffers2/PBExtensionField.h"

namespace {

struct KeyHash {
  // The hash reads up to a NUL terminator, so the view is copied into a std::string first to
  // supply one.
  std::size_t operator()(std::string_view key) const { return PBRootExtensionKeyHash(std::string(key).c_str()); }
};

// Keys view the rows' own constant name strings.
using SingletonTable = std::unordered_map<std::string_view, std::shared_ptr<PBExtensionField>, KeyHash>;

struct Singletons {
  std::mutex lock;  // registration happens at start-up; the lock keeps lazily built registries safe
  SingletonTable table;
};

Singletons& singletons() {
  // The object is never deleted, so the table stays usable while other static objects are being
  // destroyed.
  static Singletons* instance = new Singletons;  // lives for the process
  return *instance;
}

}  // namespace

std::uint32_t PBRootExtensionKeyHash(const char* key) {
  std::uint32_t h = 0;
  for (const char* p = key; *p != '\0'; ++p) {
    // Each char is sign-extended before it is added, so a byte 0xE9 adds 0xFFFFFFE9 rather than
    // 0xE9.
    h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*p)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

void PBRootObject::globallyRegisterExtension(std::shared_ptr<PBExtensionField> extension) {
  if (extension == nullptr) return;
  Singletons& s = singletons();
  const std::lock_guard guard(s.lock);
  const std::string_view key = extension->descriptor().singletonNameC();
  // Erasing first lets a repeated name replace the old row, because emplace keeps an existing key.
  // It also means the key views the new extension's own name string.
  s.table.erase(key);
  s.table.emplace(key, std::move(extension));
}

std::shared_ptr<PBExtensionField> PBRootObject::extensionForSelector(std::string_view rootClassName,
                                                                     std::string_view selector) {
  // This builds "<rootClassName>_<selector>", the same form as the singleton names that rows are
  // registered under.
  std::string key(rootClassName);
  key += '_';
  key += selector;
  Singletons& s = singletons();
  const std::lock_guard guard(s.lock);
  const auto found = s.table.find(key);
  return found == s.table.end() ? nullptr : found->second;
}
