// How the navigation controller draws and moves one screen's header: the status-bar strip, header
// background and bevel colours, the tints of title and icons, the minimum and maximum heights, the
// title fonts, growth, placement and tab stops, and the behaviour switches of scrolling, bar
// buttons, title, shadow, update animation, secondary scroll views, touches, banner and status bar.
//
// Main thread only. A style is a mutable value held by std::shared_ptr; copy() makes the snapshot a
// child controller compares with isEqual() to find out whether its header needs reconfiguring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"

// Content style: 0 decides from the header background, 1 dark content, 2 light content.
inline constexpr std::int64_t kZANNavigationContentStyleAutomatic = 0;
inline constexpr std::int64_t kZANNavigationContentStyleDark = 1;
inline constexpr std::int64_t kZANNavigationContentStyleLight = 2;

// Keys of headerTitleTabStops: the title edge a tab stop sets.
inline constexpr std::int64_t kZANNavigationTabStopLeading = 1;
inline constexpr std::int64_t kZANNavigationTabStopTrailing = 2;

// One horizontal tab stop of the header title: an offset measured from one of the header layout's
// rectangles (0 the content rect's edge, 1 the space between the bar items, 2 the content rect's
// right edge). Immutable; there is no tab stop without a reference and an offset.
class ZANNavigationStyleTabStop {
 public:
  ZANNavigationStyleTabStop() = delete;
  ZANNavigationStyleTabStop(std::int64_t reference, double offset) : reference_(reference), offset_(offset) {}
  static ZANNavigationStyleTabStop tabStopWithReference(std::int64_t reference, double offset) {
    return {reference, offset};
  }

  std::int64_t reference() const { return reference_; }
  double offset() const { return offset_; }

  bool isEqual(const ZANNavigationStyleTabStop& other) const {
    return reference_ == other.reference_ && offset_ == other.offset_;
  }
  bool operator==(const ZANNavigationStyleTabStop& other) const { return isEqual(other); }
  // The offset truncated to an unsigned integer, exclusive-or the reference.
  std::size_t hash() const;

 private:
  std::int64_t reference_;
  double offset_;
};

using ZANNavigationTabStops = std::map<std::int64_t, ZANNavigationStyleTabStop>;

class ZANNavigationStyle {
 public:
  using Color = platform::ui::Color;
  using Font = platform::ui::Font;

  // A style with the defaults below.
  static std::shared_ptr<ZANNavigationStyle> defaultStyle();
  ZANNavigationStyle();
  virtual ~ZANNavigationStyle() = default;

  // Equal when every property but headerTitleMinimumScaleFactor agrees (tints as their getters
  // answer them).
  bool isEqual(const ZANNavigationStyle& other) const;
  // Agrees with isEqual(): equal styles hash alike.
  std::size_t hash() const;
  // Always a plain ZANNavigationStyle, whatever the receiver's class, with every property set from
  // the receiver's getters: the copy holds explicit tints equal to what the source's getters
  // answered, so later changes of its background or content style leave its tints as they are.
  std::shared_ptr<ZANNavigationStyle> copy() const;

  // --- Colours (nil or clear hides the strip or the bevel) ---
  const std::optional<Color>& statusBarBackgroundColor() const { return statusBarBackgroundColor_; }
  void setStatusBarBackgroundColor(std::optional<Color> color) { statusBarBackgroundColor_ = color; }
  const std::optional<Color>& headerBackgroundColor() const { return headerBackgroundColor_; }
  void setHeaderBackgroundColor(std::optional<Color> color) { headerBackgroundColor_ = color; }
  const std::optional<Color>& headerBevelColor() const { return headerBevelColor_; }
  void setHeaderBevelColor(std::optional<Color> color) { headerBevelColor_ = color; }
  // The stored tint, else colorForHeaderContentStyle().
  Color headerTitleTintColor() const;
  void setHeaderTitleTintColor(std::optional<Color> color) { headerTitleTintColor_ = color; }
  Color headerIconTintColor() const;
  void setHeaderIconTintColor(std::optional<Color> color) { headerIconTintColor_ = color; }
  std::int64_t contentStyle() const { return contentStyle_; }
  void setContentStyle(std::int64_t style) { contentStyle_ = style; }

  // --- Heights (points, status-bar strip included) ---
  double headerMinimumHeight() const { return headerMinimumHeight_; }
  void setHeaderMinimumHeight(double height) { headerMinimumHeight_ = height; }
  double headerMaximumHeight() const { return headerMaximumHeight_; }
  void setHeaderMaximumHeight(double height) { headerMaximumHeight_ = height; }

  // --- Title ---
  double headerTitleMinimumScaleFactor() const { return headerTitleMinimumScaleFactor_; }
  void setHeaderTitleMinimumScaleFactor(double factor) { headerTitleMinimumScaleFactor_ = factor; }
  const Font& headerTitleMinimumFont() const { return headerTitleMinimumFont_; }
  void setHeaderTitleMinimumFont(Font font) { headerTitleMinimumFont_ = std::move(font); }
  const Font& headerTitleMaximumFont() const { return headerTitleMaximumFont_; }
  void setHeaderTitleMaximumFont(Font font) { headerTitleMaximumFont_ = std::move(font); }
  double headerTitleTopInsetRatio() const { return headerTitleTopInsetRatio_; }
  void setHeaderTitleTopInsetRatio(double ratio) { headerTitleTopInsetRatio_ = ratio; }
  const std::optional<ZANNavigationTabStops>& headerTitleTabStops() const { return headerTitleTabStops_; }
  void setHeaderTitleTabStops(std::optional<ZANNavigationTabStops> stops) { headerTitleTabStops_ = std::move(stops); }
  bool shouldEnableHeaderTitleGrowth() const { return shouldEnableHeaderTitleGrowth_; }
  void setShouldEnableHeaderTitleGrowth(bool enable) { shouldEnableHeaderTitleGrowth_ = enable; }

  // --- Behaviours ---
  // 0 fixed, 1 shrink, 2 shrink and hide, 3 shrink, hide and auto-hide.
  std::int64_t headerScrollBehavior() const { return headerScrollBehavior_; }
  void setHeaderScrollBehavior(std::int64_t behavior) { headerScrollBehavior_ = behavior; }
  // 0 bar buttons in the top row of the content, 1 in a row at the bottom of the header.
  std::int64_t headerBarButtonItemBehavior() const { return headerBarButtonItemBehavior_; }
  void setHeaderBarButtonItemBehavior(std::int64_t behavior) { headerBarButtonItemBehavior_ = behavior; }
  // 0 title in the top row (never grows), 1 in the bottom row, 2 at headerTitleTopInsetRatio.
  std::int64_t headerTitleBehavior() const { return headerTitleBehavior_; }
  void setHeaderTitleBehavior(std::int64_t behavior) { headerTitleBehavior_ = behavior; }
  // 0 the header view's state decides, 1 never a shadow, 2 always.
  std::int64_t headerShadowBehavior() const { return headerShadowBehavior_; }
  void setHeaderShadowBehavior(std::int64_t behavior) { headerShadowBehavior_ = behavior; }
  // 0 the header controller's animated transform, 1 one 0.3-second view animation.
  std::int64_t headerUpdateAnimationBehavior() const { return headerUpdateAnimationBehavior_; }
  void setHeaderUpdateAnimationBehavior(std::int64_t behavior) { headerUpdateAnimationBehavior_ = behavior; }
  std::uint64_t secondaryScrollViewsHeaderBehavior() const { return secondaryScrollViewsHeaderBehavior_; }
  void setSecondaryScrollViewsHeaderBehavior(std::uint64_t behavior) { secondaryScrollViewsHeaderBehavior_ = behavior; }
  // 0 the header takes every touch on it, 1 touches on its own surface fall through.
  std::int64_t headerInteractionBehavior() const { return headerInteractionBehavior_; }
  void setHeaderInteractionBehavior(std::int64_t behavior) { headerInteractionBehavior_ = behavior; }
  // Points per second.
  double headerScrollBehaviorShrinkAndHideVelocityThreshold() const { return velocityThreshold_; }
  void setHeaderScrollBehaviorShrinkAndHideVelocityThreshold(double threshold) { velocityThreshold_ = threshold; }
  // Shows the 24-point banner row under the status-bar strip.
  bool bannerVisibility() const { return bannerVisibility_; }
  void setBannerVisibility(bool visible) { bannerVisibility_ = visible; }
  // 0 the header reaches under the status bar, 1 no status-bar strip (heights 20 less), 2 the
  // screen governs the status bar (no strip, heights unchanged).
  std::int64_t statusBarBehavior() const { return statusBarBehavior_; }
  void setStatusBarBehavior(std::int64_t behavior) { statusBarBehavior_ = behavior; }

  // --- Derived values ---
  // Light content (the content style, or for 0 the background's luminance) gives the light content
  // colour, anything else the dark one.
  Color colorForHeaderContentStyle() const;
  bool hasLightContent() const;
  // The stored height + 24 with the banner on; else 20 less with status bar behaviour 1.
  double computedHeaderMinimumHeight() const { return computedHeight(headerMinimumHeight_); }
  double computedHeaderMaximumHeight() const { return computedHeight(headerMaximumHeight_); }

 private:
  double computedHeight(double stored) const;

  std::optional<Color> statusBarBackgroundColor_;
  std::optional<Color> headerBackgroundColor_;
  std::optional<Color> headerBevelColor_;
  std::optional<Color> headerTitleTintColor_;
  std::optional<Color> headerIconTintColor_;
  std::int64_t contentStyle_ = kZANNavigationContentStyleAutomatic;
  double headerMinimumHeight_;
  double headerMaximumHeight_;
  double headerTitleMinimumScaleFactor_ = 0;
  Font headerTitleMinimumFont_;
  Font headerTitleMaximumFont_;
  double headerTitleTopInsetRatio_ = 0;
  std::optional<ZANNavigationTabStops> headerTitleTabStops_;
  bool shouldEnableHeaderTitleGrowth_ = true;
  std::int64_t headerScrollBehavior_ = 1;
  std::int64_t headerBarButtonItemBehavior_ = 0;
  std::int64_t headerTitleBehavior_ = 0;
  std::int64_t headerShadowBehavior_ = 0;
  std::int64_t headerUpdateAnimationBehavior_ = 0;
  std::uint64_t secondaryScrollViewsHeaderBehavior_ = 0;
  std::int64_t headerInteractionBehavior_ = 0;
  double velocityThreshold_ = 200.0;
  bool bannerVisibility_ = false;
  std::int64_t statusBarBehavior_ = 0;
};
