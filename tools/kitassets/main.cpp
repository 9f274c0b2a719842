// Draws the UI kit's images into a program bundle folder: the icons beside the program
// ("zan_ic_add.png" and so on), "ZantorKitCore.bundle" with its images, its English strings
// table and its Info.plist, "ZantorKitSwitch.bundle" with the switch's English strings, and
// "ZantorKitContentViews.bundle" with the content views' English strings and error image, and the
// checkbox row's sprite sheets beside the icons, and "KorvelCollections.bundle" with the
// collection kit's English strings and the collection cell's editing controls beside the icons. Run at build time: kitassets <bundle folder>.
#include <cstdio>
#include <string>

#include "drawing.h"
#include "korvel_collections_strings.h"
#include "platform/base/file_io.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Switch/ZANResourcesSwitch.h"

namespace {

// The English text of each core string, in the order of kZantorKitCoreStringTable.
constexpr const char* kEnglish[] = {
    "Navigate back", "Forward", "Back", "Menu", "Search", "Help", "Keyboard", "Add", "Person", "Mute",
    "Info", "Close", "Sound off", "Cancel", "Settings", "Volume up", "Refresh", "Done", "Previous", "Next",
    "Star", "Text message", "Reply to all", "Clear", "Create", "More options", "Reply", "Delete",
    "Volume down", "Email",
};
static_assert(std::size(kEnglish) == kZantorKitCoreStringTable.size());

// The switch's texts, in the order of kZantorKitSwitchStringTable.
constexpr const char* kSwitchEnglish[] = {"Off", "Double-tap to switch", "On"};
static_assert(std::size(kSwitchEnglish) == kZantorKitSwitchStringTable.size());

// The content views' texts, in the order of kZantorKitContentViewsStringTable.
constexpr const char* kContentViewsEnglish[] = {
    "Double-tap to deselect", "Something went wrong", "Double-tap to select", "No connection", "Server unavailable",
    "Try again",
};
static_assert(std::size(kContentViewsEnglish) == kZantorKitContentViewsStringTable.size());

bool writeText(const std::filesystem::path& file, const std::string& text) {
  if (platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end()), 0644).ok()) return true;
  std::fprintf(stderr, "kitassets: cannot write %s\n", file.c_str());
  return false;
}

template <std::size_t N>
std::string stringsTable(const char* comment, const std::array<const char*, N>& keys, const char* const (&english)[N]) {
  std::string text = std::string("/* ") + comment + " */\n";
  for (std::size_t i = 0; i < N; ++i) text += "\"" + std::string(keys[i]) + "\" = \"" + english[i] + "\";\n";
  return text;
}

constexpr const char* kCoreInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.Core</string>"
    "<key>CFBundleName</key><string>ZantorKitCore</string>"
    "</dict></plist>\n";

constexpr const char* kSwitchInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.Switch</string>"
    "<key>CFBundleName</key><string>ZantorKitSwitch</string>"
    "</dict></plist>\n";

constexpr const char* kContentViewsInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.kit.ContentViews</string>"
    "<key>CFBundleName</key><string>ZantorKitContentViews</string>"
    "</dict></plist>\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kitassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path base(argv[1]);
  const std::filesystem::path core = base / kZantorKitCoreBundle;
  const std::filesystem::path switchBundle = base / kZantorKitSwitchBundle;
  const std::filesystem::path contentViews = base / kZantorKitContentViewsBundle;
  for (const auto& folder : {core, switchBundle, contentViews}) {
    std::error_code error;
    std::filesystem::create_directories(folder / "en.lproj", error);
    if (error) {
      std::fprintf(stderr, "kitassets: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
      return 1;
    }
  }
  bool ok = writeText(core / "Info.plist", kCoreInfoPlist);
  ok = ok && writeText(core / "en.lproj" / "ZantorKitCore.strings",
                       stringsTable("The kit's core texts (English).", kZantorKitCoreStringTable, kEnglish));
  ok = ok && writeText(switchBundle / "Info.plist", kSwitchInfoPlist);
  ok = ok && writeText(switchBundle / "en.lproj" / "ZantorKitSwitch.strings",
                       stringsTable("The switch's texts (English).", kZantorKitSwitchStringTable, kSwitchEnglish));
  ok = ok && writeText(contentViews / "Info.plist", kContentViewsInfoPlist);
  ok = ok && writeText(contentViews / "en.lproj" / "ZantorKitContentViews.strings",
                       stringsTable("The content views' texts (English).", kZantorKitContentViewsStringTable,
                                    kContentViewsEnglish));
  ok = ok && kitassets::writeAsset(contentViews, kitassets::contentViewsErrorImage());
  ok = ok && kitassets::writeKorvelCollectionsBundle(base);
  for (const auto& asset : kitassets::coreImages()) ok = ok && kitassets::writeAsset(core, asset);
  for (const auto& asset : kitassets::contentViewsSpriteSheets()) ok = ok && kitassets::writeAsset(base, asset);
  for (const auto& asset : kitassets::korvelCollectionsImages()) ok = ok && kitassets::writeAsset(base, asset);
  for (KRVIconType type = 0; type < kKRVIconTypeCount && ok; ++type) {
    const std::string identifier = *KRVIcon::identifierForType(type);
    ok = kitassets::writeAsset(base, {*KRVIcon::fileNameForType(type), {24, 24}, kitassets::iconDrawing(identifier)});
  }
  if (!ok) {
    std::fprintf(stderr, "kitassets: drawing the kit's images failed\n");
    return 1;
  }
  return 0;
}
