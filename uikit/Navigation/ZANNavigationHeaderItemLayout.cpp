// Placing one bar item of the navigation header.
#include "uikit/Navigation/ZANNavigationHeaderItemLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text/text_measure.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Returns a copy of the insets with `left` and `right` added to its sides. Its top and bottom stay
// as given.
EdgeInsets withSides(EdgeInsets insets, double left, double right) {
  insets.left += left;
  insets.right += right;
  return insets;
}

}  // namespace

Size ZANNavigationHeaderItemLayout::contentSize(Rect bounds) {
  if (barButton_) {
    const auto title = barButton_->currentTitle();
    // A title that is present but empty falls through to the image case. So a button with an empty
    // title and an image is measured as an image button.
    if (title && !title->empty()) {
      // A text button: the measured title with its insets; the outer spacing does not apply.
      const EdgeInsets& layout = barButton_->layoutInsets();
      // Text buttons take the text insets (24 points each side) plus the button's own layout
      // insets, but never additionalContentInsets. A 40-point title with zero layout insets gives
      // a width of 40 + 24 + 24 = 88.
      contentInsets_ = withSides(kZANNavigationHeaderTextOnlyButtonInset, layout.left, layout.right);
      backgroundInsets_ = withSides(kZANNavigationHeaderTextOnlyButtonBackgroundInset, layout.left, layout.right);
      const double textWidth = platform::ui::sizeOfText(*title, barButton_->titleLabel()->font()).width;
      return {textWidth + contentInsets_.left + contentInsets_.right, bounds.height()};
    }
    if (const auto image = barButton_->currentImage()) {
      const Size imageSize = image->size();
      // The top and bottom insets centre the image, rounded down. A bar 56 high and an image 24
      // high give 16 above and 16 below.
      const double vertical = std::floor((bounds.height() - imageSize.height) / 2);
      const EdgeInsets& layout = barButton_->layoutInsets();
      // Only image buttons add additionalContentInsets. An image 24 wide, with 12 on each side and
      // 4 more on the outer side of the first phone item, gives 52.
      contentInsets_ = withSides({vertical, kZANNavigationHeaderImageOnlyButtonInset.left, vertical,
                                  kZANNavigationHeaderImageOnlyButtonInset.right},
                                 layout.left + additionalContentInsets_.left,
                                 layout.right + additionalContentInsets_.right);
      return {imageSize.width + contentInsets_.left + contentInsets_.right, bounds.height()};
    }
    return {};  // neither title nor image
  }
  if (customView_) return customView_->sizeThatFits(bounds.size);
  return {};
}

void ZANNavigationHeaderItemLayout::evaluateWithBounds(Rect bounds) {
  // These are cleared first because custom views and empty buttons set no insets. Without this
  // they would keep the insets of an earlier evaluation.
  contentInsets_ = {};
  backgroundInsets_ = {};
  Size size = contentSize(bounds);
  // This also applies to an item with no content: its zero size becomes 36 wide and 0 high.
  size.width = std::max(size.width, kMinimumItemWidth);
  // Right-aligned items sit against the right edge of the free space. With bounds at x 300 and
  // width 75, a 52-wide item lands at x 323.
  const double x = rightAligned_ ? bounds.origin.x + bounds.size.width - size.width : bounds.origin.x;
  frame_ = Rect{x, bounds.origin.y, size.width, size.height}.integral();
}
