// The navigation header's bar button: its ink and its background rectangle.
#include "uikit/Navigation/ZANNavigationBarButton.h"

#include <cmath>

using platform::ui::Rect;

// The ink view is only set up once finishSetUp runs on the shared instance, so the ink settings
// come after it. The radius set here comes from the initial frame; layoutSubviews refreshes it.
std::shared_ptr<ZANNavigationBarButton> ZANNavigationBarButton::make(Rect frame) {
  auto button = std::make_shared<ZANNavigationBarButton>(frame);
  button->finishSetUp();
  const auto& ink = button->inkView();
  ink->setFillsBackgroundOnSpread(false);
  ink->setClipsRippleToBounds(false);
  ink->setMaxRippleRadius(button->inkRadius());
  return button;
}

ZANNavigationBarButton::ZANNavigationBarButton(Rect frame) : KRVButton(frame) { setShouldRaiseOnTouch(false); }

// Example: a bounds height of 45 gives floor(22.5) - 2 = 20.
double ZANNavigationBarButton::inkRadius() const { return std::floor(bounds().height() * 0.5) - 2; }

Rect ZANNavigationBarButton::backgroundRectForBounds(Rect bounds) const {
  const Rect base = KRVButton::backgroundRectForBounds(bounds);
  const EdgeInsets& i = backgroundEdgeInsets_;
  return {base.origin.x + i.left, base.origin.y + i.top, base.size.width - i.left - i.right,
          base.size.height - i.top - i.bottom};
}

void ZANNavigationBarButton::layoutSubviews() {
  KRVButton::layoutSubviews();
  // Bounds can change after make(), so the ripple limit is worked out again on every layout from
  // the current height.
  inkView()->setMaxRippleRadius(inkRadius());
}
