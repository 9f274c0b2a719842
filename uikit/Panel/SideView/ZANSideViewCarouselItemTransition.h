// Moves one carousel item's views from one location to another by a progress value: at 0 they sit
// where the start location puts them, at 1 where the target puts them, and beyond 1 they go on
// towards a third, overshoot location (the rubber band of a pan that runs past one step). The
// carousel makes one transition per item for each change and runs them all with one progress,
// during a pan or inside a view animation.
//
// Main thread only. Holds its item strongly and the carousel (where avatars, badges and labels go)
// and its background container (where pictures go) weakly, so a transition never keeps the carousel
// alive. Transitions only add views, never remove them. A tween allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view/view.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselItem.h"

class ZANSideViewCarouselItemTransition {
 public:
  ZANSideViewCarouselItemTransition(const std::shared_ptr<platform::ui::View>& containerView,
                                    const std::shared_ptr<platform::ui::View>& backgroundView,
                                    std::shared_ptr<ZANSideViewCarouselItem> item, std::int64_t fromLocation,
                                    std::int64_t toLocation, std::int64_t overshootLocation);

  const std::shared_ptr<ZANSideViewCarouselItem>& item() const { return item_; }
  std::int64_t fromLocation() const { return from_; }
  std::int64_t toLocation() const { return to_; }
  std::int64_t overshootLocation() const { return overshoot_; }

  // The avatar and badge, then the labels, then the background picture.
  void tween(double progress);
  void tweenAvatar(double progress);
  void tweenLabels(double progress);
  void tweenBackground(double progress);

 private:
  // The location as the avatar and badge use it for the carousel's profile count.
  std::int64_t adjustedLocation(std::int64_t location) const;
  bool shiftsLeft() const { return to_ < from_; }

  std::weak_ptr<platform::ui::View> containerView_;
  std::weak_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<ZANSideViewCarouselItem> item_;
  std::int64_t from_;
  std::int64_t to_;
  std::int64_t overshoot_;
};
