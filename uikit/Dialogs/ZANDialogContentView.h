// The dialog card's holder of its custom content: every subview fills the holder, and the holder
// asks its first subview for the size that fits. Main thread only.
#pragma once

#include "platform/ui/view/view.h"

class ZANDialogContentView : public platform::ui::View {
 public:
  using View::View;
  void layoutSubviews() override;
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
};
