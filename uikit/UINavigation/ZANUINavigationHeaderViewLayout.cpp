// The older header bar's layout pass: the container and the floating card, the left and right bar
// buttons from the container's edges inwards, the title (shrunk to fit between them) or the title
// view, the background, and the bottom shadow hanging below the header.
#include <algorithm>
#include <cmath>

#include "platform/ui/text/text_measure.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TextAlignment;
using platform::ui::View;

namespace {

// This is both the width offered to sizeThatFits and the smallest width a bar button is given.
constexpr double kSmallestBarButtonWidth = 48;
// This amount is taken from the free width before the title text or the title view is fitted into
// it.
constexpr double kTitleWidthAllowance = 20;
// Divided by the title font's size, this gives the smallest scale; for a 20-point font that is 16
// / 20 = 0.8.
constexpr double kSmallestTitleFontSize = 16;
constexpr double kLeftAlignedTitleMargin = 18;
constexpr double kTitleGap = 10;

}  // namespace

// The order matters: the left and right passes set leftContentEdge_ and rightContentEdge_, which
// the title steps then read.
void ZANUINavigationHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const Rect container = frameForContainer();
  if (containerView_) containerView_->setFrame(container);
  const EdgeInsets cap = floatingHeaderCapInsets();
  // The card is the container grown by the cap insets. A container at x 8 with width 304 and caps
  // of 4 on each side gives x 4 and width 312.
  floatingHeaderView_->setFrame(Rect{container.origin.x - cap.left, container.origin.y - cap.top,
                                     container.size.width + cap.left + cap.right,
                                     container.size.height + cap.top + cap.bottom});
  layoutLeftContent();
  layoutRightContent();
  // The width between the two button groups is clamped to 0 when they overlap.
  const double width = std::max(rightContentEdge_ - leftContentEdge_, 0.0);
  adjustTitleToFitWidth(width, leftContentEdge_);
  if (titleView_) adjustTitleViewToFitWidth(width, heightForContainer(), leftContentEdge_);
  // The background starts at the top of the bounds and is the anchored header height plus the
  // status-bar offset tall.
  backgroundView_->setFrame(Rect{b.origin.x, b.origin.y, b.size.width, anchoredHeaderHeight() + statusBarOffset_});
}

Size ZANUINavigationHeaderView::sizeForBarButtonView(View& view) const {
  const double height = heightForContainer();
  // Buttons always fill the container's height and are at least 48 wide.
  const Size fitting = view.sizeThatFits(Size{kSmallestBarButtonWidth, height});
  return Size{std::max(fitting.width, kSmallestBarButtonWidth), height};
}

// Left buttons are packed rightwards from x 0, the first being edge-most. Widths 48 and 60 give a
// leftContentEdge_ of 108.
void ZANUINavigationHeaderView::layoutLeftContent() {
  double x = 0;
  for (std::size_t i = 0; i < leftBarButtons_.size(); ++i) {
    View& view = *leftBarButtons_[i];
    if (auto* button = dynamic_cast<ZANUINavigationHeaderButton*>(&view))
      updateContentInsetsForHeaderButton(*button, i == 0, true);
    const Size size = sizeForBarButtonView(view);
    view.setFrame(Rect{x, 0, size.width, size.height});
    x += size.width;
  }
  leftContentEdge_ = x;
}

void ZANUINavigationHeaderView::layoutRightContent() {
  // Right buttons are packed leftwards from the container's width, so the first in the list is the
  // rightmost. A width of 320 and one 48-wide button put it at x 272.
  double x = containerView_ ? containerView_->bounds().size.width : frameForContainer().size.width;
  for (std::size_t i = 0; i < rightBarButtons_.size(); ++i) {
    View& view = *rightBarButtons_[i];
    if (auto* button = dynamic_cast<ZANUINavigationHeaderButton*>(&view))
      updateContentInsetsForHeaderButton(*button, i == 0, false);
    const Size size = sizeForBarButtonView(view);
    x -= size.width;
    view.setFrame(Rect{x, 0, size.width, size.height});
  }
  rightContentEdge_ = x;
}

void ZANUINavigationHeaderView::adjustTitleToFitWidth(double width, double leftEdge) {
  if (!titleLabel_) return;
  const double containerWidth = containerView_ ? containerView_->bounds().size.width : 0;
  const auto font = titleFont();
  double textWidth = 0;
  if (titleLabel_->text() && !titleLabel_->text()->empty()) {
    // The text shrinks to fit width minus 20, no smaller than the 16-point scale. The width is the
    // rounded-up fitted width.
    const auto fit = platform::ui::shrinkToFit(*titleLabel_->text(), font, std::max(width - kTitleWidthAllowance, 0.0),
                                               kSmallestTitleFontSize / font.pointSize());
    textWidth = std::ceil(fit.size.width);
    titleLabel_->setFont(font.withSize(fit.fontSize));
  } else {
    titleLabel_->setFont(font);
  }
  double x = 0;
  if (titleLabel_->textAlignment() == TextAlignment::Left) {
    // Left-aligned titles sit 18 in when there are no left buttons, otherwise 10 past them.
    // Alignments other than left and centre start at 0.
    x = leftEdge == 0 ? kLeftAlignedTitleMargin : leftEdge + kTitleGap;
  } else if (titleLabel_->textAlignment() == TextAlignment::Center) {
    // The title is centred in the whole container, but never closer than 10 to the left buttons. A
    // 320 container, 100-wide text and a left edge of 108 give max(110, 118) = 118.
    x = std::max(std::floor((containerWidth - textWidth) / 2), leftEdge + kTitleGap);
  }
  textWidth = std::min(textWidth, width);
  const double overflow = x + textWidth - (leftEdge + width);
  // A title that runs past the right buttons is pulled back. With a right edge of 272, 160-wide
  // text at x 118 overflows by 6 and moves to 112.
  if (overflow > 0) x -= overflow;
  titleLabel_->setFrame(Rect{x, 0, textWidth, heightForContainer()});
}

// The title view keeps its own size, capped to width minus 20 and to maxHeight. It is centred
// vertically, and horizontally like a centred title, but without the overflow pull-back.
void ZANUINavigationHeaderView::adjustTitleViewToFitWidth(double width, double maxHeight, double leftEdge) {
  const double containerWidth = containerView_ ? containerView_->bounds().size.width : 0;
  const Size current = titleView_->frame().size;
  const double viewWidth = std::min(width - kTitleWidthAllowance, current.width);
  const double viewHeight = std::min(current.height, maxHeight);
  const double x = std::max(std::floor((containerWidth - viewWidth) / 2), leftEdge + kTitleGap);
  const double y = std::floor((heightForContainer() - viewHeight) / 2);
  titleView_->setFrame(Rect{x, y, viewWidth, viewHeight});
}

void ZANUINavigationHeaderView::layoutBottomShadowView() {
  const Rect b = bounds();
  const double height = bottomShadowView_->frame().size.height;
  // The shadow hangs below the bounds by bottomShadowOffset_, spans the full width and keeps its
  // own height.
  bottomShadowView_->setFrame(Rect{0, b.size.height + bottomShadowOffset_, b.size.width, height});
}
