// Asks the processor to start loading an object's first cache lines before the code needs them.
//
// The layout passes walk trees whose views and layers lie scattered over the heap; on a tree larger
// than the cache each step would otherwise wait for memory. Loading the next sibling while the
// current one is laid out hides most of that wait. A hint only: it never faults and changes nothing.
#pragma once

#include <cstddef>

namespace platform::ui::detail {

// The first `bytes` of the object at `p` (nothing for nullptr).
inline void prefetchObject(const void* p, std::size_t bytes) {
  if (!p) return;
  const char* c = static_cast<const char*>(p);
  for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(c + offset);
}

}  // namespace platform::ui::detail
