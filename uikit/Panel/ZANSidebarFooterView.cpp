// The sidebar's footer.
#include "uikit/Panel/ZANSidebarFooterView.h"

#include <cmath>

#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Panel/ZANSidebarHeaderView.h"

// Builds the sidebar's footer: make() constructs the view at its frame and then runs build(), so
// the subviews are sized from bounds that already exist. build() paints the sidebar background,
// centres the 40-point settings button vertically 20 points from the left edge, and lays the
// 2-point divider along the top.
std::shared_ptr<ZANSidebarFooterView> ZANSidebarFooterView::make(platform::ui::Rect frame) {
  auto footer = std::make_shared<ZANSidebarFooterView>(frame);
  footer->build();
  return footer;
}

void ZANSidebarFooterView::build() {
  setBackgroundColor(ZANResourcesPanel::panelColorForSidebarBackground());
  const auto size = kZANSidebarFooterViewSettingsButtonSize;
  // Floored so the button sits on a whole point: a 46-point footer gives floor(6 / 2) = 3, and a
  // 44-point one gives 2.
  const double y = std::floor((bounds().height() - size.height) / 2);
  settingsButton_ = std::make_shared<platform::ui::Button>(platform::ui::Rect{20, y, size.width, size.height});
  settingsButton_->setImage(ZANResourcesPanel::panelImageForSettings(), platform::ui::kControlStateNormal);
  settingsButton_->setImage(ZANResourcesPanel::panelHighlightedImageForSettings(), platform::ui::kControlStateHighlighted);
  settingsButton_->setContentMode(platform::ui::ContentMode::Center);
  settingsButton_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleRightMargin |
                                       platform::ui::kAutoresizingFlexibleTopMargin |
                                       platform::ui::kAutoresizingFlexibleBottomMargin);
  addSubview(settingsButton_);
  dividerView_ = ZANSidebarDividerView({0, 0, bounds().width(), 2});
  dividerView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
  addSubview(dividerView_);
}
