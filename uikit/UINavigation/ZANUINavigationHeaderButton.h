// The button a header makes for an ordinary bar button item: a custom-type button whose background
// image can be smaller than its touch area.
//
// Main thread only.
#pragma once

#include "platform/ui/control/button.h"

class ZANUINavigationHeaderButton : public platform::ui::Button {
 public:
  explicit ZANUINavigationHeaderButton(platform::ui::Rect frame = {}) : Button(frame) {}

  // Inset of the background inside the button's own background rectangle; zero at creation.
  const platform::ui::EdgeInsets& backgroundEdgeInsets() const { return backgroundEdgeInsets_; }
  void setBackgroundEdgeInsets(const platform::ui::EdgeInsets& insets);

  platform::ui::Rect backgroundRectForBounds(platform::ui::Rect bounds) const override;

 private:
  platform::ui::EdgeInsets backgroundEdgeInsets_;
};
