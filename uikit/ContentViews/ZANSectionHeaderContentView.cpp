// The section header row.
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

void ZANSectionHeaderContentViewObject::initWithTitle(std::optional<std::string> title,
                                                      std::optional<std::string> subtitle,
                                                      std::optional<Image> image) {
  // The text row's initialisation runs first, and the header settings then overwrite its kind,
  // colour and fonts, so setters called later on the object still win.
  ZANTextContentViewObject::initWithTitle(std::move(title), std::move(subtitle), std::move(image));
  setElementKind(kZANContentViewElementKindHeader);
  setTextColor(ZANResources::sharedInstance()->lightTextColor());
  setTextFont(ZANTypography::body2Font());
  setDetailTextFont(ZANTypography::captionFont());
}

const ZANContentViewClass& ZANSectionHeaderContentViewObject::contentViewClass() const {
  return ZANSectionHeaderContentView::viewClass();
}

double ZANSectionHeaderContentViewClass::minimumTextFontSize() const {
  // The text class passes this value as the title's minimum font size when it measures, and
  // heightOfString shrinks only above it.
  return ZANResources::sharedInstance()->minimumCardHeaderFontSize();
}

const ZANSectionHeaderContentViewClass& ZANSectionHeaderContentView::viewClass() {
  static const ZANContentViewClassFor<ZANSectionHeaderContentView, ZANSectionHeaderContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANSectionHeaderContentView> ZANSectionHeaderContentView::make(platform::ui::Rect frame) {
  return ZANMakeContentView<ZANSectionHeaderContentView>(frame);
}

void ZANSectionHeaderContentView::initWithFrame() {
  ZANTextContentView::initWithFrame();
  // The text row's set-up gave the title the dark colour, and this line replaces it once the
  // labels exist.
  textLabel()->setTextColor(ZANResources::sharedInstance()->lightTextColor());
  setUserInteractionEnabled(false);
  textLabel()->setBackgroundColor(platform::ui::Color::clear());
  detailTextLabel()->setBackgroundColor(platform::ui::Color::clear());
}

void ZANSectionHeaderContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  // The typeid test limits this extra mirroring to exact section headers, so subclasses do not get
  // it from here.
  if (typeid(*this) == typeid(ZANSectionHeaderContentView)) zan_relayoutSubviewsForRTL(*this);
}

// Unlike the text row, no object label is consulted, and an empty text still counts, so title ""
// and subtitle "Recent" give ", Recent".
std::optional<std::string> ZANSectionHeaderContentView::accessibilityLabel() const {
  const auto plain = [](const std::optional<ZANContentText>& text) -> std::optional<std::string> {
    if (!text) return std::nullopt;
    return ZANContentTextString(*text);
  };
  const auto title = plain(stringForTextLabel());
  const auto subtitle = plain(stringForDetailTextLabel());
  if (title && subtitle) return *title + ", " + *subtitle;
  return title ? title : subtitle;
}

// The base view's traits are dropped too, so a disabled header does not report not-enabled here.
platform::ui::AccessibilityTraits ZANSectionHeaderContentView::accessibilityTraits() const {
  return platform::ui::kAccessibilityTraitHeader;
}
