// The platform popover's background: the class-wide pieces, the white body and the arrow.
#include "uikit/Dialogs/Popover/ZANUIPopoverBackgroundView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/window/screen.h"
#include "uikit/Dialogs/Popover/ZANPopoverLayerDrawing.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;

// A function-local static, so the pieces are loaded from the dialog resources on the first call
// only, and every later call and every one-argument make shares that one set.
const ZANPopoverFrameImages& ZANUIPopoverBackgroundView::classImages() {
  static const ZANPopoverFrameImages images = ZANPopoverFrameImages::fromDialogResources();
  return images;
}

// The class-wide pieces are bound to a by-value parameter, so each view made here holds its own
// copy of them.
std::shared_ptr<ZANUIPopoverBackgroundView> ZANUIPopoverBackgroundView::make(Rect frame) {
  return make(frame, classImages());
}

std::shared_ptr<ZANUIPopoverBackgroundView> ZANUIPopoverBackgroundView::make(Rect frame, ZANPopoverFrameImages images) {
  // The constructor is private, so std::make_shared cannot reach it; the object is made with new
  // and handed straight to the shared_ptr.
  return std::shared_ptr<ZANUIPopoverBackgroundView>(new ZANUIPopoverBackgroundView(frame, std::move(images)));
}

ZANUIPopoverBackgroundView::ZANUIPopoverBackgroundView(Rect frame, ZANPopoverFrameImages images)
    : View(frame), images_(std::move(images)), arrowRoom_(images_.arrowRoom()) {
  setBackgroundColor(platform::ui::Color::clear());
  // The platform's own popover shadow is not shown: the pieces carry theirs.
  layer()->setShadowColor(platform::ui::Color::clear());
}

ZANPopoverFrameImages::Image ZANUIPopoverBackgroundView::imageForEdge(ZANPopoverEdge edge, bool withArrow) {
  // Anything outside 0 to 7, including the 8 that arrowEdge returns for no arrow, gives an empty
  // image rather than indexing past the arrays.
  if (edge < 0 || edge > 7) return std::nullopt;
  return withArrow ? classImages().arrows[edge] : classImages().edges[edge];
}

EdgeInsets ZANUIPopoverBackgroundView::contentViewInsets() {
  const auto& images = classImages();
  // Each side subtracts the share the content covers from that side's arrow thickness and floors
  // it at zero; with the test pieces' 16-thick arrows and the 7 the header names, every inset is
  // 9, while an arrow thinner than 7 gives 0.
  return {std::max(0.0, images.arrowSize(ZANPopoverEdgeTop).height - ZANPopoverFrameImages::kCoveredByContent),
          std::max(0.0, images.arrowSize(ZANPopoverEdgeLeft).width - ZANPopoverFrameImages::kCoveredByContent),
          std::max(0.0, images.arrowSize(ZANPopoverEdgeBottom).height - ZANPopoverFrameImages::kCoveredByContent),
          std::max(0.0, images.arrowSize(ZANPopoverEdgeRight).width - ZANPopoverFrameImages::kCoveredByContent)};
}

// Only the top arrow piece is measured; its width serves as the base for every direction.
double ZANUIPopoverBackgroundView::arrowBase() { return classImages().arrowSize(ZANPopoverEdgeTop).width; }

void ZANUIPopoverBackgroundView::setArrowDirection(ZANPopoverArrowDirection direction) {
  // The setter itself draws nothing: setNeedsDisplay marks the view and asks for layout, and
  // drawing happens in the next layout pass.
  arrowDirection_ = direction;
  setNeedsDisplay();
}

void ZANUIPopoverBackgroundView::setArrowOffset(double offset) {
  arrowOffset_ = offset;
  setNeedsDisplay();
}

ZANPopoverEdge ZANUIPopoverBackgroundView::arrowEdge() const {
  switch (arrowDirection_) {
    case ZANPopoverArrowDirectionUp: return ZANPopoverEdgeTop;
    case ZANPopoverArrowDirectionDown: return ZANPopoverEdgeBottom;
    case ZANPopoverArrowDirectionLeft: return ZANPopoverEdgeLeft;
    case ZANPopoverArrowDirectionRight: return ZANPopoverEdgeRight;
    // This also covers the unknown direction and any mask with several directions, which all draw
    // without an arrow.
    default: return ZANPopoverEdgeNone;  // none, or several directions at once
  }
}

void ZANUIPopoverBackgroundView::drawRect(platform::ui::GraphicsContext& context, Rect) const {
  const Rect b = bounds();
  // The frame proper is the bounds less the room the arrows need on each side; each size is
  // clamped at zero so a tiny view never gives a negative rect.
  const Rect r{b.minX() + arrowRoom_.left, b.minY() + arrowRoom_.top,
               std::max(0.0, b.width() - arrowRoom_.left - arrowRoom_.right),
               std::max(0.0, b.height() - arrowRoom_.top - arrowRoom_.bottom)};
  const Size tl = images_.edgeSize(ZANPopoverEdgeTopLeft);
  const Size tr = images_.edgeSize(ZANPopoverEdgeTopRight);
  const Size bl = images_.edgeSize(ZANPopoverEdgeBottomLeft);
  // The white body lies inside the corner pieces: it starts after the top-left corner and stops
  // before the top-right and bottom-left ones. With bounds 100 x 60, room 8 on every side and
  // 8-point corners: r = {8, 8, 84, 44} and body = {16, 16, 68, 28}. The body is not clamped,
  // which is why the next check guards the fill.
  const Rect body{r.minX() + tl.width, r.minY() + tl.height, r.width() - tl.width - tr.width,
                  r.height() - tl.height - bl.height};
  if (body.width() > 0 && body.height() > 0) {
    context.setFillColor(platform::ui::Color::white(1));
    context.fillRect(body);
  }
  const ZANPopoverEdge edge = arrowEdge();
  double arrowStart = 0;
  if (edge != ZANPopoverEdgeNone) {
    const bool horizontal = edge == ZANPopoverEdgeTop || edge == ZANPopoverEdgeBottom;
    const Size arrow = images_.arrowSize(edge);
    const double a = horizontal ? arrow.width : arrow.height;
    const double side = horizontal ? b.width() : b.height();
    // The arrow is centred on the side of the full bounds, shifted by the offset and floored to a
    // whole point; for a width of 100, an arrow 16 wide and an offset of 10: floor(42 + 10) = 52.
    arrowStart = std::floor((side - a) / 2 + arrowOffset_);
  }
  // The frame pieces get both the full bounds and the inner rect; arrowStart stays 0 when there is
  // no arrow.
  images_.drawFrame(context, b, r, edge, arrowStart);
}

void ZANUIPopoverBackgroundView::setNeedsDisplay() {
  needsDisplay_ = true;
  // The request for layout is what brings about the redraw, through layoutSubviews and
  // displayIfNeeded.
  setNeedsLayout();
}

void ZANUIPopoverBackgroundView::layoutSubviews() {
  View::layoutSubviews();
  // This runs after the base layout so the bounds it draws at are the ones just laid out.
  displayIfNeeded();
}

void ZANUIPopoverBackgroundView::displayIfNeeded() {
  // It redraws when marked or when the size has changed since the last drawing, so a resize
  // redraws even without a call to setNeedsDisplay.
  if (!needsDisplay_ && bounds().size == drawnSize_) return;
  needsDisplay_ = false;
  drawnSize_ = bounds().size;
  // The drawing goes into the layer's contents at the current bounds rather than through a
  // platform display pass.
  zan_drawIntoLayerContents(*this, [this](platform::ui::GraphicsContext& context) { drawRect(context, bounds()); });
}
