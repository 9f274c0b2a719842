// The class side of the text content view: the class defaults a subclass changes by overriding one
// method, the resolvers that take a row object and fall back on those defaults, and the measuring
// that gives a row's height without a view.
//
// A resolver takes the row object or nothing (a view that shows none); a "text object" below is a
// ZANTextContentViewObject or a subclass, whose per-row settings win over the class's.
//
// Main thread only (fonts and text measurement). Class objects are process-wide constants.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/font/font.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/label.h"
#include "uikit/ContentViews/ZANContentText.h"
#include "uikit/ContentViews/ZANContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

// Which view it makes is left to ZANContentViewClassFor (ZANBaseContentView.h).
class ZANTextContentViewClass : public ZANContentViewClass {
 public:
  using Font = platform::ui::Font;
  using EdgeInsets = platform::ui::EdgeInsets;
  using LineBreakMode = platform::ui::LineBreakMode;

  // --- Class defaults -------------------------------------------------------------------------
  // The kit's card content padding: 15 on every side, 20 on a tablet. Always answered here.
  std::optional<EdgeInsets> padding() const override;
  virtual Font textFont() const;        // body 2 (medium 14)
  virtual Font detailTextFont() const;  // body 1 (regular 14)
  virtual double textMinimumScaleFactor() const { return 0; }
  virtual std::int64_t numberOfTextLines() const { return 1; }
  virtual std::int64_t numberOfDetailTextLines() const { return 1; }
  virtual LineBreakMode textLineBreakMode() const { return LineBreakMode::TruncateTail; }
  virtual LineBreakMode detailTextLineBreakMode() const { return LineBreakMode::TruncateTail; }
  // Above 0, a plain title on one line shrinks down to this size to fit its width.
  virtual double minimumTextFontSize() const { return 0; }
  virtual double minimumDetailTextFontSize() const { return 0; }
  // Whether the labels show attributed text (otherwise plain text).
  virtual bool textLabelIsAttributed() const { return false; }
  virtual bool detailTextLabelIsAttributed() const { return false; }
  virtual double verticalDistanceBetweenLabels() const { return 0; }
  // New labels with a zero frame (ZANTextContentViewLabel).
  virtual std::shared_ptr<platform::ui::Label> createTextLabel() const;
  virtual std::shared_ptr<platform::ui::Label> createDetailTextLabel() const;

  // --- Resolvers ------------------------------------------------------------------------------
  // A text object's padding, else the class padding.
  virtual EdgeInsets paddingFromObject(const ZANContentViewObject* object) const;
  // Room for a leading image whose width is above 0: its width and the margin (a text object's
  // image margin, else 10) on the left; otherwise none.
  virtual EdgeInsets textInsetsFromObject(const ZANContentViewObject* object) const;
  virtual double verticalDistanceBetweenLabelsFromObject(const ZANContentViewObject* object) const;
  // The title row object's image, title and the subtitle row object's subtitle.
  virtual std::optional<platform::ui::UiImage> imageFromObject(const ZANContentViewObject* object) const;
  virtual std::optional<ZANContentText> textFromObject(const ZANContentViewObject* object) const;
  virtual std::optional<ZANContentText> detailTextFromObject(const ZANContentViewObject* object) const;
  virtual Font textFontFromObject(const ZANContentViewObject* object) const;
  virtual Font detailTextFontFromObject(const ZANContentViewObject* object) const;
  // A text object's count unless -1, else the class's.
  virtual std::int64_t numberOfTextLinesFromObject(const ZANContentViewObject* object) const;
  virtual std::int64_t numberOfDetailTextLinesFromObject(const ZANContentViewObject* object) const;
  virtual ZANContentVerticalAlignment contentVerticalAlignmentFromObject(const ZANContentViewObject* object) const;
  virtual bool enabledFromObject(const ZANContentViewObject* object) const;
  virtual bool shouldLayoutForRTLSettingFromObject(const ZANContentViewObject* object) const;
  // Whether a highlight may make this background see-through: an opaque grey (alpha within
  // 0.001 of 1).
  virtual bool shouldTweakBackgroundColor(const platform::ui::Color& color) const;

  // --- Measuring ------------------------------------------------------------------------------
  // The padding, text insets and text height at the width less the left and right padding. No
  // minimum and no maximum.
  std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const override;
  // Title and subtitle heights (with the gap only when both are above 0), at least the image's.
  virtual double textHeightForObject(const ZANContentViewObject* object, double width) const;

  // The height of a text set in `font` at `width`, rounded up: nothing or an empty text is 0; the
  // height lies between the font's line height and `lines` line heights (0 or less: no limit),
  // except that a plain text on one line with a `minimumFontSize` below the font's size shrinks
  // (its actual size goes to `actualFontSize`, when given) and is not clamped. `finalSize` gets
  // the measured size before clamping and rounding.
  static double heightOfString(const std::optional<ZANContentText>& string, const Font& font, std::int64_t lines,
                               LineBreakMode lineBreakMode, double minimumFontSize, double* actualFontSize,
                               double width, platform::ui::Size* finalSize);
  static double heightOfString(const std::optional<ZANContentText>& string, const Font& font, std::int64_t lines,
                               LineBreakMode lineBreakMode, double minimumFontSize, double* actualFontSize,
                               double width);
};
