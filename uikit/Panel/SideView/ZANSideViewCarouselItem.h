// One profile on the account carousel's stage: the owner of that profile's views (avatar, optional
// notification badge, name label, e-mail label, background picture), without being a view itself.
// An item stands at one of five locations:
//   0 off stage to the left (the profile before the selected one), 1 the selected profile,
//   2 and 3 the next two as small avatars, 4 off stage to the right.
// Transitions (ZANSideViewCarouselItemTransition) move its views between locations.
//
// Main thread only. Its views are made on first use from the profile and never refreshed; when the
// item goes, its views leave their superviews.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/text/label.h"
#include "uikit/Panel/SideView/ZANSideViewAvatarBackgroundView.h"
#include "uikit/Panel/SideView/ZANSideViewAvatarView.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

class ZANSideViewCarouselItem {
 public:
  // Location 0, enabled, not hidden.
  explicit ZANSideViewCarouselItem(std::shared_ptr<ZANSideViewProfileProtocol> profile);
  ~ZANSideViewCarouselItem();
  ZANSideViewCarouselItem(const ZANSideViewCarouselItem&) = delete;
  ZANSideViewCarouselItem& operator=(const ZANSideViewCarouselItem&) = delete;

  const std::shared_ptr<ZANSideViewProfileProtocol>& profile() const { return profile_; }
  std::int64_t location() const { return location_; }
  void setLocation(std::int64_t location) { location_ = location; }
  // A disabled item's avatar is hidden away: transparent and 6 points below its place.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Read by the carousel; the item does nothing with it.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  // The number of profiles in the carousel: with 1 or 2 the small avatars take other slots.
  std::int64_t carouselProfileCount() const { return carouselProfileCount_; }
  void setCarouselProfileCount(std::int64_t count) { carouselProfileCount_ = count; }

  // The views, made on first use. Its anchor point at its top-left corner, the avatar's centre is
  // that corner and it shrinks towards it.
  const std::shared_ptr<ZANSideViewAvatarView>& avatarView();
  const std::shared_ptr<ZANSideViewAvatarBackgroundView>& backgroundView();
  const std::shared_ptr<platform::ui::Label>& nameLabel();
  const std::shared_ptr<platform::ui::Label>& profileLabel();
  // The badge; null (and nothing made) while the profile has no notification count.
  const std::shared_ptr<platform::ui::Label>& notificationLabel();
  // Whether the view was made (without making it).
  bool hasAvatarView() const { return avatarView_ != nullptr; }

  // Takes every view made so far off its superview.
  void removeViewsFromSuperviews();

  std::string description() const;

  // The badge's text for a count: the number below 100, else the panel's overflow text.
  static std::string badgeTextForCount(std::int64_t count);

 private:
  std::shared_ptr<platform::ui::Label> makeLabel(const std::optional<std::string>& text, const platform::ui::Font& font,
                                                 const platform::ui::Color& color);

  std::shared_ptr<ZANSideViewProfileProtocol> profile_;
  std::int64_t location_ = 0;
  bool enabled_ = true;
  bool hidden_ = false;
  std::int64_t carouselProfileCount_ = 0;
  std::shared_ptr<ZANSideViewAvatarView> avatarView_;
  std::shared_ptr<ZANSideViewAvatarBackgroundView> backgroundView_;
  std::shared_ptr<platform::ui::Label> nameLabel_;
  std::shared_ptr<platform::ui::Label> profileLabel_;
  std::shared_ptr<platform::ui::Label> notificationLabel_;
};
