// The flat ink button the bar button item builder makes for an item: at least 36 points wide, its
// ink radius half its height less 2.
//
// Main thread only. Make it with make().
#pragma once

#include <memory>

#include "uikit/Core/Buttons/KRVButton.h"

class ZANButtonBarButton : public KRVButton {
 public:
  static std::shared_ptr<ZANButtonBarButton> make();
  using KRVButton::KRVButton;

  // The superclass's height; a width of at least 36 points.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  void layoutSubviews() override;
  // floor(bounds height / 2) - 2.
  double inkRadius() const;
  std::shared_ptr<platform::ui::View> view() { return shared_from_this(); }
};

// The empty placeholder left in an item whose custom view a button bar took.
class ZANButtonBarSandbagView : public platform::ui::View {
 public:
  using View::View;
};
