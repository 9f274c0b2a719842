// Draws "ZantorKitPanel.bundle" into a program bundle folder: its Info.plist, the English strings
// table "ZantorKitPanel" with the eight keys of the panel's string table, and the panel's images at
// 1x, 2x and 3x. Run at build time: panelassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "panel_images.h"
#include "platform/base/file_io.h"
#include "uikit/Panel/ZANPanelStrings.h"

namespace {

// The English text of each key, in the order of kZantorKitPanelStringTable. Id 1 is shown as it
// stands; id 4 takes the account's name, then its e-mail address.
constexpr const char* kEnglish[] = {
    "Manage accounts",
    "99+",
    "Close the side panel",
    "Accounts",
    "Signed in as %@, %@",
    "Sign in",
    "Double-tap to change the account",
    "Double-tap to switch to this account",
};
static_assert(std::size(kEnglish) == kZantorKitPanelStringTable.size());

constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.Panel</string>"
    "<key>CFBundleName</key><string>ZantorKitPanel</string>"
    "</dict></plist>\n";

bool writeText(const std::filesystem::path& file, const std::string& text) {
  if (platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end()), 0644).ok()) return true;
  std::fprintf(stderr, "panelassets: cannot write %s\n", file.c_str());
  return false;
}

std::string stringsTable() {
  std::string text = "/* The side panel's texts (English). */\n";
  for (std::size_t i = 0; i < kZantorKitPanelStringTable.size(); ++i)
    text += "\"" + std::string(kZantorKitPanelStringTable[i]) + "\" = \"" + kEnglish[i] + "\";\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: panelassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path bundle = std::filesystem::path(argv[1]) / kZantorKitPanelBundle;
  std::error_code error;
  std::filesystem::create_directories(bundle / "en.lproj", error);
  if (error) {
    std::fprintf(stderr, "panelassets: cannot create %s: %s\n", bundle.c_str(), error.message().c_str());
    return 1;
  }
  bool ok = writeText(bundle / "Info.plist", kInfoPlist) &&
            writeText(bundle / "en.lproj" / "ZantorKitPanel.strings", stringsTable());
  for (const auto& asset : panelassets::panelAssets())
    ok = ok && vell_assets::writeScaledPng("panelassets", bundle, asset.name, asset.size, asset.draw);
  if (!ok) {
    std::fprintf(stderr, "panelassets: drawing the panel's bundle failed\n");
    return 1;
  }
  return 0;
}
