// Draws "ZantorKitUINavigation.bundle" into a program bundle folder: its Info.plist, the English
// strings table "ZantorKitUINavigation" with the two keys of the bundle's string table, and the
// header images at 1x, 2x and 3x. Run at build time: uinavigationassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "header_images.h"
#include "platform/base/file_io.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"

namespace {

// The English text of each key, in the order of kZantorKitUINavigationStringTable.
constexpr const char* kEnglish[] = {"Back", "Back"};
static_assert(std::size(kEnglish) == kZantorKitUINavigationStringTable.size());

constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.UINavigation</string>"
    "<key>CFBundleName</key><string>ZantorKitUINavigation</string>"
    "</dict></plist>\n";

bool writeText(const std::filesystem::path& file, const std::string& text) {
  if (platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end()), 0644).ok()) return true;
  std::fprintf(stderr, "uinavigationassets: cannot write %s\n", file.c_str());
  return false;
}

std::string stringsTable() {
  std::string text = "/* The older navigation container's texts (English). */\n";
  for (std::size_t i = 0; i < kZantorKitUINavigationStringTable.size(); ++i)
    text += "\"" + std::string(kZantorKitUINavigationStringTable[i]) + "\" = \"" + kEnglish[i] + "\";\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uinavigationassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path bundle = std::filesystem::path(argv[1]) / kZantorKitUINavigationBundle;
  std::error_code error;
  std::filesystem::create_directories(bundle / "en.lproj", error);
  if (error) {
    std::fprintf(stderr, "uinavigationassets: cannot create %s: %s\n", bundle.c_str(), error.message().c_str());
    return 1;
  }
  bool ok = writeText(bundle / "Info.plist", kInfoPlist) &&
            writeText(bundle / "en.lproj" / "ZantorKitUINavigation.strings", stringsTable());
  for (const auto& asset : uinavigationassets::headerImages()) {
    if (!ok) break;
    ok = vell_assets::writeScaledPng("uinavigationassets", bundle, asset.name, asset.size, asset.draw);
  }
  if (!ok) {
    std::fprintf(stderr, "uinavigationassets: drawing the older navigation bundle failed\n");
    return 1;
  }
  return 0;
}
