// Grouped cell backgrounds: the card look of a grouped table's sections. Each cell gets an image
// of its part of the card (rounded at the top for a section's first row, at the bottom for its
// last), with a soft shadow, a border, a divider under rows that have one, and a highlighted
// variant filled with a gradient. Images are made once per place, state and size, and cached.
//
// Subclasses change the look through the properties and three hooks: the divider's path, the
// cache key and the tag that marks a cell's background view as made for a place.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/memory_cache.h"

namespace platform::ui {

class GroupedCellBackground {
 public:
  GroupedCellBackground();
  virtual ~GroupedCellBackground();

  double borderRadius() const { return borderRadius_; }
  void setBorderRadius(double radius);
  double shadowWidth() const { return shadowWidth_; }
  void setShadowWidth(double width);
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(Color color);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color);
  Color dividerColor() const { return dividerColor_; }
  void setDividerColor(Color color);
  Color innerBackgroundColor() const { return innerBackgroundColor_; }
  void setInnerBackgroundColor(Color color);
  // Top to bottom; fewer than two colours fill with the one (or the inner colour).
  const std::vector<Color>& highlightedInnerGradient() const { return highlightedInnerGradient_; }
  void setHighlightedInnerGradient(std::vector<Color> colors);

  // The image of a cell of `size` at that place of its section.
  std::optional<UiImage> imageFor(bool first, bool last, bool highlighted, bool drawDivider, Size size);

  // Gives the cell background views for its place (unless it already has them), as a table's
  // delegate does before a row shows. The divider is drawn unless the cell says otherwise
  // (GroupedCellAppearance).
  void tableViewWillDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath);

  // The hooks.
  // The divider along the bottom of `rect` (the card's rectangle in the image).
  virtual Path dividerPath(Rect rect) const;
  // A key that tells the images of two places apart (the image size is added to it).
  virtual std::int64_t cacheKeyFor(bool first, bool last, bool highlighted, bool drawDivider) const;
  // The tag of a background view made for the place.
  virtual std::int64_t backgroundTagFor(bool first, bool last, bool drawDivider) const;

 protected:
  // Forgets the images made so far (a property changed).
  void invalidateImages() { images_.removeAllObjects(); }

 private:
  std::optional<UiImage> draw(bool first, bool last, bool highlighted, bool drawDivider, Size size) const;

  double borderRadius_ = 4;
  double shadowWidth_ = 1;
  Color shadowColor_ = Color::black().withAlpha(0.1);
  Color borderColor_ = Color::black().withAlpha(0.05);
  Color dividerColor_ = Color::rgba(0.88, 0.88, 0.88);
  Color innerBackgroundColor_ = Color::white(1);
  std::vector<Color> highlightedInnerGradient_{Color::rgba(0.9, 0.9, 0.9), Color::rgba(0.84, 0.84, 0.84)};
  MemoryCache<std::string, UiImage> images_{64, 0};
};

}  // namespace platform::ui
