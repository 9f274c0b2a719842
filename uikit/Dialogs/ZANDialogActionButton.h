// The flat button a dialog card makes for a titled action: exclusive touch, a least height and
// width, and a title that may wrap over several lines beside its icon, both centred vertically.
//
// Main thread only. Make it with flatButton().
#pragma once

#include <memory>

#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/MultiLineView/ZANMultiLineViewMetric.h"

class ZANDialogActionButton : public KRVButton, public ZANMultiLineButtonImplementsSizeThatFits {
 public:
  ZANDialogActionButton(platform::ui::Rect frame, Group group, KRVButtonShape shape);
  // A flat button of this class without colour group.
  static std::shared_ptr<ZANDialogActionButton> flatButton();

  double minimumContentHeight() const { return minimumContentHeight_; }
  void setMinimumContentHeight(double height) { minimumContentHeight_ = height; }
  double minimumWidth() const { return minimumWidth_; }
  void setMinimumWidth(double width) { minimumWidth_ = width; }
  bool disableRTLTextAlignmentForTitle() const { return disableRTLTextAlignmentForTitle_; }
  void setDisableRTLTextAlignmentForTitle(bool disable) { disableRTLTextAlignmentForTitle_ = disable; }

  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  // Measures the image and the title within `size`; with `shouldLayout` also places them, both
  // centred vertically in the result.
  platform::ui::Size sizeOfContentsWithSize(platform::ui::Size size, bool shouldLayout);
  platform::ui::Size sizeOfContentsWithSize(platform::ui::Size size) const;
  // The title's size within `width`, over as many lines as the title label allows.
  platform::ui::Size titleSizeWithWidth(double width) const;
  void layoutSubviews() override;

 private:
  platform::ui::Size measure(platform::ui::Size size, platform::ui::Rect* titleFrame, platform::ui::Rect* imageFrame) const;

  double minimumContentHeight_ = 0;
  double minimumWidth_ = 0;
  bool disableRTLTextAlignmentForTitle_ = false;
};
