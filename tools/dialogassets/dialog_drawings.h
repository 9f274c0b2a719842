// The drawings of the dialogs' bundle: what an asset is, the icons and the popover frame pieces.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"
#include "tools/assetpng/scaled_png.h"

namespace dialogassets {

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

struct Asset {
  std::string name;
  Size size;
  vell_assets::Drawing draw;
};

// The icons of the dialogs' actions (24 points square, black glyphs the kit tints), the red
// problem icon and the card background.
std::vector<Asset> iconAssets();
// The popover frame: four corners, four edges and four arrows.
std::vector<Asset> popoverFrameAssets();

}  // namespace dialogassets
