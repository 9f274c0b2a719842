// The dialog card's checkbox: a plain button whose title wraps when it allows unlimited lines,
// measured by its words, and which mirrors its parts in right-to-left layouts where the system
// does not. Main thread only.
#pragma once

#include "platform/ui/control/button.h"

class ZANCheckboxButton : public platform::ui::Button {
 public:
  using Button::Button;
  void layoutSubviews() override;
  // With unlimited lines breaking by word or character: the title's size within the width,
  // height unlimited; otherwise the button's own measure.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
};
