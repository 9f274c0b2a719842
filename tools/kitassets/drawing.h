// Shared helpers of the kit's asset drawings: glyph strokes and writing one image at 1x, 2x and 3x.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"

namespace kitassets {

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

using Drawing = std::function<void(GraphicsContext&)>;

struct Asset {
  std::string name;
  Size size;
  Drawing draw;
};

// Glyphs are drawn black, 2 points wide with round ends; the kit tints them.
void strokeGlyph(GraphicsContext& g, const Path& path, double width = 2);
void fillGlyph(GraphicsContext& g, const Path& path);

// Writes name.png, name@2x.png and name@3x.png into the folder; false (with a message) on failure.
bool writeAsset(const std::filesystem::path& folder, const Asset& asset);

// The icons, named by their identifiers ("ic_add"), 24 points square.
Drawing iconDrawing(const std::string& identifier);
// The core bundle's images.
std::vector<Asset> coreImages();

}  // namespace kitassets
