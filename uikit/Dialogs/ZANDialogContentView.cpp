/*
 * Stretches every subview to the holder's bounds and sizes itself by its first subview, or as a
 * plain view when it has none.
 */
#include "uikit/Dialogs/ZANDialogContentView.h"

void ZANDialogContentView::layoutSubviews() {
  View::layoutSubviews();
  for (const auto& subview : subviews()) subview->setFrame(bounds());
}

platform::ui::Size ZANDialogContentView::sizeThatFits(platform::ui::Size size) const {
  if (subviews().empty()) return View::sizeThatFits(size);
  return subviews().front()->sizeThatFits(size);
}
