// The pieces a popover frame is drawn from, by edge index (four corners and four edges clockwise
// from the top-left corner, each edge with its arrow), the room an arrow takes on each side, and
// the drawing of the frame with the arrow on one edge. Shared by the popover view and the popover
// background view.
//
// A missing or empty piece counts as zero-sized: it is not drawn, and the sizes worked out from it
// treat it as nothing (the arrow room is never negative).
//
// Main thread only, as images and drawing.
#pragma once

#include <array>
#include <optional>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

struct ZANPopoverFrameImages {
  using Image = std::optional<platform::ui::UiImage>;

  // The part of each side's piece that the content covers, in points.
  static constexpr double kCoveredByContent = 7;

  // By edge index 0 to 7.
  std::array<Image, 8> edges;
  // By edge index; at the corners the corner image stands in.
  std::array<Image, 8> arrows;

  // The pieces of the dialogs' bundle.
  static ZANPopoverFrameImages fromDialogResources();

  // The natural size of a piece in points; zero when it is missing.
  platform::ui::Size edgeSize(ZANPopoverEdge edge) const;
  platform::ui::Size arrowSize(ZANPopoverEdge edge) const;
  // On each side: the thickness of its arrow less the thickness of its edge, never below 0.
  platform::ui::EdgeInsets arrowRoom() const;

  // Draws the frame inside `r` (the bounds inset by the arrow room): corners at their natural size,
  // edges stretched between them. On `arrowEdge` (1, 3, 5 or 7; anything else draws no arrow) the
  // arrow lies from `arrowStart` along the edge (x for the top and bottom, y for the sides), flush
  // with the outer side of `bounds`, the edge stretched before and after it.
  void drawFrame(platform::ui::GraphicsContext& context, platform::ui::Rect bounds, platform::ui::Rect r,
                 ZANPopoverEdge arrowEdge, double arrowStart) const;
  // Where an edge starts along its length (x for the top and bottom, y for the sides) in `r`.
  double edgeStart(ZANPopoverEdge edge, platform::ui::Rect r) const;
};
