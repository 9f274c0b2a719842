// The frame and insets of one bar item of the navigation header: a header bar button (text or
// image, measured and inset) or any other view (sized to fit), at least 36 points wide, at the left
// or right end of the free space of the bar.
//
// Main thread only (text measurement). Made by the header layout, one per item per evaluation.
#pragma once

#include <memory>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationBarButton.h"

// Insets of a text button's content and of its pressed background.
inline constexpr platform::ui::EdgeInsets kZANNavigationHeaderTextOnlyButtonInset{0, 24, 0, 24};
inline constexpr platform::ui::EdgeInsets kZANNavigationHeaderTextOnlyButtonBackgroundInset{8, 8, 8, 8};
// Insets of an image button's content (its top and bottom centre the image).
inline constexpr platform::ui::EdgeInsets kZANNavigationHeaderImageOnlyButtonInset{0, 12, 0, 12};

class ZANNavigationHeaderItemLayout {
 public:
  using EdgeInsets = platform::ui::EdgeInsets;
  using Rect = platform::ui::Rect;

  // The smallest width of an item.
  static constexpr double kMinimumItemWidth = 36;

  // Computes frame, contentInsets and backgroundInsets for the item placed in `bounds`, the space
  // still free in the bar.
  void evaluateWithBounds(Rect bounds);

  // In header coordinates, integral.
  const Rect& frame() const { return frame_; }
  const EdgeInsets& contentInsets() const { return contentInsets_; }
  const EdgeInsets& backgroundInsets() const { return backgroundInsets_; }

  const std::shared_ptr<ZANNavigationBarButton>& barButton() const { return barButton_; }
  void setBarButton(std::shared_ptr<ZANNavigationBarButton> button) { barButton_ = std::move(button); }
  const std::shared_ptr<platform::ui::View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<platform::ui::View> view) { customView_ = std::move(view); }
  bool rightAligned() const { return rightAligned_; }
  void setRightAligned(bool rightAligned) { rightAligned_ = rightAligned; }
  // Extra left and right content insets of an image item at the outer end of the bar.
  const EdgeInsets& additionalContentInsets() const { return additionalContentInsets_; }
  void setAdditionalContentInsets(const EdgeInsets& insets) { additionalContentInsets_ = insets; }

 private:
  // The size of the item's content with its insets, before the minimum width.
  platform::ui::Size contentSize(Rect bounds);

  Rect frame_;
  EdgeInsets contentInsets_;
  EdgeInsets backgroundInsets_;
  std::shared_ptr<ZANNavigationBarButton> barButton_;
  std::shared_ptr<platform::ui::View> customView_;
  bool rightAligned_ = false;
  EdgeInsets additionalContentInsets_;
};
