// The header's button for an ordinary bar button item.
#include "uikit/UINavigation/ZANUINavigationHeaderButton.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;

// Layout is requested because backgroundRectForBounds reads these insets, so the next layout pass
// picks up the new rectangle.
void ZANUINavigationHeaderButton::setBackgroundEdgeInsets(const EdgeInsets& insets) {
  backgroundEdgeInsets_ = insets;
  setNeedsLayout();
}

// Shrinks the platform's background rectangle by the insets; for example, a base of 0,0,44x44 with
// insets of 4 on every side gives 4,4,36x36.
Rect ZANUINavigationHeaderButton::backgroundRectForBounds(Rect bounds) const {
  const Rect base = Button::backgroundRectForBounds(bounds);
  const EdgeInsets& i = backgroundEdgeInsets_;
  return Rect{base.origin.x + i.left, base.origin.y + i.top, base.size.width - i.left - i.right,
              base.size.height - i.top - i.bottom};
}
