// The host of a bar button item's custom view.
#include "uikit/UINavigation/ZANUINavigationHeaderCustomView.h"

#include <algorithm>

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

ZANUINavigationHeaderCustomView::ZANUINavigationHeaderCustomView(std::shared_ptr<View> customView)
    : View(Rect{}), customView_(std::move(customView)) {}

// The constructor only stores the view. A host built here also gets the view as its subview, but
// one built with the constructor alone does not.
std::shared_ptr<ZANUINavigationHeaderCustomView> ZANUINavigationHeaderCustomView::make(std::shared_ptr<View> customView) {
  auto host = std::make_shared<ZANUINavigationHeaderCustomView>(customView);
  if (customView) host->addSubview(customView);
  return host;
}

void ZANUINavigationHeaderCustomView::setContentEdgeInsets(const EdgeInsets& insets) {
  contentEdgeInsets_ = insets;
  setNeedsLayout();
}

Size ZANUINavigationHeaderCustomView::sizeThatFits(Size size) const {
  const Size fitting = customView_ ? customView_->sizeThatFits(size) : Size{};
  const double width = fitting.width + contentEdgeInsets_.left + contentEdgeInsets_.right;
  // For example, size 30x44 with a fitting size of 50x20 and side insets of 5 gives width max(30,
  // 60) = 60 and height max(44, 20) = 44.
  return Size{std::max(size.width, width), std::max(size.height, fitting.height)};
}

void ZANUINavigationHeaderCustomView::layoutSubviews() {
  View::layoutSubviews();
  if (!customView_) return;
  const Size size = bounds().size;
  const EdgeInsets& i = contentEdgeInsets_;
  // The frame is in the host's own coordinates. Nothing is clamped, so insets wider than the
  // bounds give the custom view a negative size.
  customView_->setFrame(Rect{i.left, i.top, size.width - i.left - i.right, size.height - i.top - i.bottom});
}
