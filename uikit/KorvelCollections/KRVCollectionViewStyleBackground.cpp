// The card and grouped backgrounds of rows: 44-point pieces (top, middle, bottom or whole card) with
// border, rounded corners and a drop shadow, stretched from their centre over the row, drawn once
// per inner colour and shape and kept in a bounded cache; and the room left around a row for the
// shadow.
#include <cmath>

#include "platform/base/image.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/window/screen.h"
#include "uikit/KorvelCollections/KRVArcToPoint.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::IndexPath;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// Each background piece is drawn at 44 by 44 points and then stretched over the row through
// resizableImage.
constexpr double kPieceSize = 44;

struct Edges {
  // m is the pixel margin. x0, xm, x1 and y0, ym, y1 are the left, middle and right x and the top,
  // middle and bottom y that the paths pass through.
  double m, x0, xm, x1, y0, ym, y1;
};

Edges edgesOf(Rect rect, bool isCard) {
  // For cards the x edges move in by one device pixel and the y edges move out by one; otherwise m
  // is 0. Example: at scale 2 a card rect {0,0,44,44} gives x0 0.5, x1 43.5, y0 -0.5 and y1 44.5.
  const double m = isCard ? KRVCollectionViewStyleController::minPixelOffset() : 0;
  return {m, rect.minX() + m, rect.midX() + m, rect.maxX() - m, rect.minY() - m, rect.midY() - m, rect.maxY() + m};
}

}  // namespace

// One device pixel in points: 0.5 at scale 2 and 1/3 at scale 3.
double KRVCollectionViewStyleController::minPixelOffset() { return 1.0 / platform::ui::Screen::main().scale(); }

unsigned KRVCollectionViewStyleController::backgroundCacheKeyForCardStyle(bool isCard, bool isGrouped, bool isTop,
                                                                          bool isBottom, bool isHighlighted) {
  // Plain rows all share key 0. Otherwise the bits are top 1, bottom 2, card 4, grouped 8 and
  // highlighted 16. A card's unhighlighted top piece is 4|1 = 5, and a grouped bottom piece is 8|2
  // = 10.
  if (!isCard && !isGrouped) return 0;
  return (isGrouped ? 8u : 0u) | (isCard ? 4u : 0u) | (isTop ? 1u : 0u) | (isBottom ? 2u : 0u) |
         (isHighlighted ? 16u : 0u);
}

platform::ui::UiImage KRVCollectionViewStyleController::resizableImage(const Image& image) {
  // Caps of just under half the size leave a one-point strip to stretch: caps of exactly half
  // would leave none, and a stretched row would show nothing between its two ends.
  const auto size = image.size();
  // For the 44-point pieces, floor(43/2) gives 21-point caps on each side, which leaves the middle
  // 2 points to stretch.
  const double vertical = std::floor((size.height - 1) / 2), horizontal = std::floor((size.width - 1) / 2);
  return image.resizable({vertical, horizontal, vertical, horizontal}, platform::ui::ImageResizingMode::Stretch);
}

void KRVCollectionViewStyleController::applyBackgroundPathToContext(Path& path, Rect rect, bool isTop, bool isBottom,
                                                                    bool isCard, double borderRadius) {
  const auto e = edgesOf(rect, isCard);
  path.moveTo({e.x0, e.ym});
  // Only a card's top gets rounded corners, with its edge one point below y0. Any other top is a
  // square edge along y0.
  if (isTop && isCard) {
    const double y0 = e.y0 + 1;
    KRVAddArcToPoint(path, {e.x0, y0}, {e.xm, y0}, borderRadius);
    KRVAddArcToPoint(path, {e.x1, y0}, {e.x1, e.ym}, borderRadius);
  } else {
    path.lineTo({e.x0, e.y0});
    path.lineTo({e.x1, e.y0});
  }
  path.lineTo({e.x1, e.ym});
  // The bottom follows the same rule: rounded and one point above y1 only for a card's bottom,
  // square along y1 otherwise.
  if (isBottom && isCard) {
    const double y1 = e.y1 - 1;
    KRVAddArcToPoint(path, {e.x1, y1}, {e.xm, y1}, borderRadius);
    KRVAddArcToPoint(path, {e.x0, y1}, {e.x0, e.ym}, borderRadius);
  } else {
    path.lineTo({e.x1, e.y1});
    path.lineTo({e.x0, e.y1});
  }
  path.lineTo({e.x0, e.ym});
  path.close();
}

void KRVCollectionViewStyleController::applyBorderPathToContext(Path& path, Rect rect, bool isTop, bool isBottom,
                                                                bool isCard, double borderRadius) {
  const auto e = edgesOf(rect, isCard);
  const double y0 = e.y0 + 1, y1 = e.y1 - 1;
  if (isTop && isBottom) {
    // For a whole card, draws one rounded outline closed on itself.
    path.moveTo({e.x0, e.ym});
    KRVAddArcToPoint(path, {e.x0, y0}, {e.xm, y0}, borderRadius);
    KRVAddArcToPoint(path, {e.x1, y0}, {e.x1, e.ym}, borderRadius);
    path.lineTo({e.x1, e.ym});
    KRVAddArcToPoint(path, {e.x1, y1}, {e.xm, y1}, borderRadius);
    KRVAddArcToPoint(path, {e.x0, y1}, {e.x0, e.ym}, borderRadius);
    path.lineTo({e.x0, e.ym});
    path.close();
  } else if (isTop) {
    // For a top piece, runs up the left side, round the top corners and down the right side.
    // close() then joins back along y1.
    path.moveTo({e.x0, e.y1});
    path.lineTo({e.x0, e.ym});
    KRVAddArcToPoint(path, {e.x0, y0}, {e.xm, y0}, borderRadius);
    KRVAddArcToPoint(path, {e.x1, y0}, {e.x1, e.ym}, borderRadius);
    path.lineTo({e.x1, e.y1});
    path.close();
  } else if (isBottom) {
    path.moveTo({e.x1, e.y0});
    path.lineTo({e.x1, e.ym});
    KRVAddArcToPoint(path, {e.x1, y1}, {e.xm, y1}, borderRadius);
    KRVAddArcToPoint(path, {e.x0, y1}, {e.x0, e.ym}, borderRadius);
    path.lineTo({e.x0, e.y0});
    path.close();
  } else {
    // A middle piece gets only its two side lines, as separate subpaths.
    path.moveTo({e.x0, e.y0});
    path.lineTo({e.x0, e.y1});
    path.moveTo({e.x1, e.y0});
    path.lineTo({e.x1, e.y1});
    path.close();
  }
}

KRVCollectionViewStyleController::BackgroundSlots& KRVCollectionViewStyleController::slotsForColor(const Color& color) {
  // The cache is least-recently-used: a hit is spliced to the front so that it counts as most
  // recently used.
  for (auto entry = cellBackgroundCaches_.begin(); entry != cellBackgroundCaches_.end(); ++entry) {
    if (entry->color == color) {
      cellBackgroundCaches_.splice(cellBackgroundCaches_.begin(), cellBackgroundCaches_, entry);
      return cellBackgroundCaches_.front().slots;
    }
  }
  // On a miss with the cache full, the colour at the back and all its pieces are dropped before
  // the new empty slots go in front.
  if (cellBackgroundCaches_.size() >= kMaximumCachedColors) cellBackgroundCaches_.pop_back();
  cellBackgroundCaches_.push_front({color, {}});
  return cellBackgroundCaches_.front().slots;
}

// Lists the colours in order from most to least recently used.
std::vector<platform::ui::Color> KRVCollectionViewStyleController::cachedBackgroundColors() const {
  std::vector<Color> colors;
  for (const auto& entry : cellBackgroundCaches_) colors.push_back(entry.color);
  return colors;
}

std::optional<platform::ui::UiImage> KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
    KRVCollectionViewStyleController& controller, KRVCollectionViewOrdinalPosition position, IndexPath indexPath,
    KRVCollectionViewElementKind kind) {
  const int section = indexPath.section;
  const bool card = controller.isCardStyleAtSectionIndex(section);
  const bool grouped = controller.isGroupedStyleAtSectionIndex(section);
  const bool boxed = card || grouped;
  const bool grid = controller.cellLayoutType() == KRVCollectionViewCellLayoutTypeGrid;
  // Grid cells start as whole pieces. Otherwise `top` follows the position's top bit, and `bottom`
  // follows its bottom bit only in card or grouped sections.
  bool top = (position & KRVCollectionViewOrdinalPositionTop) || grid;
  bool bottom = (boxed && (position & KRVCollectionViewOrdinalPositionBottom)) || grid;
  const double radius = card ? controller.borderRadius() : 0;

  // Asking for an image in a boxed section also sets the collection view's background colour.
  if (boxed)
    if (auto view = controller.collectionView()) view->setBackgroundColor(controller.collectionViewBackgroundColor());
  // In a grid, any kind other than Other gets no piece when the section shows a grid background,
  // and a whole piece otherwise.
  if (grid && kind != KRVCollectionViewElementKindOther) {
    if (controller.shouldShowGridBackgroundAtSection(section)) return std::nullopt;
    top = bottom = true;
  }
  const auto detached = KRVCollectionViewSectionElementStyleDetached;
  // Detached headers, footers and items get no background image.
  if (kind == KRVCollectionViewElementKindHeader && controller.sectionHeaderStyleAtSection(section) == detached)
    return std::nullopt;
  if (kind == KRVCollectionViewElementKindFooter && controller.sectionFooterStyleAtSection(section) == detached)
    return std::nullopt;
  if (kind != KRVCollectionViewElementKindHeader && kind != KRVCollectionViewElementKindFooter &&
      kind != KRVCollectionViewElementKindOther && controller.sectionItemStyleAtIndexPath(indexPath) == detached)
    return std::nullopt;

  // Highlighting is passed as false, so this path never sets key bit 16.
  const unsigned key = backgroundCacheKeyForCardStyle(card, grouped, top, bottom, false);
  const auto color = controller.innerBackgroundColorAtIndexPath(indexPath, kind == KRVCollectionViewElementKindHeader,
                                                                kind == KRVCollectionViewElementKindFooter);
  // A row without an inner colour is drawn transparent inside its border and never cached.
  BackgroundSlots* slots = color ? &controller.slotsForColor(*color) : nullptr;
  // A piece already drawn for the same colour and key is reused. Without a colour the piece is
  // drawn afresh on every call.
  if (slots && (*slots)[key]) return (*slots)[key];

  const double scale = platform::ui::Screen::main().scale();
  auto made = platform::ui::GraphicsContext::makeBitmap({kPieceSize, kPieceSize}, scale, false);
  // If the bitmap cannot be made, the result is std::nullopt and nothing is cached.
  if (!made.ok()) return std::nullopt;
  auto& context = *made.value();
  context.clearRect({0, 0, kPieceSize, kPieceSize});
  context.setFillColor(color.value_or(Color::clear()));
  Rect r{0, 0, kPieceSize, kPieceSize};
  const double w = controller.shadowWidth();
  // Without a shadow the path fills the whole piece.
  if (!controller.drawShadowForCellWithIsCardStye(card, grouped, false)) {
    Path background;
    applyBackgroundPathToContext(background, r, top, bottom, boxed, radius);
    context.fillPath(background);
  } else {
    // Example with a shadow width w of 2, a card top piece: r becomes {2,0,40,44} and then
    // {2,2,40,42}. Its open bottom gives p = {2,2,40,44}, which reaches the piece's bottom edge.
    if (card) r = Rect{r.minX() + w, r.minY(), r.width() - 2 * w, r.height()};
    if (top) r = Rect{r.minX(), r.minY() + w, r.width(), r.height() - w};
    if (bottom) r = Rect{r.minX(), r.minY(), r.width(), r.height() - w};
    Rect p = r;
    // Open edges run past the piece so that neighbouring pieces join without a shadow seam.
    if (!top) p = Rect{p.minX(), p.minY() - w, p.width(), p.height() + w};
    if (!bottom) p = Rect{p.minX(), p.minY(), p.width(), p.height() + w};
    // save and restore limit the shadow to this fill, so the border stroked below has none.
    context.save();
    context.setShadow(controller.shadowOffset(), w, controller.shadowColor());
    Path background;
    applyBackgroundPathToContext(background, p, top, bottom, boxed, radius);
    context.fillPath(background);
    context.restore();
  }
  if (boxed) {
    // The border is stroked around r grown by one device pixel on every side.
    const double grow = minPixelOffset();
    const Rect b{r.minX() - grow, r.minY() - grow, r.width() + 2 * grow, r.height() + 2 * grow};
    Path border;
    applyBorderPathToContext(border, b, top, bottom, card, radius);
    context.setLineWidth(controller.borderWidth());
    context.setStrokeColor(controller.borderColor());
    context.strokePath(border);
  }
  auto bitmap = context.makeImage();
  if (!bitmap.ok()) return std::nullopt;
  auto image = resizableImage(Image(std::make_shared<const platform::Image>(std::move(bitmap).value())));
  // Only coloured pieces are stored, under their colour and key.
  if (slots) (*slots)[key] = image;
  return image;
}

platform::ui::EdgeInsets KRVCollectionViewStyleController::backgroundImageViewOutsetsForCellWithAttribute(
    const KRVCollectionViewLayoutAttributes& attributes) const {
  const int section = attributes.indexPath().section;
  const bool card = isCardStyleAtSectionIndex(section);
  const bool grouped = isGroupedStyleAtSectionIndex(section);
  // Rows drawn without a shadow get no outsets.
  if (!drawShadowForCellWithIsCardStye(card, grouped, false)) return {};
  const double k = platform::ui::Screen::main().scale();
  double v = 1.0, s = 2.0;
  // Scale above 2.1 (e.g. 3) gives 4/3 for both outsets, and above 1.1 (e.g. 2) gives 1.5.
  // Otherwise the vertical outset is 1 and the side outset 2.
  if (k > 2.1)
    v = s = static_cast<double>(4.0f / 3.0f);
  else if (k > 1.1)
    v = s = 1.5;
  const auto position = attributes.sectionOrdinalPosition();
  EdgeInsets outsets;
  outsets.left = outsets.right = card ? s : 0;
  // Positions 2 and 4 get no top outset, and positions 1 and 2 get no bottom one. Example at scale
  // 2: a card at position 3 gets 1.5 all round, and a grouped row at position 1 gets a 1.5 top and
  // nothing else.
  outsets.top = (position == 2 || position == 4) ? 0 : v;
  outsets.bottom = (position == 1 || position == 2) ? 0 : v;
  return outsets;
}
