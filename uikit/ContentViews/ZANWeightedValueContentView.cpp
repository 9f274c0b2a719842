// The weighted value row view: its object, layout and accessibility.
#include "uikit/ContentViews/ZANWeightedValueContentView.h"

#include <cmath>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::Rect;
using platform::ui::Size;

const ZANContentViewClass& ZANWeightedValueContentViewObject::contentViewClass() const {
  // Weighted objects measure through the weighted view's class.
  return ZANWeightedValueContentView::viewClass();
}

const ZANWeightedValueContentViewClass& ZANWeightedValueContentView::viewClass() {
  // A function-local static, built once on the first call and shared by every caller.
  static const ZANContentViewClassFor<ZANWeightedValueContentView, ZANWeightedValueContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANWeightedValueContentView> ZANWeightedValueContentView::make(Rect frame) {
  return ZANMakeContentView<ZANWeightedValueContentView>(frame);
}

void ZANWeightedValueContentView::initWithFrame() {
  ZANTextContentView::initWithFrame();
  // Right-aligned to match the frame layoutSubviews gives the value at the right edge of the text
  // bounds.
  detailTextLabel()->setTextAlignment(platform::ui::TextAlignment::Right);
}

void ZANWeightedValueContentView::layoutSubviews() {
  // The base layout runs first; the title and value frames below replace the ones it set.
  ZANTextContentView::layoutSubviews();
  const auto& cls = weightedViewClass();
  const Rect text = boundsForText();
  Size title;
  Size value;
  double titleFontSize = 0;
  double valueFontSize = 0;
  cls.calculateTextSize(&title, &value, &titleFontSize, &valueFontSize, object().get(), text.width());
  // A size left at 0 keeps the current font; otherwise the class font, not a row's, at that size.
  if (titleFontSize > 0) textLabel()->setFont(cls.textFont().withSize(titleFontSize));
  if (valueFontSize > 0) detailTextLabel()->setFont(cls.detailTextFont().withSize(valueFontSize));
  // Each label is centred vertically with floor: a text height of 44 and a label of 17 put its top
  // 13 below the text top.
  textLabel()->setFrame(
      {text.minX(), text.minY() + std::floor((text.height() - title.height) / 2), title.width, title.height});
  detailTextLabel()->setFrame({text.maxX() - value.width, text.minY() + std::floor((text.height() - value.height) / 2),
                               value.width, value.height});
  // Only the exact class mirrors here, so a subclass that mirrors for itself does not flip the row
  // twice.
  if (typeid(*this) == typeid(ZANWeightedValueContentView)) zan_relayoutSubviewsForRTL(*this);
}

bool ZANWeightedValueContentView::readsLabelsApart() const {
  const auto* weighted = dynamic_cast<const ZANWeightedValueContentViewObject*>(object().get());
  // Only a weighted object not set to read all labels as one splits title and value.
  return weighted && !weighted->accessibilityLabelIsAllLabels();
}

namespace {

std::optional<std::string> plain(const std::optional<ZANContentText>& text) {
  if (!text) return std::nullopt;
  return ZANContentTextString(*text);
}

}  // namespace

std::optional<std::string> ZANWeightedValueContentView::accessibilityLabel() const {
  if (!readsLabelsApart()) return ZANTextContentView::accessibilityLabel();
  return plain(stringForTextLabel());
}

std::optional<std::string> ZANWeightedValueContentView::accessibilityValue() const {
  if (!readsLabelsApart()) return ZANTextContentView::accessibilityValue();
  return plain(stringForDetailTextLabel());
}
