// An image that can stand as a screen's header background: it fades in as the header grows, fully
// transparent at the minimum height and opaque at the maximum.
//
// Main thread only.
#pragma once

#include "platform/ui/image/image_view.h"
#include "uikit/Navigation/ZANNavigationHeader.h"

class ZANNavigationHeaderBackgroundImageView : public platform::ui::ImageView,
                                               public ZANNavigationCustomHeaderBackground {
 public:
  using platform::ui::ImageView::ImageView;
  // Alpha = the layout's fraction of growth.
  void navigationHeaderViewDidLayoutSubviewsWithLayout(ZANNavigationHeaderView& headerView,
                                                       const ZANNavigationHeaderLayout& layout) override;
};
