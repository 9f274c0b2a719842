// Paragraph direction through ICU's bidi algorithm (first strong character, rules P2 and P3).
#include "platform/ui/text/bidi.h"

#include <unicode/ubidi.h>

#include "platform/base/utf.h"

namespace platform::ui {

WritingDirection directionOfFirstStrongCharacter(std::string_view text) {
  std::u16string units = utf8ToUtf16(text);
  // ICU judges only the first strong character; text with none yields UBIDI_NEUTRAL, which falls
  // through to Natural below.
  UBiDiDirection direction = ubidi_getBaseDirection(units.data(), static_cast<int32_t>(units.size()));
  if (direction == UBIDI_RTL) return WritingDirection::RightToLeft;
  if (direction == UBIDI_LTR) return WritingDirection::LeftToRight;
  return WritingDirection::Natural;
}

TextAlignment visualAlignment(TextAlignment alignment, WritingDirection direction, std::string_view text) {
  if (alignment != TextAlignment::Natural) return alignment;
  // An explicit direction wins over the text's own; only a Natural one is read from the text.
  if (direction == WritingDirection::Natural) direction = directionOfFirstStrongCharacter(text);
  // Text without a strong character stays Natural here and so aligns Left, e.g. "123".
  return direction == WritingDirection::RightToLeft ? TextAlignment::Right : TextAlignment::Left;
}

}  // namespace platform::ui
