// The collection kit's bundle: "KorvelCollections.bundle" with its English strings table and
// Info.plist.
#pragma once

#include <filesystem>

namespace kitassets {

// Writes the bundle into the base folder; false (with a message on standard error) on failure.
bool writeKorvelCollectionsBundle(const std::filesystem::path& base);

}  // namespace kitassets
