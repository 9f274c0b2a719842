// The build's image drawings written as resources: black glyphs that the libraries tint, and one
// drawing at 1x, 2x and 3x as the PNG files name.png, name@2x.png and name@3x.png of a bundle
// folder. For the asset tools only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"

namespace vell_assets {

using Drawing = std::function<void(platform::ui::GraphicsContext&)>;

// The path stroked black, `width` points wide with round ends and joins.
void strokeGlyph(platform::ui::GraphicsContext& g, const platform::ui::Path& path, double width);
// The path filled black.
void fillGlyph(platform::ui::GraphicsContext& g, const platform::ui::Path& path);

// False, after a message on standard error naming the tool and the file, when a scale cannot be
// drawn or written.
bool writeScaledPng(const char* tool, const std::filesystem::path& folder, const std::string& name,
                    platform::ui::Size size, const Drawing& draw);

}  // namespace vell_assets
