// The background container's dimming mask.
#include "uikit/Panel/SideView/ZANSideViewBackgroundContainerView.h"

#include "uikit/Core/Animation/KRVAnimation.h"

ZANSideViewBackgroundContainerView::ZANSideViewBackgroundContainerView(platform::ui::Rect frame)
    : platform::ui::View(frame) {
  setBackgroundColor(platform::ui::Color::black());
  maskLayer_ = std::make_shared<platform::ui::Layer>();
  maskLayer_->setBackgroundColor(platform::ui::Color::white(0.0, 0.6));
  layer()->setMask(maskLayer_);
}

void ZANSideViewBackgroundContainerView::layoutSubviews() {
  View::layoutSubviews();
  const platform::ui::Rect bounds = this->bounds();
  const platform::ui::Point position = layer()->position();
  if (bounds == lastBounds_ && position == lastPosition_) return;
  lastBounds_ = bounds;
  lastPosition_ = position;
  // The mask stands at the container's own position in the carousel, as the pictures expect.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    maskLayer_->setPosition(position);
    maskLayer_->setBounds(bounds);
  });
}
