// The avatar's oval mask and rim.
#include "uikit/Panel/SideView/ZANSideViewAvatarView.h"

#include "platform/ui/geometry/path.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Panel/SideView/internal/ZANSideViewLayerContents.h"

// The black background shows as a disc when there is no picture. The rim is a 0.5-point stroke of
// black at 30 % alpha, drawn above the contents.
ZANSideViewAvatarView::ZANSideViewAvatarView(platform::ui::Rect frame, std::shared_ptr<ZANSideViewProfileProtocol> profile)
    : platform::ui::Control(frame), profile_(std::move(profile)) {
  setBackgroundColor(platform::ui::Color::black());
  maskLayer_ = std::make_shared<platform::ui::ShapeLayer>();
  layer()->setMask(maskLayer_);
  strokeLayer_ = std::make_shared<platform::ui::ShapeLayer>();
  strokeLayer_->setFillColor(platform::ui::Color::clear());
  strokeLayer_->setLineWidth(0.5);
  strokeLayer_->setStrokeColor(platform::ui::Color::white(0.0, 0.3));
  layer()->addSublayer(strokeLayer_);
  if (profile_) setAvatarImage(profile_->sideViewProfileImage(), false);
}

void ZANSideViewAvatarView::setAvatarImage(std::optional<platform::ui::UiImage> image, bool animated) {
  if (zan_side_view::isSameImage(image, avatarImage_)) return;
  avatarImage_ = std::move(image);
  zan_side_view::updateLayerContentsWithImage(*layer(), avatarImage_, animated);
}

void ZANSideViewAvatarView::layoutSubviews() {
  Control::layoutSubviews();
  const platform::ui::Size size = bounds().size;
  // lastSize_ starts at -1 by -1, so the first layout always builds the oval. After that only a
  // size change rebuilds it, without animation, so the mask and rim jump to the new oval.
  if (size == lastSize_) return;
  lastSize_ = size;
  const platform::ui::Path oval = platform::ui::Path::ellipse(bounds());
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    maskLayer_->setPath(oval);
    strokeLayer_->setPath(oval);
  });
}
