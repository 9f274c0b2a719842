// The direction of text for layout: taken from the first strong character, as the platform does
// for a paragraph of natural direction.
//
// Plain functions, any thread.
#pragma once

#include <string_view>

#include "platform/ui/text/text_attributes.h"

namespace platform::ui {

// LeftToRight or RightToLeft from the first strong character; Natural when the text has none.
WritingDirection directionOfFirstStrongCharacter(std::string_view text);
// The alignment as it lands on screen: Natural becomes Left or Right by the direction (Natural
// direction: from the text), the others stay.
TextAlignment visualAlignment(TextAlignment alignment, WritingDirection direction, std::string_view text);

}  // namespace platform::ui
