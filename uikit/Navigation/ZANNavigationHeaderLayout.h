// The geometry of the navigation controller's header: from the header's bounds, its style, its
// title label and the views of its bar items, one evaluation computes the status-bar band, the
// banner band, the background, the bottom bevel, the title's frame and font for the current height
// (growing from the style's minimum to its maximum font as the header grows), and one item layout
// per bar item. It touches no view; the header view copies the results onto its subviews. The
// layout runs left to right; the header view mirrors it for right-to-left layouts.
//
// Main thread only (text measurement). A layout is made for one evaluation and dropped.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANNavigationHeaderItemLayout.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

inline constexpr double kZANNavigationHeaderLayoutBannerHeight = 24.0;
inline constexpr double kZANNavigationHeaderLayoutStatusBar = 20.0;

class ZANNavigationHeaderLayout {
 public:
  using Font = platform::ui::Font;
  using Rect = platform::ui::Rect;
  using Views = std::vector<std::shared_ptr<platform::ui::View>>;

  // --- Inputs, set before evaluation ---
  // Outermost (leftmost) first.
  const Views& leftBarViews() const { return leftBarViews_; }
  void setLeftBarViews(Views views) { leftBarViews_ = std::move(views); }
  // Outermost (rightmost) first.
  const Views& rightBarViews() const { return rightBarViews_; }
  void setRightBarViews(Views views) { rightBarViews_ = std::move(views); }
  // Its text, current font and line-break mode are read.
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<platform::ui::Label> label) { titleLabel_ = std::move(label); }
  const std::shared_ptr<ZANNavigationStyle>& navigationStyle() const { return navigationStyle_; }
  void setNavigationStyle(std::shared_ptr<ZANNavigationStyle> style) { navigationStyle_ = std::move(style); }

  // Computes every output. Without a style the default style is set and used; without a title label
  // the title is empty.
  void evaluateWithBounds(Rect bounds);

  // --- Outputs, valid after evaluation ---
  const std::optional<Font>& titleFont() const { return titleFont_; }
  void setTitleFont(std::optional<Font> font) { titleFont_ = std::move(font); }
  // (height - minimum) / (maximum - minimum) of the computed heights, not clamped.
  double fractionHeightGrowth() const { return fractionHeightGrowth_; }
  const Rect& titleFrame() const { return titleFrame_; }
  const Rect& headerBackgroundFrame() const { return headerBackgroundFrame_; }
  const Rect& headerBevelFrame() const { return headerBevelFrame_; }
  const Rect& statusBarFrame() const { return statusBarFrame_; }
  const Rect& bannerFrame() const { return bannerFrame_; }
  // The item layout of the view at that index; nullptr past the end.
  std::shared_ptr<ZANNavigationHeaderItemLayout> layoutForLeftBarButtonItemAtIndex(std::size_t index) const;
  std::shared_ptr<ZANNavigationHeaderItemLayout> layoutForRightBarButtonItemAtIndex(std::size_t index) const;

  // --- The calculation's parts ---
  // The bar's height: 64 on a tablet, 56 otherwise.
  double minimumHeight() const;
  // 20 with status bar behaviour 0, else 0 (no other behaviour reserves a strip).
  double calculatedStatusBarHeight() const;
  // The status bar's height, and the banner's 24 when it shows.
  double verticalOffsetForHeaderContent() const;
  double fractionHeightGrowthFromBounds(Rect bounds) const;
  bool shouldGrowTitleText() const;
  static double tweenFrom(double from, double to, double fraction) { return to * fraction + (1 - fraction) * from; }
  // The largest size between the smallest title size and the font's own at which the title fits
  // `width`; the font unchanged when the title is empty or already fits.
  Font clampFontSize(const Font& font, double width) const;
  Rect insetTitleFrameHorizontallyWithContentRect(Rect content, Rect barIconContentRemainderRect) const;
  Rect insetTitleFrameVerticallyWithContentRect(Rect rect) const;
  std::shared_ptr<ZANNavigationHeaderItemLayout> layoutForBarView(const std::shared_ptr<platform::ui::View>& view,
                                                                  bool leftAlign, bool isFirst) const;

 private:
  Font titleFontForFraction(double fraction) const;

  Views leftBarViews_;
  Views rightBarViews_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<ZANNavigationStyle> navigationStyle_;
  std::optional<Font> titleFont_;
  double fractionHeightGrowth_ = 0;
  Rect titleFrame_;
  Rect headerBackgroundFrame_;
  Rect headerBevelFrame_;
  Rect statusBarFrame_;
  Rect bannerFrame_;
  std::vector<std::shared_ptr<ZANNavigationHeaderItemLayout>> leftBarItemLayouts_;
  std::vector<std::shared_ptr<ZANNavigationHeaderItemLayout>> rightBarItemLayouts_;
};
