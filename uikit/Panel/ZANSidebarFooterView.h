// The sidebar's footer in its normal look: the settings button on the sidebar's background under a
// divider.
//
// Main thread only. Made with make().
#pragma once

#include <memory>

#include "platform/ui/control/button.h"

inline constexpr platform::ui::Size kZANSidebarFooterViewSettingsButtonSize{40, 40};

class ZANSidebarFooterView : public platform::ui::View {
 public:
  static std::shared_ptr<ZANSidebarFooterView> make(platform::ui::Rect frame);
  using View::View;

  const std::shared_ptr<platform::ui::Button>& settingsButton() const { return settingsButton_; }
  const std::shared_ptr<platform::ui::View>& dividerView() const { return dividerView_; }

 private:
  void build();

  std::shared_ptr<platform::ui::Button> settingsButton_;
  std::shared_ptr<platform::ui::View> dividerView_;
};
