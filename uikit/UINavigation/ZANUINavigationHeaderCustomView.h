// The host a header makes around a bar button item's custom view: it holds the view inset by its
// content insets and asks it for its fitting size.
//
// Main thread only. The host holds its custom view strongly.
#pragma once

#include <memory>

#include "platform/ui/view/view.h"

class ZANUINavigationHeaderCustomView : public platform::ui::View {
 public:
  // A zero frame with `customView` as its only subview.
  explicit ZANUINavigationHeaderCustomView(std::shared_ptr<platform::ui::View> customView);
  static std::shared_ptr<ZANUINavigationHeaderCustomView> make(std::shared_ptr<platform::ui::View> customView);

  const std::shared_ptr<platform::ui::View>& customView() const { return customView_; }
  // Only stores the reference: the previous view stays a subview and the new one is not added.
  void setCustomView(std::shared_ptr<platform::ui::View> view) { customView_ = std::move(view); }
  const platform::ui::EdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(const platform::ui::EdgeInsets& insets);

  // At least `size`: the custom view's fitting width grown by the side insets, and its fitting
  // height (the top and bottom insets are not added).
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  // The custom view fills the bounds inset by the content insets.
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::View> customView_;
  platform::ui::EdgeInsets contentEdgeInsets_;
};
