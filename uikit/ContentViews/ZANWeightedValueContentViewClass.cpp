// The weighted value row's geometry without a view: the share of each label, its width and height,
// and the row height.
#include <algorithm>
#include <cmath>

#include "uikit/ContentViews/ZANWeightedValueContentView.h"

using platform::ui::EdgeInsets;
using platform::ui::Size;

namespace {

// Casts to a weighted value object. Any other kind of object, or a null pointer, gives null, so
// callers fall back to the class's weights.
const ZANWeightedValueContentViewObject* weightedObject(const ZANContentViewObject* object) {
  return dynamic_cast<const ZANWeightedValueContentViewObject*>(object);
}

// The table-model kit's minimum tap dimension.
constexpr double kMinimumTapHeight = 44;

}  // namespace

// Only a negative weight, such as the object's default of -1, defers to the class. An object
// weight of 0 is kept, so the title can be given no share at all.
double ZANWeightedValueContentViewClass::leftTextWeightFromObject(const ZANContentViewObject* object) const {
  const auto* weighted = weightedObject(object);
  return weighted && weighted->leftTextWeight() >= 0 ? weighted->leftTextWeight() : leftTextWeight();
}

double ZANWeightedValueContentViewClass::rightTextWeightFromObject(const ZANContentViewObject* object) const {
  const auto* weighted = weightedObject(object);
  return weighted && weighted->rightTextWeight() >= 0 ? weighted->rightTextWeight() : rightTextWeight();
}

// The weights come from leftTextWeightFromObject and rightTextWeightFromObject. The two widths
// always add up to `width`. Example: weights 1 and 2 at width 101 give floor(33.67) = 33 and
// floor(67.33) = 67, and the leftover 1 goes to the value, making 68.
void ZANWeightedValueContentViewClass::calculateLeftTextMaxWidth(double* leftTextMaxWidth, double* rightTextMaxWidth,
                                                                 const ZANContentViewObject* object,
                                                                 double width) const {
  // With either out-pointer missing, nothing is written.
  if (!leftTextMaxWidth || !rightTextMaxWidth) return;
  const double left = leftTextWeightFromObject(object);
  const double right = rightTextWeightFromObject(object);
  // Writing the test as `!(total > 0)` also sends a NaN total down the zero branch, not only a sum
  // of 0 or less.
  const double total = left + right;
  // No weight at all shares nothing (and divides by nothing).
  if (!(total > 0)) {
    *leftTextMaxWidth = 0;
    *rightTextMaxWidth = 0;
    return;
  }
  *leftTextMaxWidth = std::floor(left / total * width);
  *rightTextMaxWidth = std::floor(right / total * width);
  *rightTextMaxWidth += width - (*leftTextMaxWidth + *rightTextMaxWidth);
}

// Starts from the weighted maxima and lets only the label that is not expanding give up room. Both
// results are then rounded down to whole points.
void ZANWeightedValueContentViewClass::calculateTextWidth(double* textWidth, double* detailTextWidth,
                                                          const ZANContentViewObject* object, double width) const {
  if (!textWidth || !detailTextWidth) return;
  calculateLeftTextMaxWidth(textWidth, detailTextWidth, object, width);
  // The expanding label is chosen by the view class, not by the object.
  const ZANWeightedValueViewToExpand expand = viewToExpandIfNecessary();
  // Example for the value expanding: width 300 at weights 1:1 gives 150 and 150. If the title
  // measures 80.4 wide, the title gets 81 and the value gets 219.
  if (expand == kZANWeightedValueExpandValue) {
    Size title;
    heightOfString(textFromObject(object), textFont(), numberOfTextLinesFromObject(object), textLineBreakMode(),
                   minimumTextFontSize(), nullptr, *textWidth, &title);
    // The title only ever shrinks to its text. A title wider than its share keeps the share, and
    // the value keeps its own.
    if (title.width < *textWidth) {
      *textWidth = std::ceil(title.width);
      *detailTextWidth = width - *textWidth;
    }
  } else if (expand == kZANWeightedValueExpandTitle) {
    // This is the same step with the roles swapped: the value is measured at its maximum and the
    // title takes the rest.
    Size value;
    heightOfString(detailTextFromObject(object), detailTextFont(), numberOfDetailTextLinesFromObject(object),
                   detailTextLineBreakMode(), minimumDetailTextFontSize(), nullptr, *detailTextWidth, &value);
    if (value.width < *detailTextWidth) {
      *detailTextWidth = std::ceil(value.width);
      *textWidth = width - *detailTextWidth;
    }
  }
  *textWidth = std::floor(*textWidth);
  *detailTextWidth = std::floor(*detailTextWidth);
}

// The widths are computed first, and each label's height is then measured at its width with the
// object's fonts. The font-size pointers pass straight through, and null means the caller does not
// need the size.
void ZANWeightedValueContentViewClass::calculateTextSize(Size* textSize, Size* detailTextSize,
                                                         double* actualTextFontSize, double* actualDetailTextFontSize,
                                                         const ZANContentViewObject* object, double width) const {
  if (!textSize || !detailTextSize) return;
  // Both widths are always written, because calculateTextWidth receives two non-null pointers.
  double textWidth = 0;
  double detailWidth = 0;
  calculateTextWidth(&textWidth, &detailWidth, object, width);
  const double textHeight =
      heightOfString(textFromObject(object), textFontFromObject(object), numberOfTextLinesFromObject(object),
                     textLineBreakMode(), minimumTextFontSize(), actualTextFontSize, textWidth);
  const double detailHeight = heightOfString(detailTextFromObject(object), detailTextFontFromObject(object),
                                             numberOfDetailTextLinesFromObject(object), detailTextLineBreakMode(),
                                             minimumDetailTextFontSize(), actualDetailTextFontSize, detailWidth);
  *textSize = {textWidth, textHeight};
  *detailTextSize = {detailWidth, detailHeight};
}

// The labels are measured inside the width that is left after horizontal padding and text insets,
// and the row is then built back up vertically.
std::optional<double> ZANWeightedValueContentViewClass::heightForObject(const ZANContentViewObject& object,
                                                                        double width) const {
  const EdgeInsets padding = paddingFromObject(&object);
  const EdgeInsets insets = textInsetsFromObject(&object);
  Size text;
  Size detail;
  calculateTextSize(&text, &detail, nullptr, nullptr, &object, width - padding.horizontal() - insets.horizontal());
  const double height = std::max(text.height, detail.height);
  // A height of 0 or less means neither label has text, so the row takes no height and the
  // 44-point minimum is skipped.
  if (height <= 0) return height;
  // Example: labels 20 high, padding 10 at top and bottom, no insets: 40, raised to 44.
  return std::max(kMinimumTapHeight, padding.top + insets.top + height + insets.bottom + padding.bottom);
}
