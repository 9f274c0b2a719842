/*
 * make() builds the button and runs finishSetUp before handing it out. Sizing widens the
 * superclass's fit to at least 36 points, and each layout resets the ink view's maximum ripple
 * radius from the current height.
 */
#include "uikit/NavigationBar/ZANButtonBarButton.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<ZANButtonBarButton> ZANButtonBarButton::make() {
  auto button = std::make_shared<ZANButtonBarButton>();
  button->finishSetUp();
  return button;
}

platform::ui::Size ZANButtonBarButton::sizeThatFits(platform::ui::Size size) const {
  platform::ui::Size fitting = KRVButton::sizeThatFits(size);
  fitting.width = std::max(fitting.width, 36.0);
  return fitting;
}

void ZANButtonBarButton::layoutSubviews() {
  KRVButton::layoutSubviews();
  inkView()->setMaxRippleRadius(inkRadius());
}

// A 56-point-tall button gives floor(28) - 2 = 26.
double ZANButtonBarButton::inkRadius() const { return std::floor(bounds().size.height * 0.5) - 2; }
