// The popover frame's pieces, their sizes and the drawing of the frame.
#include "uikit/Dialogs/Popover/ZANPopoverFrameImages.h"

#include <algorithm>

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// A missing image measures 0 by 0, and negative dimensions are clamped to 0, so no later sum or
// difference of sizes works with a negative thickness.
Size sizeOf(const ZANPopoverFrameImages::Image& image) {
  if (!image) return {0, 0};
  const Size size = image->size();
  return {std::max(0.0, size.width), std::max(0.0, size.height)};
}

// Missing pieces and rectangles with no width or height are skipped. This is what happens to a
// stretch of edge that the arrow or the corners leave with zero or negative length.
void drawPiece(platform::ui::GraphicsContext& context, const ZANPopoverFrameImages::Image& image, Rect rect) {
  if (!image || rect.width() <= 0 || rect.height() <= 0) return;
  context.drawImage(*image, rect);
}

// Only the top and bottom run along x. Every other index, the corners included, counts as running
// along y.
bool isHorizontal(ZANPopoverEdge edge) { return edge == ZANPopoverEdgeTop || edge == ZANPopoverEdgeBottom; }

}  // namespace

// Fills all 8 indices, corners included. Where the bundle has no arrow for an index, that edge's
// own image is reused. So an arrow slot is empty only when its edge slot is empty too.
ZANPopoverFrameImages ZANPopoverFrameImages::fromDialogResources() {
  ZANPopoverFrameImages images;
  for (ZANPopoverEdge edge = 0; edge < 8; ++edge) {
    images.edges[edge] = ZANResourcesDialogs::dialogPopoverImageForEdge(edge);
    auto arrow = ZANResourcesDialogs::dialogPopoverArrowImageForEdge(edge);
    // With the fallback, the arrow and edge sizes match on that side, which makes that side's
    // arrow room 0.
    images.arrows[edge] = arrow ? std::move(arrow) : images.edges[edge];
  }
  return images;
}

Size ZANPopoverFrameImages::edgeSize(ZANPopoverEdge edge) const {
  // An index outside 0 to 7 gives a zero size instead of reading past the array.
  return edge >= 0 && edge < 8 ? sizeOf(edges[edge]) : Size{0, 0};
}

Size ZANPopoverFrameImages::arrowSize(ZANPopoverEdge edge) const {
  return edge >= 0 && edge < 8 ? sizeOf(arrows[edge]) : Size{0, 0};
}

// The order is top, left, bottom, right. Example: a top arrow 20 tall over a top edge 12 tall
// gives a top room of 8. An arrow thinner than its edge gives 0.
EdgeInsets ZANPopoverFrameImages::arrowRoom() const {
  return {std::max(0.0, arrowSize(ZANPopoverEdgeTop).height - edgeSize(ZANPopoverEdgeTop).height),
          std::max(0.0, arrowSize(ZANPopoverEdgeLeft).width - edgeSize(ZANPopoverEdgeLeft).width),
          std::max(0.0, arrowSize(ZANPopoverEdgeBottom).height - edgeSize(ZANPopoverEdgeBottom).height),
          std::max(0.0, arrowSize(ZANPopoverEdgeRight).width - edgeSize(ZANPopoverEdgeRight).width)};
}

// Every edge is measured from the top-left corner piece: its width for the top and bottom, its
// height for the sides.
double ZANPopoverFrameImages::edgeStart(ZANPopoverEdge edge, Rect r) const {
  const Size corner = edgeSize(ZANPopoverEdgeTopLeft);
  return isHorizontal(edge) ? r.minX() + corner.width : r.minY() + corner.height;
}

void ZANPopoverFrameImages::drawFrame(platform::ui::GraphicsContext& context, Rect bounds, Rect r,
                                      ZANPopoverEdge arrowEdge, double arrowStart) const {
  const Size tl = edgeSize(ZANPopoverEdgeTopLeft), tr = edgeSize(ZANPopoverEdgeTopRight);
  const Size br = edgeSize(ZANPopoverEdgeBottomRight), bl = edgeSize(ZANPopoverEdgeBottomLeft);
  // Each corner keeps its natural size and is pinned to its corner of r. If r is smaller than two
  // corners, the corners overlap.
  drawPiece(context, edges[ZANPopoverEdgeTopLeft], {r.minX(), r.minY(), tl.width, tl.height});
  drawPiece(context, edges[ZANPopoverEdgeTopRight], {r.maxX() - tr.width, r.minY(), tr.width, tr.height});
  drawPiece(context, edges[ZANPopoverEdgeBottomRight], {r.maxX() - br.width, r.maxY() - br.height, br.width, br.height});
  drawPiece(context, edges[ZANPopoverEdgeBottomLeft], {r.minX(), r.maxY() - bl.height, bl.width, bl.height});

  // Each edge between its two corners: (edge, start, end, the rectangle across the edge).
  struct Side {
    ZANPopoverEdge edge;
    double start, end;
  };
  // Each side runs between the inner ends of its two corners. Example: r spanning x 0 to 200 with
  // corners 16 wide gives a top from 16 to 184.
  const Side sides[] = {{ZANPopoverEdgeTop, r.minX() + tl.width, r.maxX() - tr.width},
                        {ZANPopoverEdgeRight, r.minY() + tr.height, r.maxY() - br.height},
                        {ZANPopoverEdgeBottom, r.minX() + bl.width, r.maxX() - br.width},
                        {ZANPopoverEdgeLeft, r.minY() + tl.height, r.maxY() - bl.height}};
  for (const auto& side : sides) {
    const Size thickness = edgeSize(side.edge);
    // The piece of the edge from `from` to `to` along it, on the outer side of r.
    auto piece = [&](double from, double to) -> Rect {
      const double length = to - from;
      switch (side.edge) {
        case ZANPopoverEdgeTop: return {from, r.minY(), length, thickness.height};
        case ZANPopoverEdgeBottom: return {from, r.maxY() - thickness.height, length, thickness.height};
        case ZANPopoverEdgeRight: return {r.maxX() - thickness.width, from, thickness.width, length};
        default: return {r.minX(), from, thickness.width, length};
      }
    };
    // Sides without the arrow are drawn whole. If arrowEdge is not one of the four sides, no side
    // matches and no arrow is drawn.
    if (side.edge != arrowEdge) {
      drawPiece(context, edges[side.edge], piece(side.start, side.end));
      continue;
    }
    const Size arrow = arrowSize(side.edge);
    // The arrow's length along the edge, used to find where the edge resumes after it.
    const double along = isHorizontal(side.edge) ? arrow.width : arrow.height;
    // Example: start 16, end 184, arrowStart 80, arrow 24 long. The edge fills 16 to 80, the arrow
    // 80 to 104, and the edge again 104 to 184.
    if (arrowStart - side.start > 0) drawPiece(context, edges[side.edge], piece(side.start, arrowStart));
    Rect arrowRect;
    switch (side.edge) {
      // The arrow is placed against `bounds`, not `r`, so it reaches out over the arrow room.
      // Across the edge it keeps its natural thickness.
      case ZANPopoverEdgeTop: arrowRect = {arrowStart, bounds.minY(), arrow.width, arrow.height}; break;
      case ZANPopoverEdgeBottom: arrowRect = {arrowStart, bounds.maxY() - arrow.height, arrow.width, arrow.height}; break;
      case ZANPopoverEdgeRight: arrowRect = {bounds.maxX() - arrow.width, arrowStart, arrow.width, arrow.height}; break;
      default: arrowRect = {bounds.minX(), arrowStart, arrow.width, arrow.height}; break;
    }
    drawPiece(context, arrows[side.edge], arrowRect);
    if (side.end - (arrowStart + along) > 0) drawPiece(context, edges[side.edge], piece(arrowStart + along, side.end));
  }
}
