/*
 * A checkbox button that measures wrapping titles by their text and, for this exact class only,
 * mirrors its subviews in right-to-left layouts where the system cannot.
 */
#include "uikit/Dialogs/ZANCheckboxButton.h"

#include <limits>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::LineBreakMode;
using platform::ui::Size;

void ZANCheckboxButton::layoutSubviews() {
  Button::layoutSubviews();
  // The exact-type check leaves subclasses out. The mirroring runs after the base layout, so it
  // moves frames the base has already placed.
  if (typeid(*this) == typeid(ZANCheckboxButton) && !ZANRTLCanSupportFullMirroring()) zan_relayoutSubviewsForRTL(*this);
}

Size ZANCheckboxButton::sizeThatFits(Size size) const {
  // The title label is made with the button; reading it does not change the button.
  const auto& label = const_cast<ZANCheckboxButton*>(this)->titleLabel();
  const LineBreakMode mode = label->lineBreakMode();
  // Only a title with unlimited lines that wraps needs text measurement; every other title keeps
  // the base size.
  if (label->numberOfLines() == 0 && (mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap))
    return ZANSizeOfStringConstrainedToSize(label->text().value_or(""), label->font(),
                                            {size.width, std::numeric_limits<double>::max()}, mode);
  return Button::sizeThatFits(size);
}
