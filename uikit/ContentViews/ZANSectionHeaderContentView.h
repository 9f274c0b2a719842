// The section header row: a text row whose object is a header (element kind 2) with a light grey
// title in the medium 14-point face and a caption-sized subtitle. A one-line title set larger than
// the kit's minimum card header size shrinks to fit, never below it. The view takes no touches and
// reads to accessibility as a header only.
//
// Main thread only, as the text row.
#pragma once

#include <memory>

#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class ZANSectionHeaderContentViewObject : public ZANTextContentViewObject {
 public:
  // The text row's defaults, then kind header, light text colour, body 2 title and caption subtitle.
  void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                     std::optional<Image> image) override;
  using ZANTextContentViewObject::initWithTitle;

  // The section header view.
  const ZANContentViewClass& contentViewClass() const override;
};

class ZANSectionHeaderContentViewClass : public ZANTextContentViewClass {
 public:
  // The kit's minimum card header font size, 14 points.
  double minimumTextFontSize() const override;
};

class ZANSectionHeaderContentView : public ZANTextContentView {
 public:
  static const ZANSectionHeaderContentViewClass& viewClass();
  static std::shared_ptr<ZANSectionHeaderContentView> make(platform::ui::Rect frame);

  explicit ZANSectionHeaderContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }

  // The light title colour, no touches, clear label backgrounds.
  void initWithFrame() override;
  void layoutSubviews() override;

  // The title and the subtitle as the labels hold them, joined by ", " when both are set (an
  // empty text counts as set), the one that is set alone, else nothing.
  std::optional<std::string> accessibilityLabel() const override;
  // Only the header trait: the object's traits are not added.
  platform::ui::AccessibilityTraits accessibilityTraits() const override;
};
