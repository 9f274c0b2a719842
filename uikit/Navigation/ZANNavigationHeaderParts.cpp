// The header's small views.
#include "uikit/Navigation/ZANNavigationHeaderParts.h"

#include "platform/base/assert.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/window/screen.h"

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

// --- The custom view container --------------------------------------------------------------------

ZANNavigationCustomBarButtonContainer::ZANNavigationCustomBarButtonContainer(std::shared_ptr<View> customView)
    : View(Rect{}), customView_(std::move(customView)) {
  // Construction alone does not add the view as a subview; make() does that.
  PLATFORM_ASSERT(customView_ != nullptr, "a custom bar button container needs its view");
}

std::shared_ptr<ZANNavigationCustomBarButtonContainer> ZANNavigationCustomBarButtonContainer::make(
    std::shared_ptr<View> customView) {
  auto container = std::make_shared<ZANNavigationCustomBarButtonContainer>(std::move(customView));
  if (container->customView_) container->addSubview(container->customView_);
  return container;
}

void ZANNavigationCustomBarButtonContainer::setCustomView(std::shared_ptr<View> view) {
  // Setting the same view again does nothing, not even a layout request. A null view is allowed
  // here, and the container then measures as zero.
  if (view == customView_) return;
  if (customView_) customView_->removeFromSuperview();
  customView_ = std::move(view);
  if (customView_) addSubview(customView_);
  setNeedsLayout();
}

void ZANNavigationCustomBarButtonContainer::layoutSubviews() {
  View::layoutSubviews();
  // The custom view fills the container, which takes its size from the view's own sizeThatFits.
  if (customView_) customView_->setFrame(bounds());
}

Size ZANNavigationCustomBarButtonContainer::sizeThatFits(Size size) const {
  return customView_ ? customView_->sizeThatFits(size) : Size{};
}

// --- The bevel ------------------------------------------------------------------------------------

ZANNavigationHeaderBevelView::ZANNavigationHeaderBevelView(Rect frame)
    : View(frame, std::make_shared<platform::ui::ShapeLayer>()) {
  setBackgroundColor(platform::ui::Color::clear());
  // With no fill, only the stroked line is drawn.
  layerAs<platform::ui::ShapeLayer>().setFillColor(std::nullopt);
}

void ZANNavigationHeaderBevelView::setStrokeColor(std::optional<platform::ui::Color> color) {
  // The bevel redraws only when the colour changes.
  if (color == strokeColor_) return;
  strokeColor_ = color;
  redraw();
}

void ZANNavigationHeaderBevelView::layoutSubviews() {
  View::layoutSubviews();
  // The line spans the bounds' width, so each layout redraws it.
  redraw();
}

void ZANNavigationHeaderBevelView::redraw() {
  auto& shape = layerAs<platform::ui::ShapeLayer>();
  // With no colour, or a clear one, the path is removed and nothing is drawn.
  if (!strokeColor_ || *strokeColor_ == platform::ui::Color::clear()) {
    shape.setPath(std::nullopt);
    return;
  }
  const double lineWidth = platform::ui::Screen::main().scale() > 1 ? 0.5 : 1.0;
  const Rect b = bounds();
  // A stroke is centred on its path, so placing it half a line width above the bottom keeps it
  // inside the bounds. For a height of 1 and a width of 0.5, y is 0.75 and the line covers 0.5 to
  // 1.
  const double y = b.size.height - lineWidth / 2;
  platform::ui::Path line;
  line.moveTo({0, y});
  line.lineTo({b.size.width, y});
  shape.setLineWidth(lineWidth);
  shape.setStrokeColor(strokeColor_);
  shape.setPath(line);
}

// --- The default background ----------------------------------------------------------------------

std::shared_ptr<View> ZANTransitionableView::transitioningCopy() {
  // The copy carries only the frame and background colour, without subviews.
  auto copy = std::make_shared<View>(frame());
  copy->setBackgroundColor(backgroundColor());
  return copy;
}

std::shared_ptr<ZANTransitioningViewLayout> ZANTransitionableView::incomingLayout() {
  auto layout = std::make_shared<ZANTransitioningViewLayout>();
  // These values are taken at the time of the call; moving the view later does not change them.
  layout->superview = superview();
  layout->center = center();
  layout->bounds = bounds();
  return layout;
}
