// The sign-in header's flat button: its title starts 72 points from the content's leading edge,
// counting the account picture in front of it, so that it lines up with the list's titles.
//
// Main thread only. Make it with flatButtonWithColorGroup().
#pragma once

#include <memory>

#include "uikit/Core/Buttons/KRVButton.h"

class ZANSideViewSignInButton : public KRVButton {
 public:
  using KRVButton::KRVButton;

  // A flat button of this class: no rise on touch, no background colour.
  static std::shared_ptr<ZANSideViewSignInButton> flatButtonWithColorGroup(Group group);

  // The content rectangle less a strip of 72 minus the current image's width at its left edge.
  platform::ui::Rect titleRectForContentRect(platform::ui::Rect contentRect) const override;
  void layoutSubviews() override;
};
