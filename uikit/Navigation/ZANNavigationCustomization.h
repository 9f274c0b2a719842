// How a screen takes part in the navigation controller (every operation optional, each answering
// "not answered" by default): its own style, the change it animates alongside its header, its
// primary scroll view and that view's base insets, further scroll views kept in step, a custom
// header background and a banner view. And the one-operation protocol of screens that only name
// their primary scroll view.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/view/view.h"
#include "uikit/Core/ZANPrimaryScrollView.h"
#include "uikit/Navigation/internal/ZANNavigationControllerUpcalls.h"

class ZANNavigationHeaderView;

using ZANScrollViews = std::vector<std::shared_ptr<platform::ui::ScrollView>>;

class ZANNavigationCustomization : public ZANNavigationStyleAnswering, public ZANPrimaryScrollViewNaming {
 public:
  // nullptr: the screen brings no style of its own.
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return nullptr; }

  // Runs inside every animated change of the screen's header when answered.
  virtual bool respondsToAnimateAlongsideHeaderViewChange() const { return false; }
  virtual void animateAlongsideHeaderViewChange(const std::shared_ptr<ZANNavigationHeaderView>& headerView) {
    (void)headerView;
  }
  // nullopt: not answered (an answered nullptr means "no scroll view").
  virtual std::optional<std::shared_ptr<platform::ui::ScrollView>> navigationPrimaryScrollView() const {
    return std::nullopt;
  }
  // The answer above, as the kit's common lookup (ZANGetPrimaryScrollView) reads it.
  std::optional<std::shared_ptr<platform::ui::ScrollView>> namedPrimaryScrollView() const final {
    return navigationPrimaryScrollView();
  }
  virtual std::optional<platform::ui::EdgeInsets> navigationPrimaryScrollInsets() const { return std::nullopt; }
  virtual std::optional<ZANScrollViews> navigationSecondaryScrollViews() const { return std::nullopt; }
  virtual std::optional<std::shared_ptr<platform::ui::View>> navigationCustomHeaderBackgroundView() const {
    return std::nullopt;
  }
  virtual std::optional<std::shared_ptr<platform::ui::View>> navigationBannerView() const { return std::nullopt; }
};

// A screen that only names the scroll view whose scrolling moves its header. A screen adopts this
// or ZANNavigationCustomization, not both.
class ZANNavigationDependency : public ZANPrimaryScrollViewNaming {
 public:
  virtual std::shared_ptr<platform::ui::ScrollView> navigationPrimaryScrollView() const = 0;
  // The answer above, as the kit's common lookup (ZANGetPrimaryScrollView) reads it.
  std::optional<std::shared_ptr<platform::ui::ScrollView>> namedPrimaryScrollView() const final {
    return navigationPrimaryScrollView();
  }
};
