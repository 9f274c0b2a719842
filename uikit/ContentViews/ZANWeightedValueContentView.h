// The weighted value row: the title at the leading side and the subtitle (the value) at the
// trailing side on one line, both centred vertically, sharing the text width by two weights. A
// class may let one label grow into the width the other leaves free. A row with text is never
// lower than the 44-point minimum tap height; a row without text has no height.
//
// Main thread only, as the text row.
#pragma once

#include <cstdint>
#include <memory>

#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class ZANWeightedValueContentViewObject : public ZANTextContentViewObject {
 public:
  // The weighted value view.
  const ZANContentViewClass& contentViewClass() const override;

  // The title's and the value's shares of the width; negative: the view class's weight.
  double leftTextWeight() const { return leftTextWeight_; }
  void setLeftTextWeight(double weight) { leftTextWeight_ = weight; }
  double rightTextWeight() const { return rightTextWeight_; }
  void setRightTextWeight(double weight) { rightTextWeight_ = weight; }
  // True: the row reads as both labels (the text row's label and value). False: the title is the
  // label and the value the accessibility value.
  bool accessibilityLabelIsAllLabels() const { return accessibilityLabelIsAllLabels_; }
  void setAccessibilityLabelIsAllLabels(bool all) { accessibilityLabelIsAllLabels_ = all; }

 private:
  double leftTextWeight_ = -1;
  double rightTextWeight_ = -1;
  bool accessibilityLabelIsAllLabels_ = true;
};

// Which label may take the width the other leaves free.
using ZANWeightedValueViewToExpand = std::int64_t;
inline constexpr ZANWeightedValueViewToExpand kZANWeightedValueExpandNone = 0;
inline constexpr ZANWeightedValueViewToExpand kZANWeightedValueExpandTitle = 1;
inline constexpr ZANWeightedValueViewToExpand kZANWeightedValueExpandValue = 2;

class ZANWeightedValueContentViewClass : public ZANTextContentViewClass {
 public:
  using Size = platform::ui::Size;

  virtual double leftTextWeight() const { return 1.0; }
  virtual double rightTextWeight() const { return 1.0; }
  virtual ZANWeightedValueViewToExpand viewToExpandIfNecessary() const { return kZANWeightedValueExpandNone; }

  // A weighted object's weight when it is not negative, else the class's.
  double leftTextWeightFromObject(const ZANContentViewObject* object) const;
  double rightTextWeightFromObject(const ZANContentViewObject* object) const;

  // The steps of the row's geometry at a text width; each does nothing unless its first two
  // out-pointers are given (the actual font sizes may be null).
  // The widths the weights allow: floor of each share, the remainder to the value, so that they
  // add up to the width; both 0 when the weights add up to 0 or less.
  void calculateLeftTextMaxWidth(double* leftTextMaxWidth, double* rightTextMaxWidth,
                                 const ZANContentViewObject* object, double width) const;
  // The maxima, with the expanding label taking what the other's text leaves free; rounded down.
  void calculateTextWidth(double* textWidth, double* detailTextWidth, const ZANContentViewObject* object,
                          double width) const;
  // Each label's width and measured height at that width; a title (or value) that shrinks writes
  // its font size to the actual size.
  void calculateTextSize(Size* textSize, Size* detailTextSize, double* actualTextFontSize,
                         double* actualDetailTextFontSize, const ZANContentViewObject* object, double width) const;
  // The taller label inside padding and text insets, at least 44; 0 when neither label has text.
  std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const override;
};

class ZANWeightedValueContentView : public ZANTextContentView {
 public:
  static const ZANWeightedValueContentViewClass& viewClass();
  static std::shared_ptr<ZANWeightedValueContentView> make(platform::ui::Rect frame);

  explicit ZANWeightedValueContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
  // The class object as the weighted row's.
  virtual const ZANWeightedValueContentViewClass& weightedViewClass() const { return viewClass(); }

  // The value label right-aligned.
  void initWithFrame() override;
  void layoutSubviews() override;

  std::optional<std::string> accessibilityLabel() const override;
  std::optional<std::string> accessibilityValue() const override;

 private:
  // Whether the object asks for the title alone as the label.
  bool readsLabelsApart() const;
};
