// The sign-in button.
#include "uikit/Panel/SideViewContent/ZANSideViewSignInButton.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

std::shared_ptr<ZANSideViewSignInButton> ZANSideViewSignInButton::flatButtonWithColorGroup(Group group) {
  // finishSetUp runs on the constructed button before the flat-style settings are applied on top
  // of it.
  auto button = std::make_shared<ZANSideViewSignInButton>(platform::ui::Rect{}, std::move(group), KRVButtonShapeRectangle);
  button->finishSetUp();
  button->setShouldRaiseOnTouch(false);
  button->setBackgroundColor(std::nullopt);
  return button;
}

platform::ui::Rect ZANSideViewSignInButton::titleRectForContentRect(platform::ui::Rect contentRect) const {
  const auto image = currentImage();
  const double imageWidth = image ? image->size().width : 0;
  // The strip is clamped to the rectangle; an image wider than 72 leaves the whole of it.
  return contentRect.divided(72 - imageWidth, platform::ui::RectEdge::MinX).second;
}

void ZANSideViewSignInButton::layoutSubviews() {
  KRVButton::layoutSubviews();
  // Subclasses skip the RTL relayout entirely.
  if (typeid(*this) != typeid(ZANSideViewSignInButton)) return;
  // With full mirroring, only the title label is mirrored within the bounds. Otherwise every
  // subview is relaid.
  if (ZANRTLCanSupportFullMirroring() && zan_shouldRelayoutSubviewsForRTL(*this)) {
    const auto& label = titleLabel();
    label->setFrame(ZANRelayoutFrameForRTLWithinContainerBounds(bounds(), label->frame()));
  } else {
    zan_relayoutSubviewsForRTL(*this);
  }
}
