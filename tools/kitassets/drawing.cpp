// Glyph strokes and the three scales of one image.
#include <cstdio>

#include "drawing.h"
#include "platform/base/file_io.h"
#include "platform/ui/image/ui_image.h"

namespace kitassets {

void strokeGlyph(GraphicsContext& g, const Path& path, double width) {
  // Sets the colour, width, caps and joins before stroking, so settings left on the context do not
  // change the glyph.
  g.setStrokeColor(Color::black());
  g.setLineWidth(width);
  g.setLineCap(platform::ui::LineCap::Round);
  g.setLineJoin(platform::ui::LineJoin::Round);
  g.strokePath(path);
}

void fillGlyph(GraphicsContext& g, const Path& path) {
  g.setFillColor(Color::black());
  g.fillPath(path);
}

bool writeAsset(const std::filesystem::path& folder, const Asset& asset) {
  for (int scale : {1, 2, 3}) {
    auto context = GraphicsContext::makeBitmap(asset.size, scale, false);
    if (!context.ok()) return false;
    asset.draw(*context.value());
    auto image = context.value()->makeImage();
    if (!image.ok()) return false;
    auto png = image.value().pngData();
    if (!png.ok()) return false;
    const std::string file = scale == 1 ? asset.name + ".png" : asset.name + "@" + std::to_string(scale) + "x.png";
    if (!platform::writeFileAtomically(folder / file, png.value(), 0644).ok()) {
      std::fprintf(stderr, "kitassets: cannot write %s\n", (folder / file).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace kitassets
