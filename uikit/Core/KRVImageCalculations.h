// Image calculations of the kit: the average colour of a region of an image, and the tint that
// fills an image's shape with one colour.
//
// Main thread (images are drawn through the platform's drawing contexts).
#pragma once

#include <optional>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"

// The average colour of `region` (in the image's pixels), un-premultiplied; nothing when the
// region holds none of the image's pixels.
std::optional<platform::ui::Color> KRVAverageColorOfOpaqueImage(const platform::ui::UiImage& image,
                                                                const platform::ui::Rect& region);
// The image's shape filled with `color`: transparent pixels stay transparent and every covered
// pixel takes the colour at its own coverage; cap insets carry over. Nothing when drawing fails.
std::optional<platform::ui::UiImage> blendImageWithColor(const platform::ui::UiImage& image,
                                                         const platform::ui::Color& color);
