// Shared pieces of the kit's asset drawings: what an asset is, and the drawings by name.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"
#include "tools/assetpng/scaled_png.h"

namespace kitassets {

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

using vell_assets::Drawing;

struct Asset {
  std::string name;
  Size size;
  Drawing draw;
};

// Glyphs are drawn black, 2 points wide with round ends; the kit tints them.
inline void strokeGlyph(GraphicsContext& g, const Path& path, double width = 2) {
  vell_assets::strokeGlyph(g, path, width);
}
using vell_assets::fillGlyph;

// Writes name.png, name@2x.png and name@3x.png into the folder; false (with a message) on failure.
inline bool writeAsset(const std::filesystem::path& folder, const Asset& asset) {
  return vell_assets::writeScaledPng("kitassets", folder, asset.name, asset.size, asset.draw);
}

// The icons, named by their identifiers ("ic_add"), 24 points square.
Drawing iconDrawing(const std::string& identifier);
// The core bundle's images.
std::vector<Asset> coreImages();
// The content views' error image "ic_report_problem_red": a red warning triangle, 24 points.
Asset contentViewsErrorImage();
// The checkbox row's sprite sheets, "zan_sprite_check__show" and "zan_sprite_check__hide", which
// the row finds in the base bundle.
std::vector<Asset> contentViewsSpriteSheets();
// The collection cell's editing controls, which the cell finds in the base bundle.
std::vector<Asset> korvelCollectionsImages();

}  // namespace kitassets
