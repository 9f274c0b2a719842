// The popover frame of the dialogs: a white bubble with a thin grey border and a soft shadow ring,
// cut into four corners, four stretchable edges and four arrows. Every piece is drawn once as the
// top (or top-left) piece and turned for the other sides, so opposite pieces have equal sizes.
//
// Sizes in points: edges and corners are 10 thick (3 showing outside the content, which covers
// the inner 7); arrows are 17 thick (7 more than their edge, the room an arrow takes) and 20
// along their edge, with the point at the outer side.
#include <cmath>
#include <functional>

#include "dialog_drawings.h"

namespace dialogassets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdge = 10;       // thickness of edges and corners
constexpr double kArrow = 17;      // thickness of arrows
constexpr double kArrowLength = 20;
constexpr double kEdgeLength = 4;  // along the edge; stretched when drawn

const Color kShadowOuter = Color::white(0, 0.05);
const Color kShadowInner = Color::white(0, 0.1);
const Color kBorder = Color::white(0, 0.25);

// The side a piece faces, as quarter turns clockwise from the top.
enum class Side { Top = 0, Right = 1, Bottom = 2, Left = 3 };

// Turns the context so that a piece drawn for the top side (length along x, thickness along y,
// outer side at y = 0) lands on `side` of a canvas `size` big.
void turnTo(GraphicsContext& g, Side side, Size size) {
  switch (side) {
    case Side::Top: break;
    case Side::Right: g.translate(size.width, 0); g.rotate(kPi / 2); break;
    case Side::Bottom: g.translate(size.width, size.height); g.rotate(kPi); break;
    case Side::Left: g.translate(0, size.height); g.rotate(-kPi / 2); break;
  }
}

// The canvas of a piece that is `length` along its side and `thickness` across.
Size canvas(Side side, double length, double thickness) {
  return side == Side::Top || side == Side::Bottom ? Size{length, thickness} : Size{thickness, length};
}

// The bands of an edge, `top` points in from the outer side: two shadow lines, the border, then
// the white body.
void edgeBands(GraphicsContext& g, double length, double top) {
  g.setFillColor(kShadowOuter);
  g.fillRect({0, top, length, 1});
  g.setFillColor(kShadowInner);
  g.fillRect({0, top + 1, length, 1});
  g.setFillColor(kBorder);
  g.fillRect({0, top + 2, length, 1});
  g.setFillColor(Color::white(1));
  g.fillRect({0, top + 3, length, kEdge - 3});
}

// The top-left corner: the same bands bent round a radius of 5 at the body.
void cornerBands(GraphicsContext& g) {
  const double big = 4 * kEdge;  // reaches past the canvas, so only the corner shows
  g.setLineWidth(1);
  g.setStrokeColor(kShadowOuter);
  g.strokePath(Path::roundedRect({0.5, 0.5, big, big}, 7.5));
  g.setStrokeColor(kShadowInner);
  g.strokePath(Path::roundedRect({1.5, 1.5, big, big}, 6.5));
  g.setStrokeColor(kBorder);
  g.strokePath(Path::roundedRect({2.5, 2.5, big, big}, 5.5));
  g.setFillColor(Color::white(1));
  g.fillPath(Path::roundedRect({3, 3, big, big}, 5));
}

// An arrow for the top side: the edge's bands pushed in by the arrow's room, and a triangle
// rising from them to a point at the outer side.
void arrowBands(GraphicsContext& g) {
  const double room = kArrow - kEdge;
  edgeBands(g, kArrowLength, room);
  const double middle = kArrowLength / 2, base = room + 2.5;
  Path sides;
  sides.moveTo({1, base});
  sides.lineTo({middle, 1.5});
  sides.lineTo({kArrowLength - 1, base});
  g.setLineJoin(platform::ui::LineJoin::Round);
  g.setLineWidth(3);
  g.setStrokeColor(kShadowOuter);
  g.strokePath(sides);
  Path body = sides;
  body.lineTo({kArrowLength - 1, base + 1});
  body.lineTo({1, base + 1});
  body.close();
  g.setFillColor(Color::white(1));
  g.fillPath(body);
  g.setLineWidth(1);
  g.setStrokeColor(kBorder);
  g.strokePath(sides);
}

Asset piece(std::string name, Side side, double length, double thickness,
            std::function<void(GraphicsContext&)> drawTop) {
  const Size size = canvas(side, length, thickness);
  return {std::move(name), size, [side, size, drawTop = std::move(drawTop)](GraphicsContext& g) {
            g.save();
            turnTo(g, side, size);
            drawTop(g);
            g.restore();
          }};
}

}  // namespace

std::vector<Asset> popoverFrameAssets() {
  auto edge = [](GraphicsContext& g) { edgeBands(g, kEdgeLength, 0); };
  std::vector<Asset> assets;
  // By edge index: 0 top-left corner, then clockwise.
  assets.push_back(piece("corner_top_left", Side::Top, kEdge, kEdge, cornerBands));
  assets.push_back(piece("top", Side::Top, kEdgeLength, kEdge, edge));
  assets.push_back(piece("corner_top_right", Side::Right, kEdge, kEdge, cornerBands));
  assets.push_back(piece("right", Side::Right, kEdgeLength, kEdge, edge));
  assets.push_back(piece("corner_bottom_right", Side::Bottom, kEdge, kEdge, cornerBands));
  assets.push_back(piece("bottom", Side::Bottom, kEdgeLength, kEdge, edge));
  assets.push_back(piece("corner_bottom_left", Side::Left, kEdge, kEdge, cornerBands));
  assets.push_back(piece("left", Side::Left, kEdgeLength, kEdge, edge));
  assets.push_back(piece("arrow_top", Side::Top, kArrowLength, kArrow, arrowBands));
  assets.push_back(piece("arrow_right", Side::Right, kArrowLength, kArrow, arrowBands));
  assets.push_back(piece("arrow_bottom", Side::Bottom, kArrowLength, kArrow, arrowBands));
  assets.push_back(piece("arrow_left", Side::Left, kArrowLength, kArrow, arrowBands));
  return assets;
}

}  // namespace dialogassets
