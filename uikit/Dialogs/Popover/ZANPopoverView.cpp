// The popover's frame pieces, content insets, drawing and appearance. Its placement is in
// ZANPopoverViewPlacement.cpp.
#include "uikit/Dialogs/Popover/ZANPopoverView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Dialogs/Popover/ZANPopoverLayerDrawing.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::ViewAnimation;

namespace {

// Width and height are clamped at 0, so insets larger than the rectangle give an empty rectangle
// rather than a negative one.
Rect inset(Rect r, const EdgeInsets& e) {
  return {r.minX() + e.left, r.minY() + e.top, std::max(0.0, r.width() - e.left - e.right),
          std::max(0.0, r.height() - e.top - e.bottom)};
}

}  // namespace

std::shared_ptr<ZANPopoverView> ZANPopoverView::make(Rect frame, std::shared_ptr<platform::ui::View> contentView) {
  return make(frame, std::move(contentView), ZANPopoverFrameImages::fromDialogResources());
}

std::shared_ptr<ZANPopoverView> ZANPopoverView::make(Rect frame, std::shared_ptr<platform::ui::View> contentView,
                                                     ZANPopoverFrameImages images) {
  std::shared_ptr<ZANPopoverView> view(
      new ZANPopoverView(frame, std::make_shared<platform::ui::Layer>(), std::move(contentView), std::move(images)));
  view->assemble();
  return view;
}

ZANPopoverView::ZANPopoverView(Rect frame, std::shared_ptr<platform::ui::Layer> layer,
                               std::shared_ptr<platform::ui::View> contentView, ZANPopoverFrameImages images)
    : View(frame, std::move(layer)), contentView_(std::move(contentView)), images_(std::move(images)) {
  // Turns on size constraining, so every frame change goes through constrainedSize.
  setConstrainsSize(true);
  setBackgroundColor(platform::ui::Color::clear());
  // Arrow room and limits are worked out once from the pieces; changing the images later does not
  // update them.
  arrowRoom_ = images_.arrowRoom();
  const Size topLeft = images_.edgeSize(ZANPopoverEdgeTopLeft);
  const Size bottomRight = images_.edgeSize(ZANPopoverEdgeBottomRight);
  // The order is top, left, bottom, right. Example: no top room, a top-left corner 16 tall and a
  // left arrow 24 tall give a top limit of 28. A side arrow's centre then stays at least 28 below
  // the top.
  arrowLimits_ = {arrowRoom_.top + topLeft.height + images_.arrowSize(ZANPopoverEdgeLeft).height / 2,
                  arrowRoom_.left + topLeft.width + images_.arrowSize(ZANPopoverEdgeTop).width / 2,
                  arrowRoom_.bottom + bottomRight.height + images_.arrowSize(ZANPopoverEdgeRight).height / 2,
                  arrowRoom_.right + bottomRight.width + images_.arrowSize(ZANPopoverEdgeBottom).width / 2};
}

void ZANPopoverView::assemble() {
  // With no content view nothing is added. Autoresizing is off because layoutSubviews sets the
  // content frame itself.
  if (!contentView_) return;
  contentView_->setAutoresizingMask(platform::ui::kAutoresizingNone);
  addSubview(contentView_);
}

ZANPopoverView::~ZANPopoverView() = default;

// --- Geometry -------------------------------------------------------------------------------------

EdgeInsets ZANPopoverView::contentInsets() const {
  // Example with the arrow shown: a top arrow piece 20 tall gives a top inset of 13, and one 5
  // tall gives 0. Because every side uses the arrow pieces, the content does not move when the
  // arrow changes edge.
  const auto& pieces = shouldDisplayArrow() ? images_.arrows : images_.edges;
  auto thickness = [&](ZANPopoverEdge edge, bool height) {
    if (!pieces[edge]) return 0.0;
    const Size size = pieces[edge]->size();
    return std::max(0.0, (height ? size.height : size.width) - ZANPopoverFrameImages::kCoveredByContent);
  };
  return {thickness(ZANPopoverEdgeTop, true), thickness(ZANPopoverEdgeLeft, false),
          thickness(ZANPopoverEdgeBottom, true), thickness(ZANPopoverEdgeRight, false)};
}

Size ZANPopoverView::sizeThatFits(Size size) const {
  // Without a content view, the fitting size is just the insets.
  const Size content = contentView_ ? contentView_->sizeThatFits(size) : Size{0, 0};
  const EdgeInsets insets = contentInsets();
  return {content.width + insets.left + insets.right, content.height + insets.top + insets.bottom};
}

Size ZANPopoverView::constrainedSize(Size proposed) const {
  // Only the height is limited, and only under a superview; the width passes through unchanged.
  if (const auto parent = superview()) proposed.height = std::min(proposed.height, parent->bounds().height());
  return proposed;
}

void ZANPopoverView::layoutSubviews() {
  View::layoutSubviews();
  if (contentView_) {
    // The content sits inside the insets, clipped to rounded corners of 3 points on each layout.
    contentView_->setFrame(inset(bounds(), contentInsets()));
    contentView_->layer()->setMasksToBounds(true);
    contentView_->layer()->setCornerRadius(3);
  }
  // Drawing follows layout, so the picture always matches the size just laid out.
  displayIfNeeded();
}

// --- Drawing --------------------------------------------------------------------------------------

void ZANPopoverView::setNeedsDisplay() {
  // Only marks the picture stale and asks for layout; the redraw itself happens in layoutSubviews
  // through displayIfNeeded.
  needsDisplay_ = true;
  setNeedsLayout();
}

void ZANPopoverView::drawRect(platform::ui::GraphicsContext& context, Rect) const {
  if (!shouldDisplayArrow()) return;
  const Rect b = bounds();
  // The frame pieces lie inside r; only the arrow reaches out into the room between r and b.
  const Rect r = inset(b, arrowRoom_);
  double arrowStart = 0;
  // Only the four side edges place an arrow. Otherwise arrowStart stays 0 and drawFrame finds no
  // side to put the arrow on.
  if (arrowEdge_ == ZANPopoverEdgeTop || arrowEdge_ == ZANPopoverEdgeBottom || arrowEdge_ == ZANPopoverEdgeLeft ||
      arrowEdge_ == ZANPopoverEdgeRight) {
    const bool horizontal = arrowEdge_ == ZANPopoverEdgeTop || arrowEdge_ == ZANPopoverEdgeBottom;
    const Size arrow = images_.arrowSize(arrowEdge_);
    const double a = horizontal ? arrow.width : arrow.height;
    const double e = images_.edgeStart(arrowEdge_, r);
    double end = 0;
    switch (arrowEdge_) {
      case ZANPopoverEdgeTop: end = r.maxX() - images_.edgeSize(ZANPopoverEdgeTopRight).width; break;
      case ZANPopoverEdgeBottom: end = r.maxX() - images_.edgeSize(ZANPopoverEdgeBottomRight).width; break;
      case ZANPopoverEdgeRight: end = r.maxY() - images_.edgeSize(ZANPopoverEdgeBottomRight).height; break;
      default: end = r.maxY() - images_.edgeSize(ZANPopoverEdgeBottomLeft).height; break;
    }
    const double length = end - e;
    // The arrow's centre lies at the view's width (or height) less the arrow offset.
    const double k = std::floor(arrowOffset_ - (e + a / 2));
    arrowStart = e + (length - a - k);
  }
  images_.drawFrame(context, b, r, arrowEdge_, arrowStart);
}

void ZANPopoverView::displayIfNeeded() {
  // Redraws only when flagged, or when the size differs from the size last drawn.
  if (!needsDisplay_ && bounds().size == drawnSize_) return;
  needsDisplay_ = false;
  drawnSize_ = bounds().size;
  // Without an arrow there is no frame picture, so the layer contents are cleared.
  if (!shouldDisplayArrow()) {
    layer()->setContents(nullptr);
    return;
  }
  zan_drawIntoLayerContents(*this, [this](platform::ui::GraphicsContext& context) { drawRect(context, bounds()); });
}

// --- Appearance -----------------------------------------------------------------------------------

void ZANPopoverView::animateInWithDuration(double duration) {
  const auto centre = center();
  const double dx = centre.x - point_.x, dy = centre.y - point_.y;
  const double distance = std::hypot(dx, dy);
  // When the popover's centre lies on the point itself, the direction is 0 and no offset is
  // applied, which avoids dividing by zero.
  const double ux = distance > 0 ? dx / distance : 0, uy = distance > 0 ? dy / distance : 0;
  const auto resting = transform();
  ViewAnimation::performWithoutAnimation([&] {
    setAlpha(0);
    // Starts at 70 % of the resting transform, moved back toward the pointed point by 0.6 of the
    // distance.
    setTransform(resting.scaledBy(0.7, 0.7).translatedBy(-0.6 * distance * ux, -0.6 * distance * uy));
  });
  std::weak_ptr<ZANPopoverView> weak = std::static_pointer_cast<ZANPopoverView>(shared_from_this());
  // The spring and the fade share one transaction, so the completion runs once both have ended.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setCompletionBlock([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->popoverViewDidAppear(*self);
  });
  // Springs back to the transform the view had before the animation began.
  ViewAnimation::animateWithSpring(0.6, 0, 0.6, 0, 0, [&] { setTransform(resting); });
  ViewAnimation::animate(duration, [&] { setAlpha(1); });
  platform::ui::Transaction::commit();
  // Group opacity is left on, so the content and the frame fade as one layer.
  layer()->setAllowsGroupOpacity(true);
}

void ZANPopoverView::prepareToAnimateOut() { layer()->setAllowsGroupOpacity(true); }

void ZANPopoverView::animateOut() {
  std::weak_ptr<ZANPopoverView> weak = std::static_pointer_cast<ZANPopoverView>(shared_from_this());
  // A single key frame over the whole span fades the view out; it holds the view weakly.
  ViewAnimation::addKeyframe(0, 1, [weak] {
    if (auto self = weak.lock()) self->setAlpha(0);
  });
}

void ZANPopoverView::didAnimateOut() {
  // The delegate is told only if it is still alive.
  if (auto delegate = this->delegate()) delegate->popoverViewDidDisappear(*this);
}
