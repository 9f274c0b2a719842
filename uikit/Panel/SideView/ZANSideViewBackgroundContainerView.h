// Holds the carousel's background pictures and shows them at 60 % over black, through a mask
// layer that follows the container's bounds and position.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/layer/layer.h"
#include "platform/ui/view/view.h"

class ZANSideViewBackgroundContainerView : public platform::ui::View {
 public:
  explicit ZANSideViewBackgroundContainerView(platform::ui::Rect frame = {});
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::Layer> maskLayer_;
  platform::ui::Rect lastBounds_{-1, -1, -1, -1};
  platform::ui::Point lastPosition_{-1e9, -1e9};
};
