// The ink view: its set-up and its two styles.
#include "uikit/Core/Ink/KRVInkView.h"

#include "uikit/Core/KRVColorGroup.h"

// The other two constructors delegate here, so every ink view gets the same set-up. The style is
// set first because it switches both the layer's background fill and its bounds mask, and the
// colour is applied only when present.
KRVInkView::KRVInkView(platform::ui::Rect frame, std::optional<Color> inkColor)
    : View(frame, std::make_shared<KRVInkLayer>()) {
  setInkStyle(KRVInkStyleBounded);
  // The ink view is placed over content and never handles touches itself; they reach the view that
  // owns the ink.
  setUserInteractionEnabled(false);
  setBackgroundColor(Color::clear());
  setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  if (inkColor) inkLayer().setInkColor(inkColor);
}

KRVInkView::KRVInkView(platform::ui::Rect frame, const KRVColorGroup& backgroundColorGroup)
    : KRVInkView(frame, backgroundColorGroup.buttonInkColor()) {}

KRVInkView::KRVInkView(platform::ui::Rect frame) : KRVInkView(frame, std::optional<Color>()) {}

void KRVInkView::setInkStyle(KRVInkStyle style) {
  // Both layer flags below follow from the one stored style. They can diverge from it later only
  // through the separate fill and clip setters.
  inkStyle_ = style == KRVInkStyleUnbounded ? KRVInkStyleUnbounded : KRVInkStyleBounded;
  const bool bounded = inkStyle_ == KRVInkStyleBounded;
  inkLayer().setShouldFillBackgroundOnSpread(bounded);
  inkLayer().setMasksToBounds(bounded);
}

void KRVInkView::setBackgroundColorGroup(const KRVColorGroup& group) { inkLayer().setBackgroundColorGroup(group); }
