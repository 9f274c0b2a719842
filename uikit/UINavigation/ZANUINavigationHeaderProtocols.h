// The faces of the older navigation container's header bar: the orientation a view lays itself out
// for (ZANUIView), the updates a view controller wrapper sends to keep a header in line with its
// screen's title and navigation item (ZANUINavigationUpdatableHeaderView), and the steps by which
// a transition moves one header's title and buttons to the next (ZANUINavigationHeaderViewTransition,
// every step optional). Also the bar button item keys that the wrapper observes and the header reads.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/observe/property_value.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

// The keys of a bar button item whose changes reach a header.
inline constexpr const char* kKeyPathBarButtonCustomView = "customView";
inline constexpr const char* kKeyPathBarButtonEnabled = "enabled";
inline constexpr const char* kKeyPathBarButtonImage = "image";
inline constexpr const char* kKeyPathBarButtonTitle = "title";

class ZANUIView {
 public:
  virtual ~ZANUIView() = default;
  virtual platform::ui::InterfaceOrientation interfaceOrientation() const = 0;
  virtual void setInterfaceOrientation(platform::ui::InterfaceOrientation orientation) = 0;
};

class ZANUINavigationUpdatableHeaderView {
 public:
  virtual ~ZANUINavigationUpdatableHeaderView() = default;
  // The screen's title or its navigation item's title changed (nullopt: none).
  virtual void viewControllerDidUpdateTitle(const std::optional<std::string>& title,
                                            const std::optional<std::string>& navigationItemTitle) = 0;
  // The navigation item's title view changed (nullptr: none).
  virtual void viewControllerDidUpdateTitleView(const std::shared_ptr<platform::ui::View>& titleView) = 0;
  // A key of the left (right) item at `index` changed to `object` (the change's new value as it came).
  virtual void leftBarButtonItemAtIndex(std::size_t index, const platform::ui::PropertyValue& object,
                                        const std::optional<std::string>& changedKey) = 0;
  virtual void rightBarButtonItemAtIndex(std::size_t index, const platform::ui::PropertyValue& object,
                                         const std::optional<std::string>& changedKey) = 0;
  // A side's items were replaced. A list holding a null entry counts as no items.
  virtual void setLeftBarButtonItems(const platform::ui::BarButtonItems& items, bool animated) = 0;
  virtual void setRightBarButtonItems(const platform::ui::BarButtonItems& items, bool animated) = 0;
  // Fills the header from scratch.
  virtual void updateWithTitle(const std::optional<std::string>& title,
                               const std::shared_ptr<platform::ui::NavigationItem>& navigationItem) = 0;
};

// The receiver of every step is the outgoing header; the argument is the incoming one. A transition
// asks respondsToTransitionStep before it sends a step.
class ZANUINavigationHeaderViewTransition {
 public:
  enum class Step { ContainerView, WillTransition, AnimationOptions, AnimateTransition, DidTransition };

  virtual ~ZANUINavigationHeaderViewTransition() = default;
  virtual bool respondsToTransitionStep(Step step) const {
    (void)step;
    return false;
  }
  // A view to stand behind both headers during the transition.
  virtual std::shared_ptr<platform::ui::View> containerViewForTransitionToHeaderView(
      const std::shared_ptr<platform::ui::View>& headerView) {
    (void)headerView;
    return nullptr;
  }
  // Prepares both headers before the animation.
  virtual void willTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush,
                                          double duration) {
    (void)headerView, (void)isPush, (void)duration;
  }
  // Animation option bits for the transition's animation.
  virtual platform::ui::ViewAnimationOptions animationOptionsForTransitionToHeaderView(
      const std::shared_ptr<platform::ui::View>& headerView, bool isPush) {
    (void)headerView, (void)isPush;
    return 0;
  }
  // Sets the end values; called inside the animation.
  virtual void animateTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush) {
    (void)headerView, (void)isPush;
  }
  // Cleans up after the animation.
  virtual void didTransitionToHeaderView(const std::shared_ptr<platform::ui::View>& headerView, bool isPush) {
    (void)headerView, (void)isPush;
  }
};
