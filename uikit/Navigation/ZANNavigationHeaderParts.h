// The small views the navigation header is made of: the host of a bar button item's own view, the
// one-point bevel line along the header's bottom, the default background (which can fly as a copy
// in transitions) and the empty placeholder left in an item in place of a view the header took.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/geometry/color.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANTransitioning.h"
#include "uikit/Navigation/ZANTransitioningViewState.h"

// Holds a bar button item's custom view, filling its bounds and sizing as the view does.
class ZANNavigationCustomBarButtonContainer : public platform::ui::View {
 public:
  // There is no container without its view.
  explicit ZANNavigationCustomBarButtonContainer(std::shared_ptr<platform::ui::View> customView);
  static std::shared_ptr<ZANNavigationCustomBarButtonContainer> make(std::shared_ptr<platform::ui::View> customView);

  const std::shared_ptr<platform::ui::View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<platform::ui::View> view);
  void layoutSubviews() override;
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;

 private:
  std::shared_ptr<platform::ui::View> customView_;
};

// A horizontal line on the bottom edge: 0.5 points on screens of scale above 1, else 1 point.
// Nothing shows while the colour is unset or clear.
class ZANNavigationHeaderBevelView : public platform::ui::View {
 public:
  explicit ZANNavigationHeaderBevelView(platform::ui::Rect frame = {});

  const std::optional<platform::ui::Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<platform::ui::Color> color);
  void layoutSubviews() override;

 private:
  void redraw();
  std::optional<platform::ui::Color> strokeColor_;
};

// The header's default background: a view that flies as a plain copy of its frame and colour, and
// lands where it stands.
class ZANTransitionableView : public platform::ui::View, public ZANTransitioningViewCopying {
 public:
  using platform::ui::View::View;
  std::shared_ptr<platform::ui::View> transitioningCopy() override;
  std::shared_ptr<ZANTransitioningViewLayout> incomingLayout();
};

// Left in a navigation item or bar button item in place of the view the header took over, so that a
// system bar showing the same item shows nothing twice.
class ZANSandbagView : public platform::ui::View {
 public:
  using platform::ui::View::View;
};
