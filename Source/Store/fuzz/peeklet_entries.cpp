// Fuzz target: widget entries read from arbitrary bytes as the shared settings read them; entries
// that are read are archived again and must read back as the same number of entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Source/Store/NTRSharedUserDefaultsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto entries = NTRSharedUserDefaultsManager::entriesFromArchive(std::span<const std::uint8_t>(data, size));
  if (!entries) return 0;
  for (const auto& entry : *entries)
    if (entry->location() && !entry->location()->isValid()) std::abort();  // refused when decoded
  auto again = NTRSharedUserDefaultsManager::archiveOfEntries(*entries);
  if (!again) std::abort();
  auto back = NTRSharedUserDefaultsManager::entriesFromArchive(*again);
  if (!back || back->size() != entries->size()) std::abort();
  return 0;
}
