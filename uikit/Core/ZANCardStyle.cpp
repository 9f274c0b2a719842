// Card style settings, the renderer's hooks and the stretchable card images.
#include "uikit/Core/ZANCardStyle.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/geometry/path.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/cell_objects.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::Rect;

namespace {

// The colour the divider image shows: its most opaque pixel (a hairline image has one colour).
std::optional<Color> colorOfImage(const std::optional<platform::ui::UiImage>& image) {
  // With no image or no bitmap there is no colour, and the constructor leaves the divider colour
  // as it was.
  if (!image || !image->bitmap()) return std::nullopt;
  const auto& bitmap = *image->bitmap();
  std::array<std::uint8_t, 4> best{};
  for (int y = 0; y < bitmap.pixelSize().height; ++y)
    for (int x = 0; x < bitmap.pixelSize().width; ++x) {
      auto pixel = bitmap.pixelAt(x, y);
      // Strictly greater keeps the first pixel with the highest alpha. Starting at zero means a
      // fully clear image ends with alpha 0.
      if (pixel[3] > best[3]) best = pixel;
    }
  if (best[3] == 0) return std::nullopt;
  const double alpha = best[3] / 255.0;  // pixels are premultiplied
  // Each channel is divided by alpha to undo premultiplication. Example: alpha 102 (0.4) and red
  // 51 (0.2) give red 0.5.
  return Color{best[0] / 255.0 / alpha, best[1] / 255.0 / alpha, best[2] / 255.0 / alpha, alpha};
}

// The line of a divider under `above`: half a point below its bottom edge, inset at the sides.
platform::ui::Path dividerLine(const Rect& above, const EdgeInsets& insets) {
  // Half a point below the bottom edge puts the line's centre in the point row just under `above`.
  // The ends are also half a point in at each side, plus the insets.
  const double y = above.maxY() + 0.5;
  platform::ui::Path path;
  path.moveTo({above.minX() + 0.5 + insets.left, y});
  path.lineTo({above.maxX() - 0.5 - insets.right, y});
  path.close();
  return path;
}

}  // namespace

// The divider colour is set only when the divider image yields one.
ZANCardStyle::ZANCardStyle() : dividerPatternImage_(ZANResources::sharedInstance()->cellDividerImage()) {
  setBorderRadius(1.5);
  setShadowWidth(1);
  setShadowColor({0, 0, 0, 0.1});
  setBorderColor({0, 0, 0, 0.05});
  setInnerBackgroundColor(Color::white(1));
  setHighlightedInnerGradient(ZANResources::sharedInstance()->gradientColorsForHighlight());
  if (auto divider = colorOfImage(dividerPatternImage_)) setDividerColor(*divider);
}

EdgeInsets ZANCardStyle::dividerInsets() { return ZANResources::sharedInstance()->cardContentPadding(); }

// The shadow's width plus one point of border.
double ZANCardStyle::shadowPlusBorderWidthForCardStyle(const ZANCardStyle& style) { return style.shadowWidth() + 1; }

void ZANCardStyle::setUsesDarkTheme(bool dark) {
  // Setting the same theme again keeps the current colours.
  if (dark == usesDarkTheme_) return;
  usesDarkTheme_ = dark;
  const auto& resources = *ZANResources::sharedInstance();
  setInnerBackgroundColor(dark ? Color::black() : Color::white(1));
  setHighlightedInnerGradient(dark ? resources.gradientColorsForDarkHighlight() : resources.gradientColorsForHighlight());
}

void ZANCardStyle::setShouldInsetCellDividers(bool inset) {
  if (inset == shouldInsetCellDividers_) return;
  shouldInsetCellDividers_ = inset;
  // The inset flag is part of the cache keys and background tags, so images drawn with the old
  // flag are dropped.
  invalidateImages();
}

void ZANCardStyle::applyDividerPathToContext(platform::ui::GraphicsContext& context, const Rect& rect) const {
  context.strokePath(dividerLine(rect, shouldInsetCellDividers_ ? dividerInsets() : EdgeInsets{}));
}

platform::ui::Path ZANCardStyle::dividerPath(Rect card) const {
  // The renderer hands the card's rectangle; the divider is its last point row.
  Rect above{card.minX(), card.minY(), card.width(), std::max(0.0, card.height() - 1)};
  return dividerLine(above, shouldInsetCellDividers_ ? dividerInsets() : EdgeInsets{});
}

std::int64_t ZANCardStyle::cacheKeyForFirst(bool first, bool last, bool highlighted, bool drawDivider) const {
  // Five separate bits are used: first 1, last 2, highlighted 4, divider 8 and inset 16. Each of
  // the 32 combinations therefore has its own key.
  return (first ? 1 : 0) | (last ? 2 : 0) | (highlighted ? 4 : 0) | (drawDivider ? 8 : 0) |
         (shouldInsetCellDividers_ ? 16 : 0);
}

std::int64_t ZANCardStyle::backgroundTagForFirst(bool first, bool last, bool drawDivider) const {
  // Bit 4 is always set, so a tag is never 0. Bit 8 is set when the divider is off, and bit 16
  // when dividers are not inset. Highlighting is not part of the tag.
  return 4 | (first ? 2 : 0) | (last ? 1 : 0) | (drawDivider ? 0 : 8) | (shouldInsetCellDividers_ ? 0 : 16);
}

std::int64_t ZANCardStyle::cacheKeyFor(bool first, bool last, bool highlighted, bool drawDivider) const {
  return cacheKeyForFirst(first, last, highlighted, drawDivider);
}

std::int64_t ZANCardStyle::backgroundTagFor(bool first, bool last, bool drawDivider) const {
  return backgroundTagForFirst(first, last, drawDivider);
}

std::optional<platform::ui::UiImage> ZANCardStyle::imageForFirst(bool first, bool last, bool highlighted,
                                                                 bool drawDivider) {
  // The corners, the shadow and the divider's insets sit in the caps; one point in the middle
  // stretches both ways.
  const EdgeInsets insets = dividerInsets();
  // Each cap is rounded up to whole points. Example: shadow 1 and radius 1.5 give an end cap of
  // ceil(2.5)+2 = 5 and an image 11 points tall, of which only the middle point stretches.
  const double side = std::ceil(shadowWidth() + std::max({borderRadius(), insets.left, insets.right})) + 1;
  const double end = std::ceil(shadowWidth() + borderRadius()) + 2;
  auto image = imageFor(first, last, highlighted, drawDivider, {2 * side + 1, 2 * end + 1});
  if (!image) return std::nullopt;
  // The caps are in top, left, bottom, right order, so the top and bottom take `end` and the sides
  // take `side`.
  return image->resizable({end, side, end, side}, platform::ui::ImageResizingMode::Stretch);
}

void ZANCardStyle::tableViewWillDisplayCell(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                            platform::ui::IndexPath indexPath) {
  const bool first = indexPath.row == 0;
  // First and last are counted within the row's section, so a section with a single row makes that
  // row both.
  const bool last = indexPath.row == tableView.numberOfRowsInSection(indexPath.section) - 1;
  auto* appearance = dynamic_cast<platform::ui::GroupedCellAppearance*>(&cell);
  // Cells without the grouped appearance draw a divider.
  const bool divider = appearance ? appearance->drawsCellDivider() : true;
  const std::int64_t tag = backgroundTagForFirst(first, last, divider);
  // A background already tagged for the same position, divider and inset setting is kept, so
  // reused cells are not rebuilt.
  if (cell.backgroundView() && cell.backgroundView()->tag() == tag) return;
  auto background = std::make_shared<platform::ui::ImageView>(imageForFirst(first, last, false, divider));
  background->setTag(static_cast<int>(tag));
  cell.setBackgroundView(background);
  // The selected background is the highlighted image for the same position and divider.
  cell.setSelectedBackgroundView(std::make_shared<platform::ui::ImageView>(imageForFirst(first, last, true, divider)));
  cell.setSeparatorHidden(true);  // the card draws its own dividers
}
