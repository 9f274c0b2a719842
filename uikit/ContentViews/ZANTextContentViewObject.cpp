// The text row object: its defaults, factories, contrast colours and description.
#include "uikit/ContentViews/ZANTextContentViewObject.h"

#include <boost/core/demangle.hpp>

#include "platform/base/format.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"

void ZANTextContentViewObject::initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                             std::optional<Image> image) {
  // The subtitle row object's initialiser takes the title, subtitle and image first; the row
  // defaults below follow it.
  SubtitleCellObject::initWithTitle(std::move(title), std::move(subtitle), std::move(image));
  elementKind_ = kZANContentViewElementKindItem;
  shouldLayoutForRTL_ = true;
  enabled_ = true;
  numberOfTextLines_ = -1;
  numberOfDetailTextLines_ = -1;
  // This runs on an object already made, so the virtual contentViewClass answers a subclass's view
  // class; a class without padding gives zero insets.
  padding_ = contentViewClass().padding().value_or(platform::ui::EdgeInsets{});
  imageMargin_ = 10;
  const auto& resources = *ZANResources::sharedInstance();
  textColor_ = resources.darkTextColor();
  detailTextColor_ = resources.lightTextColor();
  setIsAccessibilityElement(true);
}

void ZANTextContentViewObject::initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                             std::optional<Image> image, Traits traits) {
  initWithTitle(std::move(title), std::move(subtitle), std::move(image));
  // Adds the given traits to those already set rather than replacing them.
  setAccessibilityTraits(accessibilityTraits() | traits);
}

const ZANContentViewClass& ZANTextContentViewObject::contentViewClass() const { return ZANTextContentView::viewClass(); }

void ZANTextContentViewObject::setAccessibleTextColorsForBackgroundColor(const std::optional<Color>& background) {
  if (!background) return;
  const auto* viewClass = dynamic_cast<const ZANTextContentViewClass*>(&contentViewClass());
  if (!viewClass) return;  // a view class without fonts: nothing to pick for
  const auto pick = [&](const Font& font, std::optional<Color>& color) {
    // An unset colour counts as fully opaque; e.g. a title colour at alpha 0.5 gets a contrast
    // colour at alpha 0.5.
    const double alpha = color ? color->alpha : 1.0;
    color = KRVColorGroup::textColorOnColor(*background, alpha, font);
  };
  // The fonts come through the resolvers, so a row's own font wins over the class font in the
  // contrast pick.
  pick(viewClass->textFontFromObject(this), textColor_);
  pick(viewClass->detailTextFontFromObject(this), detailTextColor_);
}

std::string ZANTextContentViewObject::description() const {
  // A failed format gives an empty start, and the title and subtitle lines still follow.
  std::string text = platform::format("<%@: %p> {\n", boost::core::demangle(typeid(*this).name()),
                                      static_cast<const void*>(this))
                         .value_or("");
  const auto quoted = [](const std::optional<std::string>& value) {
    // An unset title or subtitle prints as (null).
    return ZANIndentedDescription(ZANDescribable::object(value.value_or("(null)")));
  };
  text += "  title: \"" + quoted(title()) + "\",\n";
  text += "  subtitle: \"" + quoted(subtitle()) + "\",\n";
  return text + "}";
}
