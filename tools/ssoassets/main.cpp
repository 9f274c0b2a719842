// Draws the sign-in library's images into its resource bundle folder: the check mark, the close
// cross, the drop-down triangle and the default avatar, each at 1x, 2x and 3x, plus the folder's
// Info.plist. Run at build time: ssoassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/file_io.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"
#include "tools/assetpng/scaled_png.h"

namespace {

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

using vell_assets::Drawing;

// The glyphs are drawn black; the library tints the ones it shows lighter.
void strokeGlyph(GraphicsContext& g, const Path& path) { vell_assets::strokeGlyph(g, path, 2.5); }

void drawCheck(GraphicsContext& g) {
  Path path;
  path.moveTo({5, 12.5});
  path.lineTo({10, 17.5});
  path.lineTo({19, 7});
  strokeGlyph(g, path);
}

void drawClose(GraphicsContext& g) {
  Path path;
  path.moveTo({6, 6});
  path.lineTo({18, 18});
  path.moveTo({18, 6});
  path.lineTo({6, 18});
  strokeGlyph(g, path);
}

void drawDropDown(GraphicsContext& g) {
  Path path;
  path.moveTo({7, 10});
  path.lineTo({17, 10});
  path.lineTo({12, 15});
  path.close();
  g.setFillColor(Color::black());
  g.fillPath(path);
}

// A grey disc with a lighter head-and-shoulders silhouette, clipped to the disc.
void drawAvatar(GraphicsContext& g) {
  Rect disc{0, 0, 40, 40};
  g.clipToPath(Path::ellipse(disc));
  g.setFillColor(Color::rgba(0.62, 0.62, 0.62));
  g.fillRect(disc);
  g.setFillColor(Color::rgba(0.96, 0.96, 0.96));
  g.fillPath(Path::ellipse({13, 7, 14, 14}));
  g.fillPath(Path::ellipse({6, 24, 28, 28}));
}

bool writePng(const std::filesystem::path& folder, const std::string& name, Size size, const Drawing& draw) {
  return vell_assets::writeScaledPng("ssoassets", folder, name, size, draw);
}

constexpr const char* kInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.zantor.SSOAuth</string>"
    "<key>CFBundleName</key><string>SSOAuth</string>"
    "</dict></plist>\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ssoassets <bundle folder>\n");
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "ssoassets: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::string plist(kInfoPlist);
  bool ok = platform::writeFileAtomically(folder / "Info.plist", platform::Bytes(plist.begin(), plist.end()), 0644).ok();
  ok = ok && writePng(folder, "check", {24, 24}, drawCheck);
  ok = ok && writePng(folder, "close", {24, 24}, drawClose);
  ok = ok && writePng(folder, "drop_down", {24, 24}, drawDropDown);
  ok = ok && writePng(folder, "default_avatar", {40, 40}, drawAvatar);
  if (!ok) {
    std::fprintf(stderr, "ssoassets: drawing the images failed\n");
    return 1;
  }
  return 0;
}
