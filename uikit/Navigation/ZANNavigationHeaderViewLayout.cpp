// The navigation header's layout pass, hit testing and accessibility order.
#include "uikit/Navigation/ZANNavigationHeaderView.h"

#include <typeinfo>

#include "platform/ui/geometry/path.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Navigation/ZANNavigationBarButton.h"
#include "uikit/Navigation/ZANNavigationHeaderLayout.h"

using platform::ui::Rect;
using platform::ui::View;

// Each pass builds a fresh layout from the current style, bar views and title label, so nothing
// carries over between passes. The base class lays out first, and every frame below comes from
// this one evaluation.
void ZANNavigationHeaderView::layoutSubviews() {
  View::layoutSubviews();
  ZANNavigationHeaderLayout layout;
  layout.setNavigationStyle(style_);
  layout.setLeftBarViews(leftBarViews_);
  layout.setRightBarViews(rightBarViews_);
  layout.setTitleLabel(titleLabel_);
  // Evaluation must follow all the setters, because every frame and font read below comes from its
  // result.
  layout.evaluateWithBounds(bounds());

  // The default and custom backgrounds get the same frame, so they cover the same area.
  defaultBackgroundView_->setFrame(layout.headerBackgroundFrame());
  if (customBackgroundView_) customBackgroundView_->setFrame(layout.headerBackgroundFrame());
  statusBarBackgroundView_->setFrame(layout.statusBarFrame());
  if (bannerView_) bannerView_->setFrame(layout.bannerFrame());
  if (titleLabel_) {
    titleLabel_->setFrame(layout.titleFrame());
    // The font changes only when the layout supplies one; otherwise the label keeps its current
    // font.
    if (layout.titleFont()) titleLabel_->setFont(*layout.titleFont());
  }
  if (titleView_) titleView_->setFrame(layout.titleFrame());
  if (bevelView_) bevelView_->setFrame(layout.headerBevelFrame());

  // This is computed once for all bar views. When it is true, titleLabel_ is known to be non-null,
  // which the baseline lookup below depends on.
  const bool alignText = textButtonsAlignWithTitle();
  // A view whose item has no layout keeps its frame. A plain view takes only the frame. A button
  // gets its insets and frame before its baseline is measured from its bounds.
  const auto place = [&](const std::shared_ptr<View>& view, const std::shared_ptr<ZANNavigationHeaderItemLayout>& item) {
    if (!item) return;
    auto* button = dynamic_cast<ZANNavigationBarButton*>(view.get());
    if (!button) {
      view->setFrame(item->frame());
      return;
    }
    button->setBackgroundEdgeInsets(item->backgroundInsets());
    button->setContentEdgeInsets(item->contentInsets());
    button->setFrame(item->frame());
    const auto title = button->currentTitle();
    // Text buttons shift vertically so their baseline meets the title's. For example, a title at y
    // 20 with baseline 17 gives 37; a button at y 10 with baseline 22 gives 32; the button moves
    // down 5 to y 15, rounded to whole points by integral().
    if (alignText && title && !title->empty()) {
      const double titleBaseline = titleLabel_->frame().origin.y + textBaselineForLabel(*titleLabel_);
      const double buttonBaseline = button->frame().origin.y + button->textBaselineForBounds(button->bounds());
      button->setFrame(button->frame().offsetBy(0, titleBaseline - buttonBaseline).integral());
    }
  };
  // The same index i picks both the view and its item layout, so the views and the layout's items
  // must stay in step.
  for (std::size_t i = 0; i < leftBarViews_.size(); ++i) place(leftBarViews_[i], layout.layoutForLeftBarButtonItemAtIndex(i));
  for (std::size_t i = 0; i < rightBarViews_.size(); ++i) place(rightBarViews_[i], layout.layoutForRightBarButtonItemAtIndex(i));

  // With shadows off, any shadow path set earlier is left unchanged.
  if (shadowEnabled_) layer()->setShadowPath(platform::ui::Path::rect(layout.headerBackgroundFrame()));
  // The custom background hears about the layout only after every frame is set, so it sees the
  // final geometry.
  if (auto* background = dynamic_cast<ZANNavigationCustomHeaderBackground*>(customBackgroundView_.get())) {
    background->navigationHeaderViewDidLayoutSubviewsWithLayout(*this, layout);
  }
  // Subclasses lay themselves out for right-to-left as they see fit.
  if (ZANRTLCanSupportFullMirroring() && typeid(*this) == typeid(ZANNavigationHeaderView)) {
    // Mirroring runs last so that it flips the frames that have just been assigned.
    zan_relayoutSubviewsForRTL(*this);
  }
}

// This is true only when the title has non-empty text and both behaviours agree on a row: both 0
// (top) or both 1 (bottom). Mixed values such as bar 0 with title 1 give false.
bool ZANNavigationHeaderView::textButtonsAlignWithTitle() const {
  if (!titleLabel_ || !titleLabel_->text() || titleLabel_->text()->empty()) return false;
  const auto bar = style_->headerBarButtonItemBehavior();
  const auto title = style_->headerTitleBehavior();
  return (bar == 0 && title == 0) || (bar == 1 && title == 1);
}

// The text is centred vertically, and its baseline is the top padding plus the text height plus
// the font's descender. For example, height 40 and text 20 give padding 10 and 30; a descender of
// -4 gives 26.
double ZANNavigationHeaderView::textBaselineForLabel(const platform::ui::Label& label) const {
  const double height = label.frame().size.height;
  double textHeight = label.sizeThatFits({label.bounds().size.width, height}).height;
  // The clamp keeps text taller than the label from making the top padding negative.
  if (textHeight > height) textHeight = height;
  return (height - textHeight) / 2 + textHeight + label.font().descender();
}

// Under interaction behaviour 1, while no content lies beneath the header, touches on the header's
// own surface or either background answer nullptr. Those touches reach the views behind it, while
// buttons and the title still take theirs.
std::shared_ptr<View> ZANNavigationHeaderView::hitTest(platform::ui::Point point) {
  auto hit = View::hitTest(point);
  if (style_->headerInteractionBehavior() == 1 && (headerViewState_ & kZANNavigationHeaderViewStateContentBeneath) == 0) {
    if (hit.get() == this || (hit && (hit == customBackgroundView_ || hit == defaultBackgroundView_))) return nullptr;
  }
  return hit;
}

// The order is left bar views as stored, then the title label, then the title view, then right bar
// views in reverse of their stored order, and the custom background last. This always returns a
// list, never nullopt.
std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> ZANNavigationHeaderView::accessibilityElements()
    const {
  std::vector<std::shared_ptr<platform::ui::Accessible>> elements;
  for (const auto& view : leftBarViews_) elements.push_back(view);
  if (titleLabel_) elements.push_back(titleLabel_);
  if (titleView_) elements.push_back(titleView_);
  for (auto it = rightBarViews_.rbegin(); it != rightBarViews_.rend(); ++it) elements.push_back(*it);
  if (customBackgroundView_) elements.push_back(customBackgroundView_);
  return elements;
}
