// The drawings of the side panel's bundle: the settings button in its two states, the carousel's
// chevron, the manage-accounts gear, the account circle and the sidebar's divider pattern.
#pragma once

#include <string>
#include <vector>

#include "tools/assetpng/scaled_png.h"

namespace panelassets {

struct Asset {
  std::string name;
  platform::ui::Size size;
  vell_assets::Drawing draw;
};

std::vector<Asset> panelAssets();

}  // namespace panelassets
