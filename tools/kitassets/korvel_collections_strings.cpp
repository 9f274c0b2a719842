// The collection kit's texts, in the order of kKorvelCollectionsStringTable.
#include "korvel_collections_strings.h"

#include <cstdio>
#include <string>

#include "platform/base/file_io.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"

namespace kitassets {
namespace {

// Holds the English text for each key of kKorvelCollectionsStringTable, matched by index; the
// assert keeps the two counts equal, so kEnglish[i] in the loop stays in range.
constexpr const char* kEnglish[] = {"Drag to reorder, swipe to remove", "Delete"};
static_assert(std::size(kEnglish) == kKorvelCollectionsStringTable.size());

constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.KorvelCollections</string>"
    "<key>CFBundleName</key><string>KorvelCollections</string>"
    "</dict></plist>\n";

bool write(const std::filesystem::path& file, const std::string& text) {
  // Writes the whole text through writeFileAtomically with mode 0644; on failure the path goes to
  // standard error and false is returned.
  if (platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end()), 0644).ok()) return true;
  std::fprintf(stderr, "kitassets: cannot write %s\n", file.c_str());
  return false;
}

}  // namespace

bool writeKorvelCollectionsBundle(const std::filesystem::path& base) {
  const auto bundle = base / kKorvelCollectionsBundle;
  std::error_code error;
  // Makes the bundle and its en.lproj folder in one step; folders that already exist are not an
  // error, and this error_code form reports failure instead of throwing.
  std::filesystem::create_directories(bundle / "en.lproj", error);
  if (error) {
    std::fprintf(stderr, "kitassets: cannot create %s: %s\n", bundle.c_str(), error.message().c_str());
    return false;
  }
  std::string table = "/* The collection kit's texts (English). */\n";
  for (std::size_t i = 0; i < kKorvelCollectionsStringTable.size(); ++i)
    table += "\"" + std::string(kKorvelCollectionsStringTable[i]) + "\" = \"" + kEnglish[i] + "\";\n";
  // The && stops at the first failure, so when Info.plist cannot be written, the strings table is
  // not written.
  return write(bundle / "Info.plist", kInfoPlist) && write(bundle / "en.lproj" / "KorvelCollections.strings", table);
}

}  // namespace kitassets
