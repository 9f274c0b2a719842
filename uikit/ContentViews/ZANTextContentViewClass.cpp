// The text content view's class defaults, resolvers and measuring.
#include "uikit/ContentViews/ZANTextContentViewClass.h"

#include <cmath>
#include <limits>

#include "platform/ui/color/color_spaces.h"
#include "platform/ui/text/text_measure.h"
#include "uikit/ContentViews/ZANTextContentViewLabel.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::EdgeInsets;
using platform::ui::Font;
using platform::ui::Size;

namespace {

// This value serves as an unbounded height for measuring and as the line cap when no line limit is
// set.
constexpr double kLargest = std::numeric_limits<double>::max();

const ZANTextContentViewObject* textObject(const ZANContentViewObject* object) {
  // The cast yields null for a null pointer or for an object that is not a text object.
  return dynamic_cast<const ZANTextContentViewObject*>(object);
}

}  // namespace

std::optional<EdgeInsets> ZANTextContentViewClass::padding() const {
  // The resource may have no padding, and paddingFromObject then uses zero insets.
  return ZANResources::sharedInstance()->cardContentPadding();
}

Font ZANTextContentViewClass::textFont() const { return ZANTypography::body2Font(); }
Font ZANTextContentViewClass::detailTextFont() const { return ZANTypography::body1Font(); }

std::shared_ptr<platform::ui::Label> ZANTextContentViewClass::createTextLabel() const {
  return std::make_shared<ZANTextContentViewLabel>();
}

std::shared_ptr<platform::ui::Label> ZANTextContentViewClass::createDetailTextLabel() const {
  return std::make_shared<ZANTextContentViewLabel>();
}

EdgeInsets ZANTextContentViewClass::paddingFromObject(const ZANContentViewObject* object) const {
  // A text object's padding always wins, even when it is zero; any other object takes the class
  // padding.
  if (const auto* text = textObject(object)) return text->padding();
  return padding().value_or(EdgeInsets{});
}

EdgeInsets ZANTextContentViewClass::textInsetsFromObject(const ZANContentViewObject* object) const {
  const auto image = imageFromObject(object);
  // Writing !(width > 0) also rejects a NaN width, so an image without a positive width adds no
  // inset.
  if (!image || !(image->size().width > 0)) return {};
  const auto* text = textObject(object);
  // An object that has an image but is not a text object gets a fixed margin of 10, so a 24-wide
  // image gives a left inset of 34.
  const double margin = text ? text->imageMargin() : 10.0;
  return {0, margin + image->size().width, 0, 0};
}

double ZANTextContentViewClass::verticalDistanceBetweenLabelsFromObject(const ZANContentViewObject* object) const {
  if (const auto* text = textObject(object)) return text->verticalDistanceBetweenLabels();
  return verticalDistanceBetweenLabels();
}

std::optional<platform::ui::UiImage> ZANTextContentViewClass::imageFromObject(const ZANContentViewObject* object) const {
  // The image and the texts are read through the platform's title and subtitle cell interfaces, so
  // any object that implements them works, not only text objects.
  if (const auto* title = dynamic_cast<const platform::ui::TitleCellObject*>(object)) return title->image();
  return std::nullopt;
}

std::optional<ZANContentText> ZANTextContentViewClass::textFromObject(const ZANContentViewObject* object) const {
  const auto* title = dynamic_cast<const platform::ui::TitleCellObject*>(object);
  if (!title || !title->title()) return std::nullopt;
  return ZANContentText(*title->title());
}

std::optional<ZANContentText> ZANTextContentViewClass::detailTextFromObject(const ZANContentViewObject* object) const {
  const auto* subtitle = dynamic_cast<const platform::ui::SubtitleCellObject*>(object);
  if (!subtitle || !subtitle->subtitle()) return std::nullopt;
  return ZANContentText(*subtitle->subtitle());
}

Font ZANTextContentViewClass::textFontFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  // The object's font is used only when it sets one.
  return text && text->textFont() ? *text->textFont() : textFont();
}

Font ZANTextContentViewClass::detailTextFontFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  return text && text->detailTextFont() ? *text->detailTextFont() : detailTextFont();
}

std::int64_t ZANTextContentViewClass::numberOfTextLinesFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  // A value of -1 in the object means the class count is used; any other value, 0 included, is
  // taken as it is.
  return text && text->numberOfTextLines() != -1 ? text->numberOfTextLines() : numberOfTextLines();
}

std::int64_t ZANTextContentViewClass::numberOfDetailTextLinesFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  return text && text->numberOfDetailTextLines() != -1 ? text->numberOfDetailTextLines() : numberOfDetailTextLines();
}

ZANContentVerticalAlignment ZANTextContentViewClass::contentVerticalAlignmentFromObject(
    const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  // Objects that are not text objects centre their content, are enabled and allow mirroring.
  return text ? text->contentVerticalAlignment() : kZANContentVerticalAlignmentCenter;
}

bool ZANTextContentViewClass::enabledFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  return text ? text->isEnabled() : true;
}

bool ZANTextContentViewClass::shouldLayoutForRTLSettingFromObject(const ZANContentViewObject* object) const {
  const auto* text = textObject(object);
  return text ? text->shouldLayoutForRTL() : true;
}

bool ZANTextContentViewClass::shouldTweakBackgroundColor(const platform::ui::Color& color) const {
  // whiteOf gives nothing for a colour it cannot express as white and alpha, so only such colours
  // with an alpha within 0.001 of 1 qualify.
  const auto white = platform::ui::whiteOf(color);
  // The threshold as the kit has always held it, in single precision.
  return white && std::fabs(white->alpha - 1.0) <= static_cast<double>(0.001f);
}

std::optional<double> ZANTextContentViewClass::heightForObject(const ZANContentViewObject& object, double width) const {
  const EdgeInsets padding = paddingFromObject(&object);
  const EdgeInsets insets = textInsetsFromObject(&object);
  // For example, width 320, horizontal padding 16 + 16, top and bottom padding 12, and a text
  // height of 40 measured at 288 give 40 + 12 + 12 = 64; the text insets' top and bottom are
  // always 0.
  return textHeightForObject(&object, width - padding.horizontal()) + padding.top + insets.top + insets.bottom +
         padding.bottom;
}

double ZANTextContentViewClass::textHeightForObject(const ZANContentViewObject* object, double width) const {
  const EdgeInsets insets = textInsetsFromObject(object);
  // The image's left inset is removed here too, so the labels are measured at the width they are
  // laid out in.
  const double textWidth = width - insets.horizontal();
  const double title = heightOfString(textFromObject(object), textFontFromObject(object),
                                      numberOfTextLinesFromObject(object), textLineBreakMode(), minimumTextFontSize(),
                                      nullptr, textWidth);
  const double detail = heightOfString(detailTextFromObject(object), detailTextFontFromObject(object),
                                       numberOfDetailTextLinesFromObject(object), detailTextLineBreakMode(),
                                       minimumDetailTextFontSize(), nullptr, textWidth);
  double sum = title + detail;
  // The gap is added only when both labels have height, so an empty subtitle measures 0 and adds
  // no gap.
  if (title > 0 && detail > 0) sum += verticalDistanceBetweenLabelsFromObject(object);
  const auto image = imageFromObject(object);
  // A taller image sets the height, so text of 30 beside a 40-high image gives 40.
  return std::max(sum, image ? image->size().height : 0.0);
}

double ZANTextContentViewClass::heightOfString(const std::optional<ZANContentText>& string, const Font& font,
                                               std::int64_t lines, LineBreakMode lineBreakMode, double minimumFontSize,
                                               double* actualFontSize, double width, Size* finalSize) {
  // A missing or empty string measures 0 and zeroes finalSize.
  if (!string || ZANContentTextString(*string).empty()) {
    if (finalSize) *finalSize = {};
    return 0;
  }
  const double lineHeight = font.lineHeight();
  Size measured;
  bool clamp = true;
  if (const auto* attributed = std::get_if<platform::ui::AttributedString>(&*string)) {
    // Attributed text is measured at the full width with unbounded height, and the font, line
    // break mode and shrink minimum are not used.
    measured = platform::ui::boundingRect(*attributed, {width, kLargest}, {.usesLineFragmentOrigin = true}).size;
  } else if (minimumFontSize > 0 && lines == 1 && font.pointSize() > minimumFontSize) {
    // One line that may shrink: the size at the font size that fits, cut to the width.
    double localSize = 0;
    // actual refers to the caller's slot when one is given, else to a local, so the shrink path
    // writes the font size either way.
    double& actual = actualFontSize ? *actualFontSize : localSize;
    actual = 0;
    const auto shrunk =
        platform::ui::shrinkToFit(std::get<std::string>(*string), font, width, minimumFontSize / font.pointSize());
    actual = shrunk.fontSize;
    // The width is capped at the available width, and this height skips the line clamp.
    measured = {std::min(shrunk.size.width, width), shrunk.size.height};
    clamp = false;
  } else {
    platform::ui::TextAttributes attributes;
    attributes.font = font;
    platform::ui::TextLayoutOptions options;
    options.width = width;
    options.lineBreakMode = lineBreakMode;
    measured = platform::ui::measureText(platform::ui::AttributedString(std::get<std::string>(*string), attributes),
                                         options)
                   .size;
  }
  double height = measured.height;
  if (clamp) {
    // A line count below 1 means no line limit.
    const double maximum = lines >= 1 ? static_cast<double>(lines) * lineHeight : kLargest;
    // The std::max keeps the clamp's bounds ordered; for example, line height 20, two lines and a
    // measured 55 give 40, while a measured 12 gives 20.
    height = std::clamp(height, lineHeight, std::max(maximum, lineHeight));
  }
  if (finalSize) *finalSize = measured;
  // Heights are rounded up to whole points.
  return std::ceil(height);
}

double ZANTextContentViewClass::heightOfString(const std::optional<ZANContentText>& string, const Font& font,
                                               std::int64_t lines, LineBreakMode lineBreakMode, double minimumFontSize,
                                               double* actualFontSize, double width) {
  // The inner result is already whole, so the outer ceil does not change it, and this overload
  // drops the final size.
  return std::ceil(heightOfString(string, font, lines, lineBreakMode, minimumFontSize, actualFontSize, width, nullptr));
}
