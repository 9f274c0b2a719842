// Drawing, caching and applying grouped cell backgrounds.
#include "platform/ui/tablekit/grouped_cell_background.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/tablekit/cell_objects.h"

namespace platform::ui {
namespace {

// A rectangle with the top corners rounded when `top`, the bottom ones when `bottom`.
Path cardPath(Rect r, double radius, bool top, bool bottom) {
  constexpr double pi = std::numbers::pi;
  Path path;
  // Corners are rounded only at the ends of a section: top ones on a first row, bottom ones on a
  // last row. A middle row is a plain rectangle.
  double tr = top ? radius : 0, br = bottom ? radius : 0;
  path.moveTo({r.minX() + tr, r.minY()});
  // The path runs around the edges in order, and each arc starts where the previous straight edge
  // ended.
  path.lineTo({r.maxX() - tr, r.minY()});
  if (tr > 0) path.addArc({r.maxX() - tr, r.minY() + tr}, tr, -pi / 2, 0, true);
  path.lineTo({r.maxX(), r.maxY() - br});
  if (br > 0) path.addArc({r.maxX() - br, r.maxY() - br}, br, 0, pi / 2, true);
  path.lineTo({r.minX() + br, r.maxY()});
  if (br > 0) path.addArc({r.minX() + br, r.maxY() - br}, br, pi / 2, pi, true);
  path.lineTo({r.minX(), r.minY() + tr});
  if (tr > 0) path.addArc({r.minX() + tr, r.minY() + tr}, tr, pi, 3 * pi / 2, true);
  path.close();
  return path;
}

}  // namespace

GroupedCellBackground::GroupedCellBackground() = default;
GroupedCellBackground::~GroupedCellBackground() = default;

void GroupedCellBackground::setBorderRadius(double v) {
  // Every setter drops the cached images, since each of these values changes what draw produces.
  borderRadius_ = v;
  invalidateImages();
}
void GroupedCellBackground::setShadowWidth(double v) {
  shadowWidth_ = v;
  invalidateImages();
}
void GroupedCellBackground::setShadowColor(Color v) {
  shadowColor_ = v;
  invalidateImages();
}
void GroupedCellBackground::setBorderColor(Color v) {
  borderColor_ = v;
  invalidateImages();
}
void GroupedCellBackground::setDividerColor(Color v) {
  dividerColor_ = v;
  invalidateImages();
}
void GroupedCellBackground::setInnerBackgroundColor(Color v) {
  innerBackgroundColor_ = v;
  invalidateImages();
}
void GroupedCellBackground::setHighlightedInnerGradient(std::vector<Color> v) {
  highlightedInnerGradient_ = std::move(v);
  invalidateImages();
}

Path GroupedCellBackground::dividerPath(Rect rect) const {
  Path path;
  // The half-point offsets put a 1-point line on pixel centres, along the bottom edge and inset
  // half a point from each side.
  path.moveTo({rect.minX() + 0.5, rect.maxY() - 0.5});
  path.lineTo({rect.maxX() - 0.5, rect.maxY() - 0.5});
  return path;
}

std::int64_t GroupedCellBackground::cacheKeyFor(bool first, bool last, bool highlighted, bool drawDivider) const {
  // The four flags sit in bits 1, 2, 4 and 8, giving 16 keys. E.g. a first, highlighted row with a
  // divider gives 1|4|8 = 13.
  return (first ? 1 : 0) | (last ? 2 : 0) | (highlighted ? 4 : 0) | (drawDivider ? 8 : 0);
}

std::int64_t GroupedCellBackground::backgroundTagFor(bool first, bool last, bool drawDivider) const {
  // Bit 4 is always set, and bit 8 marks the absence of a divider. A one-row section with a
  // divider gets 4|2|1 = 7; without one it gets 15. Highlighting is not part of the tag.
  return 4 | (first ? 2 : 0) | (last ? 1 : 0) | (drawDivider ? 0 : 8);
}

std::optional<UiImage> GroupedCellBackground::imageFor(bool first, bool last, bool highlighted, bool drawDivider,
                                                       Size size) {
  // An empty size gives no image, and nothing is cached for it.
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  // The key joins the flags with the size, and std::to_string prints doubles with six decimals. A
  // first row with a divider at 320x44 gives "9/320.000000x44.000000".
  std::string key = std::to_string(cacheKeyFor(first, last, highlighted, drawDivider)) + "/" +
                    std::to_string(size.width) + "x" + std::to_string(size.height);
  if (auto cached = images_.objectForKey(key)) return cached;
  auto image = draw(first, last, highlighted, drawDivider, size);
  // A failed draw is not cached, so the next call tries again.
  if (image) images_.setObject(key, *image);
  return image;
}

std::optional<UiImage> GroupedCellBackground::draw(bool first, bool last, bool highlighted, bool drawDivider,
                                                   Size size) const {
  auto made = GraphicsContext::makeBitmap(size, 2, false);
  if (!made) return std::nullopt;
  GraphicsContext& context = **made;
  // The card stands in from the sides by the shadow, and from the top and bottom at the ends of
  // its section, so the shadow shows around it.
  Rect card{shadowWidth_, first ? shadowWidth_ : 0, size.width - 2 * shadowWidth_,
            size.height - (first ? shadowWidth_ : 0) - (last ? shadowWidth_ : 0)};
  // E.g. at 320x44 with a shadow of 3, a one-row section gets the card {3,3,314,38}. A shadow
  // wider than half the width leaves no card, and so no image.
  if (card.width() <= 0 || card.height() <= 0) return std::nullopt;
  Path outline = cardPath(card, borderRadius_, first, last);
  context.save();
  // The shadow applies only to this fill, inside save and restore. The highlight, border and
  // divider drawn after it cast none. Its blur is twice the shadow width, with no offset.
  context.setShadow({0, 0}, shadowWidth_ * 2, shadowColor_);
  context.setFillColor(innerBackgroundColor_);
  context.fillPath(outline);
  context.restore();
  if (highlighted) {
    context.save();
    context.clipToPath(outline);
    // The stops are spread evenly from 0 to 1; three colours sit at 0, 0.5 and 1. The gradient
    // runs top to bottom over the card and is clipped to its rounded outline.
    if (highlightedInnerGradient_.size() >= 2) {
      std::vector<GradientStop> stops;
      for (std::size_t i = 0; i < highlightedInnerGradient_.size(); ++i)
        stops.push_back({double(i) / double(highlightedInnerGradient_.size() - 1), highlightedInnerGradient_[i]});
      context.drawLinearGradient(stops, {0, card.minY()}, {0, card.maxY()});
    } else {
      // A single colour fills flat; an empty list falls back to the inner background.
      context.setFillColor(highlightedInnerGradient_.empty() ? innerBackgroundColor_ : highlightedInnerGradient_[0]);
      context.fillRect(card);
    }
    context.restore();
  }
  context.setStrokeColor(borderColor_);
  context.setLineWidth(1);
  // The outline is inset half a point and its radius cut by 0.5, so the 1-point border lies on
  // pixel centres just inside the card.
  context.strokePath(cardPath(card.insetBy(0.5, 0.5), std::max(0.0, borderRadius_ - 0.5), first, last));
  // A section's last row draws no divider, because its bottom border closes the card.
  if (drawDivider && !last) {
    context.setStrokeColor(dividerColor_);
    context.strokePath(dividerPath(card));
  }
  auto bitmap = context.makeImage();
  if (!bitmap) return std::nullopt;
  return UiImage(std::make_shared<const platform::Image>(std::move(*bitmap)));
}

void GroupedCellBackground::tableViewWillDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) {
  // First and last are judged against the section's current row count; a section's only row is
  // both.
  bool first = indexPath.row == 0;
  bool last = indexPath.row == tableView.numberOfRowsInSection(indexPath.section) - 1;
  auto* appearance = dynamic_cast<GroupedCellAppearance*>(&cell);
  bool divider = appearance ? appearance->drawsCellDivider() : true;
  std::int64_t tag = backgroundTagFor(first, last, divider);
  Size size = tableView.rectForRowAtIndexPath(indexPath).size;
  auto current = cell.backgroundView();
  // A background whose tag and size already match is kept, so redisplay does not rebuild it. A
  // change of position, divider or size replaces both backgrounds together.
  if (current && current->tag() == tag && current->frame().size == size) return;
  auto background = std::make_shared<ImageView>();
  // The tag is at most 15, so the cast to int loses nothing.
  background->setTag(static_cast<int>(tag));
  // Both images come through the cache, which every cell of the same position, divider and size
  // shares.
  background->setImage(imageFor(first, last, false, divider, size));
  background->setFrame({{0, 0}, size});
  cell.setBackgroundView(background);
  auto selected = std::make_shared<ImageView>();
  selected->setImage(imageFor(first, last, true, divider, size));
  cell.setSelectedBackgroundView(selected);
  // The cell's own colour is cleared, and its separator hidden, so that only the images draw its
  // background.
  cell.setBackgroundColor(Color::clear());
  cell.setSeparatorHidden(true);  // the card draws its own dividers
}

}  // namespace platform::ui
