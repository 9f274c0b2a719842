// The popover's placement: the allowed area inside the superview, the directions tried in their
// fixed order, the slide along the arrow's edge and the fallback without an arrow.
#include <algorithm>
#include <cmath>

#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/Popover/ZANPopoverView.h"

using platform::ui::Point;
using platform::ui::Rect;

namespace {

// The value brought into [low, high]; a high below low is raised to low first.
double limit(double value, double low, double high) {
  // Example: limit(50, 10, 5) raises high to 10 and returns 10, so an empty range pins the value
  // to its low end.
  if (high < low) high = low;
  return std::clamp(value, low, high);
}

// Edges that touch count as inside.
bool inside(const Rect& outer, const Rect& inner) {
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
         inner.maxY() <= outer.maxY();
}

}  // namespace

double ZANPopoverView::minimumDistanceFromDeviceEdges() const { return ZANIsPhone() ? 5.0 : 7.0; }

ZANPopoverArrowDirection ZANPopoverView::arrowDirection() const {
  switch (arrowEdge_) {
    case ZANPopoverEdgeTop: return ZANPopoverArrowDirectionUp;
    case ZANPopoverEdgeRight: return ZANPopoverArrowDirectionRight;
    case ZANPopoverEdgeBottom: return ZANPopoverArrowDirectionDown;
    case ZANPopoverEdgeLeft: return ZANPopoverArrowDirectionLeft;
    default: return ZANPopoverArrowDirectionUnknown;
  }
}

void ZANPopoverView::pointAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                                 ZANPopoverArrowDirection directions) {
  if (!view) return;
  // The bounds are converted into the superview's space before the offset shifts them. A null view
  // leaves the popover as it was.
  Rect rect = view->convertRect(view->bounds(), superview().get());
  rect.origin.x += offset.width;
  rect.origin.y += offset.height;
  pointAtRect(rect, directions);
}

void ZANPopoverView::pointAtRect(Rect rect, ZANPopoverArrowDirection directions) {
  // Each arrow's tip point. A down arrow puts the popover above the rect, pointing at the middle
  // of its top edge; the other directions mirror this. They are tried in this order: down, right,
  // up, left.
  const std::pair<ZANPopoverArrowDirection, Point> attempts[] = {
      {ZANPopoverArrowDirectionDown, {rect.midX(), rect.minY()}},
      {ZANPopoverArrowDirectionRight, {rect.minX(), rect.midY()}},
      {ZANPopoverArrowDirectionUp, {rect.midX(), rect.maxY()}},
      {ZANPopoverArrowDirectionLeft, {rect.maxX(), rect.midY()}},
  };
  // Each permitted direction is tried on its own. The first one that leaves an arrow edge set
  // wins.
  for (const auto& [direction, point] : attempts) {
    if (!(directions & direction)) continue;
    showAtPoint(point, direction);
    if (arrowEdge_ != ZANPopoverEdgeNone) return;
  }
  // When no single direction fits, every permitted direction is tried again from the rect's
  // rounded centre. showAtPoint ends without an arrow if none fits.
  showAtPoint({std::round(rect.midX()), std::round(rect.midY())}, directions);
}

void ZANPopoverView::showAtPoint(Point p, ZANPopoverArrowDirection directions) {
  point_ = p;
  setNeedsDisplay();
  const auto parent = superview();
  const double margin = minimumDistanceFromDeviceEdges();
  const Rect parentBounds = parent ? parent->bounds() : Rect{};
  // The parent's bounds are inset by the margin on each side, and no side goes below zero.
  // Example: a phone's margin of 5 turns a 320×480 parent into {5, 5, 310, 470}.
  const Rect allowed{parentBounds.minX() + margin, parentBounds.minY() + margin,
                     std::max(0.0, parentBounds.width() - 2 * margin), std::max(0.0, parentBounds.height() - 2 * margin)};
  // The tip is floored and held inside the allowed area. In that example, x = 400.7 becomes 315.
  const double bx = limit(std::floor(p.x), allowed.minX(), allowed.maxX());
  const double by = limit(std::floor(p.y), allowed.minY(), allowed.maxY());
  const auto insets = contentInsets();
  const Rect content = contentView_ ? contentView_->frame() : Rect{};
  const double width = content.width() + insets.left + insets.right;
  const double height = content.height() + insets.top + insets.bottom;

  for (ZANPopoverArrowDirection direction : {ZANPopoverArrowDirectionDown, ZANPopoverArrowDirectionRight,
                                             ZANPopoverArrowDirectionUp, ZANPopoverArrowDirectionLeft}) {
    // The first permitted direction that fits sets the frame and the arrow.
    if ((directions & direction) && tryDirection(direction, allowed, bx, by, width, height)) return;
  }
  arrowEdge_ = ZANPopoverEdgeNone;
  // Without an arrow, the frame keeps the raw point as its origin but is pushed back inside the
  // allowed area. A popover larger than the area is pinned to the area's top-left.
  setFrame({limit(p.x, allowed.minX(), allowed.maxX() - width), limit(p.y, allowed.minY(), allowed.maxY() - height),
            width, height});
}

bool ZANPopoverView::tryDirection(ZANPopoverArrowDirection direction, Rect allowed, double bx, double by, double w,
                                  double h) {
  const double halfW = std::floor(w / 2), halfH = std::floor(h / 2);
  Rect frame{0, 0, w, h};
  ZANPopoverEdge edge = ZANPopoverEdgeNone;
  double offset = 0;
  bool alongX = true;  // the slide runs along x (arrow on the top or bottom edge)
  switch (direction) {
    case ZANPopoverArrowDirectionDown:
      // The popover sits above the tip, with its bottom 10 points below it. Example: w=200, h=100,
      // tip (150, 300) gives origin (51, 210). Only the side away from the tip is checked before
      // sliding.
      edge = ZANPopoverEdgeBottom, offset = halfW, frame.origin = {bx - halfW + 1, by - h + 10};
      if (frame.minY() < allowed.minY()) return false;
      break;
    case ZANPopoverArrowDirectionRight:
      // The popover sits left of the tip and is centred on it vertically.
      edge = ZANPopoverEdgeRight, offset = halfH, frame.origin = {bx - w + 10, by - halfH}, alongX = false;
      if (frame.minX() < allowed.minX()) return false;
      break;
    case ZANPopoverArrowDirectionUp:
      // The popover sits below the tip, and only its bottom is checked.
      edge = ZANPopoverEdgeTop, offset = halfW, frame.origin = {bx - halfW + 1, by - 10};
      if (frame.maxY() > allowed.maxY()) return false;
      break;
    default:
      // The popover sits right of the tip, and only its right edge is checked.
      edge = ZANPopoverEdgeLeft, offset = halfH, frame.origin = {bx - 10, by - halfH}, alongX = false;
      if (frame.maxX() > allowed.maxX()) return false;
      break;
  }
  // The farthest the popover may slide along the arrow's edge.
  const double reach = alongX ? (w - arrowLimits_.left - arrowLimits_.right) / 2
                              : (h - arrowLimits_.top - arrowLimits_.bottom) / 2;
  const double low = alongX ? allowed.minX() : allowed.minY();
  const double high = alongX ? allowed.maxX() : allowed.maxY();
  double& origin = alongX ? frame.origin.x : frame.origin.y;
  const double start = origin, end = origin + (alongX ? w : h);
  double slide = 0;
  // The frame slides forward past the low end, else back from the high end. Example: w=200, tip x
  // 60, allowed minX 5 gives origin -39 and a slide of 44. That fits a reach of 80 when the left
  // and right arrowLimits are 20 each.
  if (start < low) {
    slide = low - start;
  } else if (end > high) {
    slide = -(end - high);
  }
  if (slide != 0) {
    // A slide longer than reach rejects the direction.
    if (std::abs(slide) > reach) return false;
    origin += slide;
    // After the slide, the whole frame must still fit the allowed area, since a frame longer than
    // the allowed span cannot fit on both ends.
    if (!inside(allowed, frame)) return false;
    offset += slide;
  }
  // Only a success writes state. pointAtRect reads arrowEdge_ to learn whether a direction was
  // taken.
  arrowEdge_ = edge;
  arrowOffset_ = offset;
  setFrame(frame);
  return true;
}
