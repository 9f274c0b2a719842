// The card style of grouped table cells: the settings of a card-like cell background (border
// radius, shadow, border, divider and highlight colours, light or dark theme) on the table-model
// kit's grouped-cell background renderer, the hooks that renderer calls to draw dividers and to key
// the images it caches, and the card images of a row's place in its section.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/tablekit/grouped_cell_background.h"

// The card border's width, in points.
inline constexpr double kZANCardStyleBorderWidth = 1.0;

class ZANCardStyle : public platform::ui::GroupedCellBackground {
 public:
  ZANCardStyle();

  // The divider's insets: the kit's card content padding.
  static platform::ui::EdgeInsets dividerInsets();
  // The style's shadow width plus 1.
  static double shadowPlusBorderWidthForCardStyle(const ZANCardStyle& style);

  // The divider image's colour (the image's pixels stand for the colour where it is drawn).
  const std::optional<platform::ui::UiImage>& dividerPatternImage() const { return dividerPatternImage_; }

  bool usesDarkTheme() const { return usesDarkTheme_; }
  // Dark: black inside, the dark highlight gradient; light: white inside, the light gradient.
  void setUsesDarkTheme(bool dark);
  bool shouldInsetCellDividers() const { return shouldInsetCellDividers_; }
  void setShouldInsetCellDividers(bool inset);

  // One line along the bottom edge of the cell, half a point below it, inset by dividerInsets()
  // when dividers are inset.
  void applyDividerPathToContext(platform::ui::GraphicsContext& context, const platform::ui::Rect& rect) const;
  // first 1, last 2, highlighted 4, drawDivider 8, inset dividers 16.
  std::int64_t cacheKeyForFirst(bool first, bool last, bool highlighted, bool drawDivider) const;
  // 4 always, 2 first, 1 last, 8 without divider, 16 without inset dividers; never 0.
  std::int64_t backgroundTagForFirst(bool first, bool last, bool drawDivider) const;

  // The card background of a row at that place, highlighted or not, with or without a divider at
  // its bottom: a small image that stretches to any row size keeping its corners, shadow and
  // divider insets. Made once per place and state and cached; nothing when drawing fails.
  std::optional<platform::ui::UiImage> imageForFirst(bool first, bool last, bool highlighted, bool drawDivider);

  // Before a row shows: first = row 0, last = the section's last row, the divider as the cell's
  // grouped-cell appearance says (yes without one). When the cell's background view does not carry
  // the tag of that place, the cell gets new background and selected-background image views of
  // the plain and highlighted images, and the background view takes the tag.
  virtual void tableViewWillDisplayCell(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                        platform::ui::IndexPath indexPath);

  // The renderer's hooks.
  platform::ui::Path dividerPath(platform::ui::Rect rect) const override;
  std::int64_t cacheKeyFor(bool first, bool last, bool highlighted, bool drawDivider) const override;
  std::int64_t backgroundTagFor(bool first, bool last, bool drawDivider) const override;

 private:
  bool usesDarkTheme_ = false;
  bool shouldInsetCellDividers_ = true;
  std::optional<platform::ui::UiImage> dividerPatternImage_;
};
