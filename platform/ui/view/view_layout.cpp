// Frames, autoresizing, the layout pass's hooks and sizing.
#include <algorithm>

#include "platform/ui/view/view.h"

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/layer/internal/prefetch.h"

namespace platform::ui {
namespace {

// Spreads a change of the superview's extent along one axis over the flexible parts of the view's
// place on that axis (leading margin, length, trailing margin), in proportion to their current
// sizes; equally when they are all zero. Returns the new origin and length.
std::pair<double, double> resizeAxis(double origin, double length, double oldExtent, double newExtent,
                                     bool flexibleLeading, bool flexibleLength, bool flexibleTrailing) {
  double delta = newExtent - oldExtent;
  int count = int(flexibleLeading) + int(flexibleLength) + int(flexibleTrailing);
  if (delta == 0 || count == 0) return {origin, length};
  double leading = std::max(origin, 0.0);
  double trailing = std::max(oldExtent - (origin + length), 0.0);
  double size = std::max(length, 0.0);
  double total = (flexibleLeading ? leading : 0) + (flexibleLength ? size : 0) + (flexibleTrailing ? trailing : 0);
  auto share = [&](bool flexible, double part) {
    if (!flexible) return 0.0;
    return total > 0 ? delta * part / total : delta / count;
  };
  double newOrigin = origin + share(flexibleLeading, leading);
  double newLength = std::max(length + share(flexibleLength, size), 0.0);
  return {newOrigin, newLength};
}

}  // namespace

void View::setFrame(Rect frame) {
  Size old = bounds().size;
  if (layer_->hasIdentityTransform()) {
    if (constrainsSize_ && !frame.isNull()) {
      frame = frame.standardized();
      frame.size = constrainedSize(frame.size);
    }
    layer_->setFrame(frame);
  } else if (!frame.isNull()) {
    layer_->setPosition(frame.center());
  }
  if (bounds().size != old) resizeSubviews(old);
}

void View::setBounds(Rect bounds) {
  Size old = this->bounds().size;
  if (constrainsSize_) bounds.size = constrainedSize(bounds.size);
  layer_->setBounds(bounds);
  if (this->bounds().size != old) resizeSubviews(old);
}

void View::setAutoresizingMask(AutoresizingMask mask) {
  autoresizingMask_ = mask;
  if (mask == kAutoresizingNone) return;
  if (auto parent = superview()) parent->subviewsMayAutoresize_ = true;
}

void View::resizeSubviews(Size oldSize) {
  if (!autoresizesSubviews_ || !subviewsMayAutoresize_) return;
  Size newSize = bounds().size;
  // Set again below, or by a subview that gets a mask meanwhile.
  subviewsMayAutoresize_ = false;
  // The next sibling loads while this one (and its subtree) is resized.
  const std::size_t count = subviews_.size();
  if (count > 0) prefetchForResize(subviews_[0].get());
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count) prefetchForResize(subviews_[i + 1].get());
    const auto& subview = subviews_[i];
    if (subview->autoresizingMask_ == kAutoresizingNone) continue;
    subviewsMayAutoresize_ = true;
    subview->applyAutoresizing(oldSize, newSize);
  }
}

void View::prefetchForResize(const View* view) {
  detail::prefetchObject(view, 128);
  detail::prefetchObject(view->layer_.get(), sizeof(Layer));
}

void View::applyAutoresizing(Size oldSuperSize, Size newSuperSize) {
  AutoresizingMask m = autoresizingMask_;
  // A view placed by constraints does not follow its mask.
  if (m == kAutoresizingNone || !translatesAutoresizingMask_) return;
  Rect f = frame().standardized();
  auto [x, width] = resizeAxis(f.origin.x, f.size.width, oldSuperSize.width, newSuperSize.width,
                               m & kAutoresizingFlexibleLeftMargin, m & kAutoresizingFlexibleWidth,
                               m & kAutoresizingFlexibleRightMargin);
  auto [y, height] = resizeAxis(f.origin.y, f.size.height, oldSuperSize.height, newSuperSize.height,
                                m & kAutoresizingFlexibleTopMargin, m & kAutoresizingFlexibleHeight,
                                m & kAutoresizingFlexibleBottomMargin);
  Rect resized{x, y, width, height};
  if (resized != f) setFrame(resized);
}

void View::layoutSubviews() {}

void View::runLayout() {
  auto controller = controller_.lock();
  if (controller) controller->viewWillLayoutSubviews();
  layoutSubviews();
  if (controller) controller->viewDidLayoutSubviews();
}

Size View::sizeThatFits(Size) const { return bounds().size; }

void View::sizeToFit() {
  Rect f = frame();
  f.size = sizeThatFits(bounds().size);
  setFrame(f);
}

Size View::intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }

}  // namespace platform::ui
