/*
 * Builds the header view with one full-width, word-wrapping label, then sizes and places that
 * label by the shared inset. sizeThatFits adds the inset's top and bottom to the label's height
 * measured at the width left between the side insets. layoutSubviews puts the label in the inset
 * bounds.
 */
#include "SSOAuth/Interface/SSOAccountHeaderLabelView.h"

#include <limits>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"

std::shared_ptr<SSOAccountHeaderLabelView> SSOAccountHeaderLabelView::make(platform::ui::Rect frame,
                                                                           std::optional<std::string> title) {
  auto view = std::make_shared<SSOAccountHeaderLabelView>(frame);
  auto label = std::make_shared<platform::ui::Label>(view->bounds());
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  label->setLineBreakMode(platform::ui::LineBreakMode::WordWrap);
  // Zero lines lets the label take as many lines as the title needs, which is the height
  // sizeThatFits measures.
  label->setNumberOfLines(0);
  const auto& resources = *ZANResources::sharedInstance();
  label->setFont(resources.mediumTextFontWithSize(16));
  label->setTextColor(resources.mediumTextColor());
  label->setText(std::move(title));
  view->addSubview(label);
  view->label_ = std::move(label);
  return view;
}

platform::ui::EdgeInsets SSOAccountHeaderLabelView::contentInset() {
  if (ZANIsPad()) return {20, 35, 10, 35};
  return {15, 20, 5, 20};
}

platform::ui::Size SSOAccountHeaderLabelView::sizeThatFits(platform::ui::Size size) const {
  const auto inset = contentInset();
  // The unbounded height lets the label report its full wrapped height; for example, a phone width
  // of 320 is measured at 280 (320 - 20 - 20).
  const double labelHeight =
      label_ ? label_->sizeThatFits({size.width - inset.left - inset.right, std::numeric_limits<double>::max()}).height : 0;
  return {size.width, inset.top + labelHeight + inset.bottom};
}

void SSOAccountHeaderLabelView::layoutSubviews() {
  View::layoutSubviews();
  if (!label_) return;
  label_->setFrame(bounds().insetBy(contentInset()));
  if (zan_shouldRelayoutSubviewsForRTL(*label_)) ZANAlignTextForRTLInView(*label_);
}
