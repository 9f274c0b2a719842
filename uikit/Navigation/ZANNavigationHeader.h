// The operations every screen header of the navigation controller answers, whatever view draws it:
// the kit's own header view does the work, a header brought by the screen (a flexible header) may
// answer them with nothing. And the optional protocol of a custom header background.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

class ZANNavigationHeaderLayout;
class ZANNavigationHeaderView;

// Bits of a header's state.
using ZANNavigationHeaderViewState = std::int64_t;
// Content is scrolled beneath the header.
inline constexpr ZANNavigationHeaderViewState kZANNavigationHeaderViewStateContentBeneath = 2;

class ZANNavigationHeader {
 public:
  virtual ~ZANNavigationHeader() = default;

  // Rebuilds the title and bar views from the item.
  virtual void updateViewWithNavigationItem(const std::shared_ptr<platform::ui::NavigationItem>& item) = 0;
  // Refreshes the view of one bar button item after its property `keyPath` changed.
  virtual void updateBarButtonItem(const std::shared_ptr<platform::ui::BarButtonItem>& item,
                                   const std::shared_ptr<platform::ui::NavigationItem>& navigationItem,
                                   const std::string& keyPath) = 0;
  virtual void updateNavigationStyle(const std::shared_ptr<ZANNavigationStyle>& style) = 0;
  virtual void setBannerView(std::shared_ptr<platform::ui::View> view) = 0;
  virtual void setCustomBackgroundView(std::shared_ptr<platform::ui::View> view) = 0;
  virtual ZANNavigationHeaderViewState headerViewState() const = 0;
  virtual void setHeaderViewState(ZANNavigationHeaderViewState state) = 0;
  virtual void setShadowEnabled(bool enabled) = 0;
};

// A custom header background hears of the header's state and layout; both optional (no-ops).
class ZANNavigationCustomHeaderBackground {
 public:
  virtual ~ZANNavigationCustomHeaderBackground() = default;
  virtual void navigationHeaderViewDidChangeState(ZANNavigationHeaderViewState state) { (void)state; }
  virtual void navigationHeaderViewDidLayoutSubviewsWithLayout(ZANNavigationHeaderView& headerView,
                                                               const ZANNavigationHeaderLayout& layout) {
    (void)headerView, (void)layout;
  }
};
