// Evaluating the navigation header's layout: bands, bar items, the title's frame and font.
#include "uikit/Navigation/ZANNavigationHeaderLayout.h"

#include <algorithm>

#include "platform/ui/text/text_measure.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Navigation/internal/ZANTitleFitCache.h"

using platform::ui::Font;
using platform::ui::Rect;
using platform::ui::RectEdge;

namespace {

// Title margin where no bar item stands on that side, and after the bar items.
constexpr double kTitleSideMargin = 16;
constexpr double kTitleMarginAfterItems = 20;

// This bounds check is shared by both public accessors. It is why an index past the end gives
// nullptr.
std::shared_ptr<ZANNavigationHeaderItemLayout> itemAt(
    const std::vector<std::shared_ptr<ZANNavigationHeaderItemLayout>>& layouts, std::size_t index) {
  return index < layouts.size() ? layouts[index] : nullptr;
}

}  // namespace

// Besides the header's minimum, this is also the height of the bar-item band and the base of the
// title's band.
double ZANNavigationHeaderLayout::minimumHeight() const { return ZANIsPad() ? 64 : 56; }

double ZANNavigationHeaderLayout::calculatedStatusBarHeight() const {
  // Without a style, no status-bar strip is reserved.
  return navigationStyle_ && navigationStyle_->statusBarBehavior() == 0 ? kZANNavigationHeaderLayoutStatusBar : 0;
}

double ZANNavigationHeaderLayout::verticalOffsetForHeaderContent() const {
  const bool banner = navigationStyle_ && navigationStyle_->bannerVisibility();
  // Status bar behaviour 0 with the banner visible gives 20 + 24 = 44.
  return calculatedStatusBarHeight() + (banner ? kZANNavigationHeaderLayoutBannerHeight : 0);
}

double ZANNavigationHeaderLayout::fractionHeightGrowthFromBounds(Rect bounds) const {
  if (!navigationStyle_) return 0;
  const double minimum = navigationStyle_->computedHeaderMinimumHeight();
  const double span = navigationStyle_->computedHeaderMaximumHeight() - minimum;
  // This gives 0 when the maximum is not above the minimum, so equal heights never divide by zero.
  // With minimum 56 and maximum 112, a height of 84 gives 0.5 and a height of 140 gives 1.5.
  if (!(span > 0)) return 0;
  return (bounds.size.height - minimum) / span;
}

bool ZANNavigationHeaderLayout::shouldGrowTitleText() const {
  const ZANNavigationStyle* s = navigationStyle_.get();
  // Growth needs every one of these: the style's growth flag, nonzero scroll and title behaviours,
  // different minimum and maximum heights, and different minimum and maximum fonts. If any fails,
  // the title keeps the minimum font.
  return s && s->shouldEnableHeaderTitleGrowth() && s->headerScrollBehavior() != 0 && s->headerTitleBehavior() != 0 &&
         s->computedHeaderMinimumHeight() != s->computedHeaderMaximumHeight() &&
         !(s->headerTitleMaximumFont() == s->headerTitleMinimumFont());
}

Font ZANNavigationHeaderLayout::titleFontForFraction(double fraction) const {
  const ZANNavigationStyle& style = *navigationStyle_;
  // Fractions at or past the ends take the whole minimum or maximum font. Only fractions in
  // between keep the label's face at a tweened size.
  if (fraction <= 0 || !shouldGrowTitleText()) return style.headerTitleMinimumFont();
  if (fraction >= 1) return style.headerTitleMaximumFont();
  // Only the size grows; the face stays the label's.
  const Font& face = titleLabel_ ? titleLabel_->font() : style.headerTitleMinimumFont();
  // Minimum 17 and maximum 34 at fraction 0.5 give 25.5.
  return face.withSize(
      tweenFrom(style.headerTitleMinimumFont().pointSize(), style.headerTitleMaximumFont().pointSize(), fraction));
}

Font ZANNavigationHeaderLayout::clampFontSize(const Font& font, double width) const {
  // The font comes back unchanged when there is no label, no text, empty text or no style.
  if (!titleLabel_ || !titleLabel_->text() || titleLabel_->text()->empty() || !navigationStyle_) return font;
  double smallest = navigationStyle_->headerTitleMinimumFont().pointSize();
  const double factor = navigationStyle_->headerTitleMinimumScaleFactor();
  // With a minimum font of 17 and factor 0.8, the smallest size is 13.6, so a 24-point font gets a
  // minimum scale of about 0.567. A factor of 0 or less leaves the smallest size at the minimum
  // font's size.
  if (factor > 0) smallest *= factor;
  // This check comes before the division below, so a point size of 0 or less never divides.
  if (!(font.pointSize() > 0)) return font;
  const double minimumScale = smallest / font.pointSize();
  // The cache is keyed by text, font, width and minimum scale. Text is measured only on a miss,
  // and the result is stored for later evaluations at the same width.
  auto& fitted = zan_header_detail::TitleFitCache::shared();
  auto size = fitted.find(*titleLabel_->text(), font, width, minimumScale);
  if (!size) {
    // The platform finds the largest fitting size from the measured width's ratio to the available one.
    size = platform::ui::shrinkToFit(*titleLabel_->text(), font, width, minimumScale).fontSize;
    fitted.insert(*titleLabel_->text(), font, width, minimumScale, *size);
  }
  // The font only ever shrinks here: a fitted size at or above the font's own size keeps the font.
  return *size < font.pointSize() ? font.withSize(*size) : font;
}

Rect ZANNavigationHeaderLayout::insetTitleFrameHorizontallyWithContentRect(Rect content, Rect remainder) const {
  // With no left items the remainder starts below 16, so the margin is 16. Otherwise the title
  // starts 20 past the last left item: items ending at 52 put the title at 72.
  const double left = remainder.minX() < kTitleSideMargin ? kTitleSideMargin : remainder.minX() + kTitleMarginAfterItems;
  // With no right items this gap is 0, so the right margin becomes 16.
  const double rightGap = content.width() - remainder.maxX();  // the width the right items take
  const double right = rightGap < kTitleSideMargin ? kTitleSideMargin : rightGap + kTitleMarginAfterItems;
  const Rect title{content.origin.x + left, content.origin.y, content.size.width - left - right, content.size.height};

  const ZANNavigationTabStops* stops =
      navigationStyle_ && navigationStyle_->headerTitleTabStops() ? &*navigationStyle_->headerTitleTabStops() : nullptr;
  if (!stops || stops->empty()) return title;
  double titleLeft = title.origin.x;
  double titleRight = title.origin.x + title.size.width;
  // Stops are applied in iteration order, each one starting from the edges left by the stops
  // already accepted. Reference 0 is the content, 1 is the free remainder and 2 is the content's
  // right edge.
  for (const auto& [edge, stop] : *stops) {
    double candidateLeft = titleLeft;
    double candidateRight = titleRight;
    const double offset = stop.offset();
    if (edge == kZANNavigationTabStopLeading) {
      switch (stop.reference()) {
        case 0: candidateLeft = content.minX() + offset; break;
        case 1: candidateLeft = remainder.minX() + offset; break;
        case 2: candidateLeft = content.maxX() - offset; break;
        default: continue;  // no such rectangle: the stop is skipped
      }
    } else if (edge == kZANNavigationTabStopTrailing) {
      switch (stop.reference()) {
        case 0: candidateRight = content.maxX() - offset; break;
        case 1: candidateRight = remainder.maxX() - offset; break;
        case 2: candidateRight = content.maxX() + offset; break;
        default: continue;
      }
    }
    // A stop is dropped only when all three hold: its left is at least 16, its right falls left of
    // its left, and the content width minus rightGap is at least 16. Otherwise it is accepted.
    const bool refused = candidateLeft >= kTitleSideMargin && candidateRight < candidateLeft &&
                         content.width() - rightGap >= kTitleSideMargin;
    if (!refused) {
      titleLeft = candidateLeft;
      titleRight = candidateRight;
    }
  }
  // The stops change only the horizontal edges; the y and height stay those of the margin-based
  // frame.
  return {titleLeft, title.origin.y, titleRight - titleLeft, title.size.height};
}

Rect ZANNavigationHeaderLayout::insetTitleFrameVerticallyWithContentRect(Rect rect) const {
  const double height = rect.size.height;
  const double offset = verticalOffsetForHeaderContent();
  double band = minimumHeight();
  // The band is the bar height plus how much taller the current title font's line is than the
  // minimum font's line, capped at the space below the offset. It reads titleFont_, so that must
  // already be set.
  if (navigationStyle_ && titleFont_) {
    band = std::min(band - navigationStyle_->headerTitleMinimumFont().lineHeight() + titleFont_->lineHeight(),
                    height - offset);
  }
  double top = 0;
  double bottom = 0;
  // Without a style the switch takes case 0, so case 2 dereferences the style only when it exists.
  switch (navigationStyle_ ? navigationStyle_->headerTitleBehavior() : 0) {
    // In every known case the frame is one band high; the cases differ only in where it sits. With
    // height 120, offset 44 and band 56: case 0 puts the top at 44, case 1 at 64, and case 2 with
    // ratio 0.5 at 54. Unknown behaviours keep the whole rect.
    case 0:
      top = offset;
      bottom = height - band - top;
      break;
    case 1:
      top = height - band;
      bottom = 0;
      break;
    case 2:
      top = offset + (height - band - offset) * navigationStyle_->headerTitleTopInsetRatio();
      bottom = height - band - top;
      break;
    default:
      break;
  }
  return {rect.origin.x, rect.origin.y + top, rect.size.width, height - top - bottom};
}

std::shared_ptr<ZANNavigationHeaderItemLayout> ZANNavigationHeaderLayout::layoutForBarView(
    const std::shared_ptr<platform::ui::View>& view, bool leftAlign, bool isFirst) const {
  auto layout = std::make_shared<ZANNavigationHeaderItemLayout>();
  // Only the outermost item on each side gets extra inset on its outer side: 12 on a tablet, 4
  // otherwise.
  if (isFirst) {
    const double spacing = ZANIsPad() ? 12 : 4;
    layout->setAdditionalContentInsets(leftAlign ? platform::ui::EdgeInsets{0, spacing, 0, 0}
                                                 : platform::ui::EdgeInsets{0, 0, 0, spacing});
  }
  layout->setRightAligned(!leftAlign);
  // Views that are ZANNavigationBarButton are measured as buttons. Any other view is sized by its
  // sizeThatFits.
  if (auto button = std::dynamic_pointer_cast<ZANNavigationBarButton>(view)) {
    layout->setBarButton(std::move(button));
  } else {
    layout->setCustomView(view);
  }
  return layout;
}

std::shared_ptr<ZANNavigationHeaderItemLayout> ZANNavigationHeaderLayout::layoutForLeftBarButtonItemAtIndex(
    std::size_t index) const {
  return itemAt(leftBarItemLayouts_, index);
}

std::shared_ptr<ZANNavigationHeaderItemLayout> ZANNavigationHeaderLayout::layoutForRightBarButtonItemAtIndex(
    std::size_t index) const {
  return itemAt(rightBarItemLayouts_, index);
}

void ZANNavigationHeaderLayout::evaluateWithBounds(Rect bounds) {
  // The default style is stored, so later evaluations and navigationStyle() see it too.
  if (!navigationStyle_) navigationStyle_ = ZANNavigationStyle::defaultStyle();
  const ZANNavigationStyle& style = *navigationStyle_;
  const double width = bounds.size.width;
  const double height = bounds.size.height;

  statusBarFrame_ = {0, 0, width, calculatedStatusBarHeight()};
  // The banner frame is computed even when the banner is hidden. It always starts below the
  // status-bar strip.
  bannerFrame_ = {0, calculatedStatusBarHeight(), width, kZANNavigationHeaderLayoutBannerHeight};

  // Items stick to the header's bottom edge, or sit under the status bar and banner.
  const double barHeight = minimumHeight();
  // Behaviour 1 puts the items against the bottom edge: a 120-high header with a 56-high bar gives
  // y 64.
  const double barY = style.headerBarButtonItemBehavior() == 1 ? height - barHeight : verticalOffsetForHeaderContent();
  Rect free{0, barY, width, barHeight};

  // Each item takes its width off its side of the free rect; what remains lies between the sides.
  const auto place = [&](const Views& views, bool leftAlign) {
    std::vector<std::shared_ptr<ZANNavigationHeaderItemLayout>> layouts;
    layouts.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
      auto item = layoutForBarView(views[i], leftAlign, i == 0);
      item->evaluateWithBounds(free);
      // Each item's width is cut from its side of the free rect. Left items are placed first, so
      // right items get only what the left ones leave, and the title gets what is left after both.
      free = free.divided(item->frame().size.width, leftAlign ? RectEdge::MinX : RectEdge::MaxX).second;
      layouts.push_back(std::move(item));
    }
    return layouts;
  };
  auto left = place(leftBarViews_, true);
  auto right = place(rightBarViews_, false);

  // The order matters: first the fraction, then the font, then the horizontal frame, then clamping
  // the font to that frame's width, and last the vertical inset. The vertical inset reads
  // titleFont_, so the clamp must come before it.
  fractionHeightGrowth_ = fractionHeightGrowthFromBounds(bounds);
  const Font font = titleFontForFraction(fractionHeightGrowth_);
  const Rect title = insetTitleFrameHorizontallyWithContentRect(bounds, free);
  titleFont_ = clampFontSize(font, title.size.width);
  titleFrame_ = insetTitleFrameVerticallyWithContentRect(title);

  // The previous item layouts are replaced only after everything has been computed.
  leftBarItemLayouts_ = std::move(left);
  rightBarItemLayouts_ = std::move(right);
  headerBackgroundFrame_ = bounds;
  // The bevel is a 1-point strip along the bottom of the bounds.
  headerBevelFrame_ = {bounds.origin.x, height - 1, width, 1};
}
