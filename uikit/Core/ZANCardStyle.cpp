// Card style settings and the renderer's hooks.
#include "uikit/Core/ZANCardStyle.h"

#include "platform/ui/geometry/path.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Color;

ZANCardStyle::ZANCardStyle()
    : shadowColor_{0, 0, 0, 0.1},
      borderColor_{0, 0, 0, 0.05},
      innerBackgroundColor_(Color::white(1)),
      highlightedInnerGradient_(ZANResources::sharedInstance()->gradientColorsForHighlight()),
      dividerPatternImage_(ZANResources::sharedInstance()->cellDividerImage()) {}

platform::ui::EdgeInsets ZANCardStyle::dividerInsets() { return ZANResources::sharedInstance()->cardContentPadding(); }

double ZANCardStyle::shadowPlusBorderWidthForCardStyle(const ZANCardStyle& style) { return style.shadowWidth() + 1; }

void ZANCardStyle::setUsesDarkTheme(bool dark) {
  if (dark == usesDarkTheme_) return;
  usesDarkTheme_ = dark;
  const auto& resources = *ZANResources::sharedInstance();
  innerBackgroundColor_ = dark ? Color::black() : Color::white(1);
  highlightedInnerGradient_ = dark ? resources.gradientColorsForDarkHighlight() : resources.gradientColorsForHighlight();
}

void ZANCardStyle::applyDividerPathToContext(platform::ui::GraphicsContext& context,
                                             const platform::ui::Rect& rect) const {
  const auto insets = shouldInsetCellDividers_ ? dividerInsets() : platform::ui::EdgeInsets{};
  const double y = rect.maxY() + 0.5;
  platform::ui::Path path;
  path.moveTo({rect.minX() + 0.5 + insets.left, y});
  path.lineTo({rect.maxX() - 0.5 - insets.right, y});
  path.close();
  context.strokePath(path);
}

std::int64_t ZANCardStyle::cacheKeyForFirst(bool first, bool last, bool highlighted, bool drawDivider) const {
  return (first ? 1 : 0) | (last ? 2 : 0) | (highlighted ? 4 : 0) | (drawDivider ? 8 : 0) |
         (shouldInsetCellDividers_ ? 16 : 0);
}

std::int64_t ZANCardStyle::backgroundTagForFirst(bool first, bool last, bool drawDivider) const {
  return 4 | (first ? 2 : 0) | (last ? 1 : 0) | (drawDivider ? 0 : 8) | (shouldInsetCellDividers_ ? 0 : 16);
}
