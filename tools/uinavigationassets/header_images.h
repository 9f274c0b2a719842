// The drawings of the older navigation container's bundle.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/geometry/geometry.h"
#include "tools/assetpng/scaled_png.h"

namespace uinavigationassets {

struct Asset {
  std::string name;
  platform::ui::Size size;
  vell_assets::Drawing draw;
};

// The header's four background tiles, the floating card, the bottom shadow, the two arrows and the
// two bar button backgrounds.
std::vector<Asset> headerImages();

}  // namespace uinavigationassets
