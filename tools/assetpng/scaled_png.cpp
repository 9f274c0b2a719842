// Glyphs, and drawing one image at the three scales and writing each as PNG.
#include "tools/assetpng/scaled_png.h"

#include <cstdio>

#include "platform/base/file_io.h"

namespace vell_assets {

// Round caps and joins keep a stroke's ends smooth at every scale, and black leaves the colour to
// the tint.
void strokeGlyph(platform::ui::GraphicsContext& g, const platform::ui::Path& path, double width) {
  g.setStrokeColor(platform::ui::Color::black());
  g.setLineWidth(width);
  g.setLineCap(platform::ui::LineCap::Round);
  g.setLineJoin(platform::ui::LineJoin::Round);
  g.strokePath(path);
}

void fillGlyph(platform::ui::GraphicsContext& g, const platform::ui::Path& path) {
  g.setFillColor(platform::ui::Color::black());
  g.fillPath(path);
}

bool writeScaledPng(const char* tool, const std::filesystem::path& folder, const std::string& name,
                    platform::ui::Size size, const Drawing& draw) {
  // Each scale draws the same point size into a bitmap with that many pixels per point. A failure
  // stops the loop, and files already written at lower scales stay in place.
  for (int scale : {1, 2, 3}) {
    const std::string file = scale == 1 ? name + ".png" : name + "@" + std::to_string(scale) + "x.png";
    auto context = platform::ui::GraphicsContext::makeBitmap(size, scale, false);
    if (!context.ok()) {
      std::fprintf(stderr, "%s: cannot draw %s\n", tool, file.c_str());
      return false;
    }
    draw(*context.value());
    auto image = context.value()->makeImage();
    // A failed image becomes a failed PNG result, so the single check below covers both.
    auto png = image.ok() ? image.value().pngData() : platform::Expected<platform::Bytes>(image.error());
    if (!png.ok() || !platform::writeFileAtomically(folder / file, png.value(), 0644).ok()) {
      std::fprintf(stderr, "%s: cannot write %s\n", tool, (folder / file).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace vell_assets
