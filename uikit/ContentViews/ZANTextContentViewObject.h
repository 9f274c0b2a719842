// The object of the kit's standard row: a title, an optional subtitle and an optional leading
// image (from the table-model kit's subtitle row object, so one object can feed a table cell as
// well as a collection cell), and everything a client may set per row. Unset fonts (nothing),
// line counts of -1 and the padding the view class gives stand for the view class's defaults.
//
// Main thread only. Objects are made through the factories (or make_shared and an initWithTitle),
// held by std::shared_ptr and owned by the model that lists them; the accessibility answers of
// the row live on the object and the view reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/font/font.h"
#include "platform/ui/tablekit/cell_objects.h"
#include "uikit/ContentViews/ZANContentView.h"

// How the row's content sits between its top and bottom padding; other values act as centre.
using ZANContentVerticalAlignment = std::int64_t;
inline constexpr ZANContentVerticalAlignment kZANContentVerticalAlignmentCenter = 0;
inline constexpr ZANContentVerticalAlignment kZANContentVerticalAlignmentTop = 1;
inline constexpr ZANContentVerticalAlignment kZANContentVerticalAlignmentBottom = 2;

class ZANTextContentViewObject : public platform::ui::SubtitleCellObject,
                                 public ZANContentViewObject,
                                 public platform::ui::Accessible {
 public:
  using Font = platform::ui::Font;
  using Color = platform::ui::Color;
  using Image = platform::ui::UiImage;
  using Traits = platform::ui::AccessibilityTraits;

  // The initialiser every factory ends in: element kind item, right-to-left layout allowed,
  // enabled, class line counts, the view class's padding, image margin 10, the kit's dark and light
  // text colours, an accessibility element. Subclasses call it first, then set their own defaults.
  void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                     std::optional<Image> image) override;
  using SubtitleCellObject::initWithTitle;
  // The same, then the traits ORed into the accessibility traits.
  void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                     std::optional<Image> image, Traits traits);

  // New objects of class T (this class or a subclass), made through the initialiser with traits.
  template <class T = ZANTextContentViewObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, Traits traits) {
    return objectWithTitleSubtitleImage<T>(std::move(title), std::nullopt, std::nullopt, traits);
  }
  template <class T = ZANTextContentViewObject>
  static std::shared_ptr<T> objectWithTitleImage(std::optional<std::string> title, std::optional<Image> image,
                                                 Traits traits) {
    return objectWithTitleSubtitleImage<T>(std::move(title), std::nullopt, std::move(image), traits);
  }
  template <class T = ZANTextContentViewObject>
  static std::shared_ptr<T> objectWithTitleSubtitle(std::optional<std::string> title,
                                                    std::optional<std::string> subtitle, Traits traits) {
    return objectWithTitleSubtitleImage<T>(std::move(title), std::move(subtitle), std::nullopt, traits);
  }
  template <class T = ZANTextContentViewObject>
  static std::shared_ptr<T> objectWithTitleSubtitleImage(std::optional<std::string> title,
                                                         std::optional<std::string> subtitle,
                                                         std::optional<Image> image, Traits traits) {
    auto object = std::make_shared<T>();
    object->initWithTitle(std::move(title), std::move(subtitle), std::move(image), traits);
    return object;
  }

  // The text content view; subclasses answer their own view's class.
  const ZANContentViewClass& contentViewClass() const override;
  std::optional<ZANContentViewElementKind> elementKind() const override { return elementKind_; }
  void setElementKind(ZANContentViewElementKind kind) override { elementKind_ = kind; }

  // The title colour (and the subtitle's with the subtitle font) that reads on the background:
  // white or black at the current colour's alpha, as the kit's contrast rule picks for the font
  // the view class gives. Nothing does nothing.
  void setAccessibleTextColorsForBackgroundColor(const std::optional<Color>& background);

  // "<Class: address> {\n  title: \"...\",\n  subtitle: \"...\",\n}".
  std::string description() const;

  const std::optional<Font>& textFont() const { return textFont_; }
  void setTextFont(std::optional<Font> font) { textFont_ = std::move(font); }
  // Stored only: the view's title label takes the class value.
  double textMinimumScaleFactor() const { return textMinimumScaleFactor_; }
  void setTextMinimumScaleFactor(double factor) { textMinimumScaleFactor_ = factor; }
  // Nothing leaves the label's colour as it is.
  const std::optional<Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color) { textColor_ = color; }
  const std::optional<Font>& detailTextFont() const { return detailTextFont_; }
  void setDetailTextFont(std::optional<Font> font) { detailTextFont_ = std::move(font); }
  const std::optional<Color>& detailTextColor() const { return detailTextColor_; }
  void setDetailTextColor(std::optional<Color> color) { detailTextColor_ = color; }
  const std::optional<Color>& imageTintColor() const { return imageTintColor_; }
  void setImageTintColor(std::optional<Color> color) { imageTintColor_ = color; }
  // Whether the view may mirror the row for right-to-left layout.
  bool shouldLayoutForRTL() const { return shouldLayoutForRTL_; }
  void setShouldLayoutForRTL(bool should) { shouldLayoutForRTL_ = should; }
  // -1: the class's count; 0: as many lines as the text needs.
  std::int64_t numberOfTextLines() const { return numberOfTextLines_; }
  void setNumberOfTextLines(std::int64_t lines) { numberOfTextLines_ = lines; }
  std::int64_t numberOfDetailTextLines() const { return numberOfDetailTextLines_; }
  void setNumberOfDetailTextLines(std::int64_t lines) { numberOfDetailTextLines_ = lines; }
  const platform::ui::EdgeInsets& padding() const { return padding_; }
  void setPadding(platform::ui::EdgeInsets padding) { padding_ = padding; }
  // The gap between the image and the text.
  double imageMargin() const { return imageMargin_; }
  void setImageMargin(double margin) { imageMargin_ = margin; }
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  ZANContentVerticalAlignment contentVerticalAlignment() const { return contentVerticalAlignment_; }
  void setContentVerticalAlignment(ZANContentVerticalAlignment alignment) { contentVerticalAlignment_ = alignment; }
  double verticalDistanceBetweenLabels() const { return verticalDistanceBetweenLabels_; }
  void setVerticalDistanceBetweenLabels(double distance) { verticalDistanceBetweenLabels_ = distance; }

 private:
  ZANContentViewElementKind elementKind_ = kZANContentViewElementKindItem;
  std::optional<Font> textFont_;
  double textMinimumScaleFactor_ = 0;
  std::optional<Color> textColor_;
  std::optional<Font> detailTextFont_;
  std::optional<Color> detailTextColor_;
  std::optional<Color> imageTintColor_;
  bool shouldLayoutForRTL_ = true;
  std::int64_t numberOfTextLines_ = -1;
  std::int64_t numberOfDetailTextLines_ = -1;
  platform::ui::EdgeInsets padding_;
  double imageMargin_ = 10;
  bool enabled_ = true;
  ZANContentVerticalAlignment contentVerticalAlignment_ = kZANContentVerticalAlignmentCenter;
  double verticalDistanceBetweenLabels_ = 0;
};
