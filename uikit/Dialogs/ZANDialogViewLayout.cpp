// The dialog card's lines, size and layout pass: the vertical arrangement of its parts as lines of
// the multi-line view, the card's width by device class, and the scrolling body under the fixed
// header.
#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANDialogActionButton.h"
#include "uikit/Dialogs/ZANDialogView.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

using Metric = ZANMultiLineViewMetric;
using Elements = std::vector<ZANMultiLineViewElement>;

// Gap between stacked parts: the vertical space for each spacer after the first, and the space
// above and below a horizontal button row in layoutSubviews.
constexpr double kLineSpacing = 8;
// Card width for compact size classes and when no other rule picks the wider one; 416 is the wider
// width.
constexpr double kCompactWidth = 288;
constexpr double kRegularWidth = 416;

// A label with an empty string counts as absent, even when it carries attributes.
bool showsText(const platform::ui::Label& label) { return !label.attributedText().string().empty(); }

}  // namespace

// --- Line shapes ----------------------------------------------------------------------------------

void ZANDialogView::addVerticalSpacing(std::vector<ZANMultiLineViewItem>& lines) const {
  // The first spacer of an empty list takes the title background image's top inset, whatever view
  // follows it; every later spacer is 8 points.
  lines.emplace_back(Metric::metricWithSpace(lines.empty() ? titleBackgroundImageViewInsets_.top : kLineSpacing));
}

// The two flexible spaces share the free width, which centres the view between the fixed left and
// right insets.
void ZANDialogView::addCenteredView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<View>& view,
                                    const EdgeInsets& insets) const {
  addVerticalSpacing(lines);
  lines.emplace_back(Elements{Metric::metricWithSpace(insets.left), Metric::metricWithFlexibleSpace(), view,
                              Metric::metricWithFlexibleSpace(), Metric::metricWithSpace(insets.right)});
}

// Like addInsetView, but with a flexible-edges element after the view. Like the other helpers
// except addStretchyView, it adds its own spacer first.
void ZANDialogView::addInsetStretchyView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<View>& view) const {
  const EdgeInsets insets = contentInsets();
  addVerticalSpacing(lines);
  lines.emplace_back(Elements{Metric::metricWithSpace(insets.left), view, Metric::metricWithFlexibleEdges(),
                              Metric::metricWithSpace(insets.right)});
}

void ZANDialogView::addInsetView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<View>& view) const {
  const EdgeInsets insets = contentInsets();
  addVerticalSpacing(lines);
  lines.emplace_back(Elements{Metric::metricWithSpace(insets.left), view, Metric::metricWithSpace(insets.right)});
}

// Unlike the other helpers, it adds no spacer before the line and quietly skips a null view.
void ZANDialogView::addStretchyView(std::vector<ZANMultiLineViewItem>& lines, const std::shared_ptr<View>& view) {
  if (!view) return;
  lines.emplace_back(Elements{Metric::metricWithFlexibleEdges(), view, Metric::metricWithFlexibleEdges()});
}

// The extra content gets its own insets instead of the card's. Top and bottom spacers are added
// only when they are positive.
void ZANDialogView::addExtraContentLines(std::vector<ZANMultiLineViewItem>& lines) const {
  const EdgeInsets& e = extraContentViewInsets_;
  // With nothing above it, the card's top content inset opens the card instead of the extra
  // content's own top inset.
  if (lines.empty()) {
    lines.emplace_back(Metric::metricWithSpace(contentInsets().top));
  } else if (e.top > 0) {
    lines.emplace_back(Metric::metricWithSpace(e.top));
  }
  lines.emplace_back(Elements{Metric::metricWithSpace(e.left), Metric::metricWithFlexibleSpace(), extraContentView_,
                              Metric::metricWithFlexibleSpace(), Metric::metricWithSpace(e.right)});
  if (e.bottom > 0) lines.emplace_back(Metric::metricWithSpace(e.bottom));
}

// Parts are stacked top to bottom: picture or image, title, subtitle, attributed text, checkbox,
// justified views, bottom inset, extra content, then buttons. Example: a title alone yields the
// picture inset's top, the title line and the bottom inset.
std::vector<ZANMultiLineViewItem> ZANDialogView::lines() const {
  std::vector<ZANMultiLineViewItem> lines;
  const EdgeInsets insets = contentInsets();
  // The background picture is tested for having an image at all; the plain image view's image is
  // tested by its own truth value.
  const bool hasPicture = titleBackgroundImageView_->image().has_value();
  const bool hasTitle = showsText(*titleLabel_);
  const bool hasSubtitle = showsText(*subtitleLabel_);
  const bool hasAttributedText = attributedTextLabel_->attributedText().length() > 0;

  // The background picture takes precedence: the plain image view is shown only when there is no
  // picture.
  if (hasPicture) {
    addCenteredView(lines, titleBackgroundImageView_, titleBackgroundImageViewInsets_);
  } else if (imageView_->image()) {
    addCenteredView(lines, imageView_, insets);
  }
  // Combined with the spacer that addInsetStretchyView adds, the picture and the title end up 16
  // points apart.
  if (hasPicture && hasTitle) addVerticalSpacing(lines);
  if (hasTitle) addInsetStretchyView(lines, titleLabel_);
  // Worked gap between title and following text: without a header colour it is 8 + 8 = 16 points.
  // With a header colour it is 8 + top inset + 8 + 8, which keeps the text below the coloured
  // header that layoutSubviews draws to the title's bottom plus the top inset.
  if ((hasSubtitle || hasAttributedText) && hasTitle) {
    addVerticalSpacing(lines);
    if (headerBackgroundView_->backgroundColor()) {
      lines.emplace_back(Metric::metricWithSpace(insets.top));
      addVerticalSpacing(lines);
    }
  }
  if (hasSubtitle) addInsetStretchyView(lines, subtitleLabel_);
  if (hasAttributedText) addInsetStretchyView(lines, attributedTextLabel_);
  const auto checkboxTitle = checkboxButton_->currentTitle();
  // The checkbox appears only with a non-empty title, and it is inset without stretching.
  if (checkboxTitle && !checkboxTitle->empty()) addInsetView(lines, checkboxButton_);
  for (const auto& view : justifiedViews_)
    if (view) addInsetStretchyView(lines, view);
  // The bottom inset closes the content only when something was added, so an empty card does not
  // get it.
  if (!lines.empty()) lines.emplace_back(Metric::metricWithSpace(insets.bottom));
  // Extra content goes below the bottom inset, and only when its view has subviews.
  if (!extraContentView_->subviews().empty()) addExtraContentLines(lines);

  // Without actions there are no button lines at all, not even their closing space: a card with
  // nothing in it measures no height.
  if (!actions_.empty()) {
    const bool horizontal = shouldLayoutButtonsHorizontally();
    // Only the dialog style puts a spacer between the content and the buttons; other styles start
    // the buttons directly.
    if (actionLayoutStyle_ == ZANDialogActionLayoutStyleDialog) addVerticalSpacing(lines);
    auto buttons = actionButtonLines(horizontal);
    lines.insert(lines.end(), std::make_move_iterator(buttons.begin()), std::make_move_iterator(buttons.end()));
  }
  return lines;
}

// --- Size -----------------------------------------------------------------------------------------

double ZANDialogView::dialogWidth() const {
  // Not fitting to contents means taking the superview's full width, or 0 with no superview.
  if (!fitDialogToContents_) {
    auto parent = superview();
    return parent ? parent->bounds().width() : 0;
  }
  const auto& interface = platform::ui::Interface::shared();
  // A phone in landscape always takes the wide width, before any size class is read.
  if (platform::ui::isLandscape(interface.statusBarOrientation()) && interface.idiom() == platform::ui::UserInterfaceIdiom::Phone)
    return kRegularWidth;
  // Otherwise the key window's root controller decides: a regular horizontal size class gives 416
  // points, any other gives 288.
  if (auto key = platform::ui::keyWindow(); key && key->rootViewController()) {
    const auto traits = key->rootViewController()->traitCollection();
    return traits.horizontalSizeClass == platform::ui::UserInterfaceSizeClass::Regular ? kRegularWidth : kCompactWidth;
  }
  // With no key window or no root controller, the device kind decides instead.
  return ZANIsPad() ? kRegularWidth : kCompactWidth;
}

// The proposed size is ignored: the width always comes from dialogWidth() and the height is
// unbounded.
Size ZANDialogView::sizeThatFits(Size) const {
  const double width = dialogWidth();
  const Size measured = ZANMultiLineView::sizeThatFits({width, std::numeric_limits<double>::max()});
  // Non-dialog styles that fit their contents return the measured size unchanged, even when it is
  // narrower than dialogWidth().
  if (actionLayoutStyle_ != ZANDialogActionLayoutStyleDialog && fitDialogToContents_) return measured;
  // The width is the largest of the measured, dialog and minimum widths. Example: measured 200,
  // dialog 288, minimum 300 gives 300.
  return {std::max(minimumWidth_, std::max(measured.width, width)), measured.height};
}

// Reads frames placed by the line layout, so it is meaningful only after
// ZANMultiLineView::layoutSubviews has run.
double ZANDialogView::headerHeight() const {
  double y = titleLabel_->frame().maxY();
  // A fixed subtitle with text belongs to the header; a scrollable one does not.
  if (!subtitleScrollable_ && showsText(*subtitleLabel_)) y = subtitleLabel_->frame().maxY();
  // A header bottom of 0 or less means there is no header: height 0, with no spacing added.
  if (y <= 0) return 0;
  return y + (headerBackgroundView_->backgroundColor() ? contentInsets().top : kLineSpacing);
}

// --- Layout pass ----------------------------------------------------------------------------------

void ZANDialogView::layoutSubviews() {
  // The base layout places every line first; every frame read below depends on it.
  ZANMultiLineView::layoutSubviews();
  const Rect bounds = this->bounds();
  shadowLayer_->setBounds({0, 0, bounds.width(), bounds.height()});
  shadowLayer_->setPosition({bounds.width() / 2, bounds.height() / 2});
  shadowLayer_->setCornerRadius(layer()->cornerRadius());

  const double header = headerHeight();
  const bool horizontal = shouldLayoutButtonsHorizontally();
  if (!horizontal) {
    scrollView_->setFrame(bounds);
  } else {
    // Example: bounds height 400, header 60 and 44-point buttons give a footer of 60, so the
    // scroll view is 280 high, held to at least 0.
    const double footer = actions_.empty() ? kLineSpacing : actions_.front().button->frame().height() + 2 * kLineSpacing;
    scrollView_->setFrame({bounds.minX(), bounds.minY() + header, bounds.width(),
                           std::max(0.0, bounds.height() - (header + footer))});
  }
  rearrangeButtonsInViewHierarchyIfNeeded();
  if (shouldDrawButtonDividers_) placeDividers(horizontal);
  updateActionButtonSizes();

  // The content height is the lowest bottom edge among the scroll view's visible subviews;
  // subviews with zero alpha are ignored.
  double bottom = 0;
  for (const auto& subview : scrollView_->subviews()) {
    if (subview->alpha() <= 0) continue;
    if (horizontal) {
      Rect frame = subview->frame();
      // The scroll view now starts header points lower, so each subview moves up by the same
      // amount to keep its place on the card.
      frame.origin.y -= header;
      subview->setFrame(frame);
    }
    bottom = std::max(bottom, subview->frame().maxY());
  }
  scrollView_->setContentSize({scrollView_->frame().width(), bottom});
  // Touches are delayed only when the content is taller than the visible area, that is, when it
  // can scroll.
  scrollView_->setDelaysContentTouches(bottom > scrollView_->bounds().height());

  if (headerBackgroundView_->backgroundColor() && showsText(*titleLabel_)) {
    const double titleBottom = titleLabel_->frame().maxY();
    // Same bottom as headerHeight() with a colour set: title bottom plus top inset, or no height
    // when the title's bottom is 0.
    headerBackgroundView_->setFrame({0, 0, bounds.width(), titleBottom > 0 ? titleBottom + contentInsets().top : 0});
  }
  if (horizontal) {
    for (const auto& action : actions_) {
      // Only dialog action buttons are moved into the row below the scroll view; other button
      // kinds keep their frames.
      if (!dynamic_cast<ZANDialogActionButton*>(action.button.get())) continue;
      Rect frame = action.button->frame();
      // The row sits 8 points under the scroll view, matching the space counted in the footer
      // above.
      frame.origin.y = scrollView_->frame().maxY() + kLineSpacing;
      action.button->setFrame(frame);
    }
  }
  if (ZANMultiLineView::zan_shouldRelayoutSubviewsForRTL()) {
    zan_relayoutSubviewsForRTL(*scrollView_);
    // The card's own subviews are mirrored only for an exact ZANDialogView; subclasses get only
    // the scroll view's subviews mirrored.
    if (typeid(*this) == typeid(ZANDialogView)) zan_relayoutSubviewsForRTL(*this);
  }
}
