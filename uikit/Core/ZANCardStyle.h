// The card style of grouped table cells: the settings of a card-like cell background (border
// radius, shadow, border, divider and highlight colours, light or dark theme) and the hooks a
// grouped-cell background renderer calls to draw dividers and to key the images it caches.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"

class ZANCardStyle {
 public:
  ZANCardStyle();

  // The divider's insets: the kit's card content padding.
  static platform::ui::EdgeInsets dividerInsets();
  // The style's shadow width plus 1.
  static double shadowPlusBorderWidthForCardStyle(const ZANCardStyle& style);

  double borderRadius() const { return borderRadius_; }
  double shadowWidth() const { return shadowWidth_; }
  const platform::ui::Color& shadowColor() const { return shadowColor_; }
  const platform::ui::Color& borderColor() const { return borderColor_; }
  const platform::ui::Color& innerBackgroundColor() const { return innerBackgroundColor_; }
  const std::vector<platform::ui::Color>& highlightedInnerGradient() const { return highlightedInnerGradient_; }
  // The divider image's colour (the image's pixels stand for the colour where it is drawn).
  const std::optional<platform::ui::UiImage>& dividerPatternImage() const { return dividerPatternImage_; }

  bool usesDarkTheme() const { return usesDarkTheme_; }
  // Dark: black inside, the dark highlight gradient; light: white inside, the light gradient.
  void setUsesDarkTheme(bool dark);
  bool shouldInsetCellDividers() const { return shouldInsetCellDividers_; }
  void setShouldInsetCellDividers(bool inset) { shouldInsetCellDividers_ = inset; }

  // One line along the bottom edge of the cell, half a point below it, inset by dividerInsets()
  // when dividers are inset.
  void applyDividerPathToContext(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) const;
  // first 1, last 2, highlighted 4, drawDivider 8, inset dividers 16.
  std::int64_t cacheKeyForFirst(bool first, bool last, bool highlighted, bool drawDivider) const;
  // 4 always, 2 first, 1 last, 8 without divider, 16 without inset dividers.
  std::int64_t backgroundTagForFirst(bool first, bool last, bool drawDivider) const;

 private:
  bool usesDarkTheme_ = false;
  bool shouldInsetCellDividers_ = true;
  double borderRadius_ = 1.5;
  double shadowWidth_ = 1;
  platform::ui::Color shadowColor_;
  platform::ui::Color borderColor_;
  platform::ui::Color innerBackgroundColor_;
  std::vector<platform::ui::Color> highlightedInnerGradient_;
  std::optional<platform::ui::UiImage> dividerPatternImage_;
};
