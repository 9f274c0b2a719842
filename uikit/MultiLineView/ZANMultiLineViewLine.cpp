// A line's passes and its flexible shares.
#include "uikit/MultiLineView/ZANMultiLineViewLine.h"

#include <algorithm>
#include <cmath>

// Height, the flexible count and the shares survive a reset, so height is the greatest over both
// passes and the second pass reuses the count.
void ZANMultiLineViewLine::prepareForPhase() {
  width = 0;
  totalViewSpace = 0;
  remainingMinimumWidth = 0;
}

double ZANMultiLineViewLine::remainingWidth() const {
  const double remaining = maxWidth_ - totalViewSpace - remainingMinimumWidth - totalFixedSpace;
  return remaining > 0 ? remaining : 0;
}

void ZANMultiLineViewLine::expandWithViewSize(platform::ui::Size size) {
  width += size.width;
  totalViewSpace += size.width;
  height = std::max(height, size.height);
}

bool ZANMultiLineViewLine::needsSecondPass() {
  if (numberOfFlexibleSpacings == 0) return false;
  const double free = maxWidth_ - width;
  const double count = static_cast<double>(numberOfFlexibleSpacings);
  // For 280 wide with 133 advanced and two shares: floor(147/2) = 73 each, with a remainder of 1.
  widthForFlexibleSpace = std::floor(free / count);
  roundingError = free - widthForFlexibleSpace * count;
  return widthForFlexibleSpace != 0 || roundingError != 0;
}
