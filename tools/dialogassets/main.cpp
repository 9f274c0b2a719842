// Draws "ZantorKitDialogs.bundle" into a program bundle folder: its Info.plist, the English
// strings table "ZantorKitDialogs" with the seven keys of the dialogs' string table, the icons and
// the popover frame pieces at 1x, 2x and 3x. Run at build time: dialogassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "dialog_drawings.h"
#include "platform/base/file_io.h"
#include "uikit/Dialogs/ZANDialogsStrings.h"

namespace {

// The English text of each key, in the order of kZantorKitDialogsStringTable. The older prefixed
// keys keep the wording the first dialogs used.
constexpr const char* kEnglish[] = {
    "Close", "Cancel", "Alert", "Retry", "OK", "Got it", "Try again",
};
static_assert(std::size(kEnglish) == kZantorKitDialogsStringTable.size());

constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.Dialogs</string>"
    "<key>CFBundleName</key><string>ZantorKitDialogs</string>"
    "</dict></plist>\n";

bool writeText(const std::filesystem::path& file, const std::string& text) {
  if (platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end()), 0644).ok()) return true;
  std::fprintf(stderr, "dialogassets: cannot write %s\n", file.c_str());
  return false;
}

std::string stringsTable() {
  std::string text = "/* The dialogs' texts (English). */\n";
  for (std::size_t i = 0; i < kZantorKitDialogsStringTable.size(); ++i)
    text += "\"" + std::string(kZantorKitDialogsStringTable[i]) + "\" = \"" + kEnglish[i] + "\";\n";
  return text;
}

bool writeAssets(const std::filesystem::path& folder, const std::vector<dialogassets::Asset>& assets) {
  for (const auto& asset : assets)
    if (!vell_assets::writeScaledPng("dialogassets", folder, asset.name, asset.size, asset.draw)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialogassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path bundle = std::filesystem::path(argv[1]) / kZantorKitDialogsBundle;
  std::error_code error;
  std::filesystem::create_directories(bundle / "en.lproj", error);
  if (error) {
    std::fprintf(stderr, "dialogassets: cannot create %s: %s\n", bundle.c_str(), error.message().c_str());
    return 1;
  }
  const bool ok = writeText(bundle / "Info.plist", kInfoPlist) &&
                  writeText(bundle / "en.lproj" / "ZantorKitDialogs.strings", stringsTable()) &&
                  writeAssets(bundle, dialogassets::iconAssets()) &&
                  writeAssets(bundle, dialogassets::popoverFrameAssets());
  if (!ok) {
    std::fprintf(stderr, "dialogassets: drawing the dialogs' bundle failed\n");
    return 1;
  }
  return 0;
}
