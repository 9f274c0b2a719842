// The collection kit's texts through the kit's resource gateway.
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"

#include "uikit/Core/ZANResources.h"

// Ids below zero or at or past the table's size, 2 here, give nothing instead of indexing out of
// range.
std::optional<std::string> ZANResourcesKorvelCollections::korvelCollectionViewsStringForId(std::int64_t stringID) {
  if (stringID < 0 || stringID >= static_cast<std::int64_t>(kKorvelCollectionsStringTable.size()))
    return std::nullopt;
  // The checked id picks the key, and the shared resource gateway resolves that key in the
  // collection kit's bundle.
  return ZANResources::sharedInstance()->stringForKey(kKorvelCollectionsStringTable[static_cast<std::size_t>(stringID)],
                                                      kKorvelCollectionsBundle);
}
