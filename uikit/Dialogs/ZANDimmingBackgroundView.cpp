// The counted dimming layer; see ZANDimmingBackgroundView.h.
#include "uikit/Dialogs/ZANDimmingBackgroundView.h"

ZANDimmingBackgroundView::ZANDimmingBackgroundView(platform::ui::Rect frame) : View(frame) {
  setBackgroundColor(platform::ui::Color::rgba(0, 0, 0));
}

// At count 0 the call does nothing, so extra releases never wrap the unsigned count or remove the
// view again.
void ZANDimmingBackgroundView::removeReference() {
  if (referenceCount_ == 0) return;
  if (--referenceCount_ == 0) removeFromSuperview();
}
