// The carousel item's views, made from its profile on first use.
#include "uikit/Panel/SideView/ZANSideViewCarouselItem.h"

#include "platform/base/format.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

// Badges are pills 30 points high.
constexpr double kBadgeCornerRadius = 12;
// Counts from this one on show the overflow text.
constexpr std::int64_t kBadgeOverflowCount = 100;

}  // namespace

ZANSideViewCarouselItem::ZANSideViewCarouselItem(std::shared_ptr<ZANSideViewProfileProtocol> profile)
    : profile_(std::move(profile)) {}

// Without this, views the item added to superviews would stay there after the item goes.
ZANSideViewCarouselItem::~ZANSideViewCarouselItem() { removeViewsFromSuperviews(); }

const std::shared_ptr<ZANSideViewAvatarView>& ZANSideViewCarouselItem::avatarView() {
  if (!avatarView_) {
    // The avatar is made with an empty frame. The transition gives it 64-point bounds when it
    // first adds it to the container.
    avatarView_ = std::make_shared<ZANSideViewAvatarView>(platform::ui::Rect{}, profile_);
    avatarView_->layer()->setAnchorPoint({0, 0});
  }
  return avatarView_;
}

// The grey fill shows where no picture covers it, and with no profile the picture is empty. The
// autoresizing mask keeps the view sized to its superview.
const std::shared_ptr<ZANSideViewAvatarBackgroundView>& ZANSideViewCarouselItem::backgroundView() {
  if (!backgroundView_) {
    backgroundView_ = std::make_shared<ZANSideViewAvatarBackgroundView>();
    backgroundView_->setBackgroundColor(platform::ui::Color::white(0.5));
    backgroundView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                         platform::ui::kAutoresizingFlexibleHeight);
    backgroundView_->setImage(profile_ ? profile_->sideViewProfileBackgroundImage() : std::nullopt, false);
  }
  return backgroundView_;
}

std::shared_ptr<platform::ui::Label> ZANSideViewCarouselItem::makeLabel(const std::optional<std::string>& text,
                                                                        const platform::ui::Font& font,
                                                                        const platform::ui::Color& color) {
  auto label = std::make_shared<platform::ui::Label>();
  label->setBackgroundColor(platform::ui::Color::clear());
  label->setFont(font);
  label->setNumberOfLines(1);
  label->setText(text);
  label->setTextColor(color);
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
  // The alignment is chosen once, when the label is made, and a later change of layout direction
  // does not update it.
  label->setTextAlignment(zan_shouldRelayoutSubviewsForRTL(*label) ? platform::ui::TextAlignment::Right
                                                                    : platform::ui::TextAlignment::Left);
  return label;
}

const std::shared_ptr<platform::ui::Label>& ZANSideViewCarouselItem::nameLabel() {
  if (!nameLabel_) {
    nameLabel_ = makeLabel(profile_ ? profile_->sideViewProfileDisplayName() : std::nullopt,
                           ZANResourcesPanel::panelFontForSideViewProfileNameLabel(),
                           ZANResourcesPanel::panelColorForSideViewProfileNameLabel());
  }
  return nameLabel_;
}

const std::shared_ptr<platform::ui::Label>& ZANSideViewCarouselItem::profileLabel() {
  if (!profileLabel_) {
    profileLabel_ = makeLabel(profile_ ? profile_->sideViewProfileEmail() : std::nullopt,
                              ZANResourcesPanel::panelFontForSideViewProfileHeaderLabel(),
                              ZANResourcesPanel::panelColorForSideViewProfileHeaderLabel());
  }
  return profileLabel_;
}

const std::shared_ptr<platform::ui::Label>& ZANSideViewCarouselItem::notificationLabel() {
  // Nothing is cached while there is no profile or no count, so each call asks the profile again
  // until a count appears. A present count of 0 still makes a badge showing 0.
  if (notificationLabel_ || !profile_) return notificationLabel_;
  const auto count = profile_->sideViewProfileNotificationCount();
  if (!count) return notificationLabel_;
  auto label = std::make_shared<platform::ui::Label>();
  // This radius is replaced by 15, half the 30-point height, when the transition first adds the
  // badge.
  label->layer()->setCornerRadius(kBadgeCornerRadius);
  label->layer()->setMasksToBounds(true);
  label->setBackgroundColor(ZANResourcesPanel::panelColorForSideViewNotificationLabelBackground());
  label->setFont(ZANResourcesPanel::panelFontForSideViewNotificationBadgeLabel());
  label->setNumberOfLines(1);
  label->setTextColor(ZANResourcesPanel::panelColorForSideViewNotificationLabelText());
  label->setTextAlignment(platform::ui::TextAlignment::Center);
  label->setText(badgeTextForCount(*count));
  notificationLabel_ = std::move(label);
  return notificationLabel_;
}

std::string ZANSideViewCarouselItem::badgeTextForCount(std::int64_t count) {
  // A count of 99 gives "99", while 100 and above give the panel's overflow text, or "99+" when it
  // has none. A negative count prints with its minus sign.
  if (count < kBadgeOverflowCount) return std::to_string(count);
  return ZANResourcesPanel::panelCarouselViewHeaderNotificationBadgeOverflowTemplateString().value_or("99+");
}

void ZANSideViewCarouselItem::removeViewsFromSuperviews() {
  // Only views made so far are touched, and none is made here.
  if (avatarView_) avatarView_->removeFromSuperview();
  if (backgroundView_) backgroundView_->removeFromSuperview();
  if (nameLabel_) nameLabel_->removeFromSuperview();
  if (profileLabel_) profileLabel_->removeFromSuperview();
  if (notificationLabel_) notificationLabel_->removeFromSuperview();
}

std::string ZANSideViewCarouselItem::description() const {
  // A missing profile prints as (null), and a failed format yields an empty string in its place.
  const std::string profile = profile_ ? platform::format("%p", static_cast<const void*>(profile_.get())).value_or("")
                                       : std::string("(null)");
  return platform::format("<%@: %p> {\n", "ZANSideViewCarouselItem", static_cast<const void*>(this)).value_or("") +
         "  profile: " + profile + "\n" + platform::format("  location: %zd\n", location_).value_or("") + "}";
}
