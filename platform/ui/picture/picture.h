// Pictures of what views show: a window, view or layer tree drawn with Cairo into a bitmap or a
// PNG file, so that a person (or a test) can look at it.
//
// Main thread only. Draws every layer as it shows now (an animated property at its presentation
// value, not its model value): backgrounds, borders, corner radii, masks-to-bounds clipping, masks,
// shadows (with shadow paths), opacity with or without group opacity, transforms, shape layers
// (stroked in part between stroke start and end), gradient layers, the text of labels, text views
// and text fields, image views by their content mode, and contents images with their gravity.
// Hidden layers and layers of zero opacity are skipped with their sublayers.
#pragma once

#include <filesystem>

#include "platform/base/image.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

// The layer's bounds, at `scale` pixels per point.
Expected<platform::Image> pictureOfLayer(const Layer& layer, double scale);
// The view's bounds at the screen's scale (a window is a view).
Expected<platform::Image> pictureOfView(const View& view);
Expected<platform::Image> pictureOfView(const View& view, double scale);
// The picture as a PNG file, replaced whole (written beside it, then renamed).
[[nodiscard]] Expected<void> writePicture(const platform::Image& picture, const std::filesystem::path& file);

}  // namespace platform::ui
