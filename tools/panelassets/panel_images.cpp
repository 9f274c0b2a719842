// The panel's images: simple glyphs of our own. The settings button's images are drawn in their
// final greys for the dark sidebar; the white glyphs are tinted by the panel where it needs
// another colour; the divider is a two-point strip that tiles sideways.
#include "panel_images.h"

#include <cmath>
#include <numbers>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"
#include "uikit/Panel/ZANPanelStrings.h"

namespace panelassets {

namespace {

using platform::ui::Color;
using platform::ui::FillRule;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Point;
using platform::ui::Rect;

// A gear of eight teeth around `center`, its hole cut out (even-odd fill).
Path gear(Point center, double outer, double inner, double hole) {
  constexpr int teeth = 8;
  constexpr double pi = std::numbers::pi;
  Path path;
  for (int i = 0; i < teeth * 4; ++i) {
    // Each tooth: two points on the outer circle, then two on the inner one.
    const double angle = (i / 4 + (i % 4) * 0.25 - 0.125) * 2 * pi / teeth;
    const double radius = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
    const Point p{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.close();
  path.addEllipse({center.x - hole, center.y - hole, 2 * hole, 2 * hole});
  return path;
}

vell_assets::Drawing gearIn(Color color, double side) {
  return [color, side](GraphicsContext& g) {
    const double unit = side / 24;
    g.setFillColor(color);
    g.fillPath(gear({side / 2, side / 2}, 9.5 * unit, 7 * unit, 3 * unit), FillRule::EvenOdd);
  };
}

void chevron(GraphicsContext& g) {
  Path path;
  path.moveTo({7, 10});
  path.lineTo({17, 10});
  path.lineTo({12, 15});
  path.close();
  g.setFillColor(Color::white(1));
  g.fillPath(path);
}

// A head and shoulders inside a filled circle.
void accountCircle(GraphicsContext& g) {
  g.setFillColor(Color::white(1));
  Path path = Path::ellipse({2, 2, 20, 20});
  path.addEllipse({8.5, 5.5, 7, 7});
  Path shoulders;
  shoulders.moveTo({5.5, 18});
  shoulders.curveTo({7, 14}, {17, 14}, {18.5, 18});
  shoulders.curveTo({16.5, 20.5}, {7.5, 20.5}, {5.5, 18});
  shoulders.close();
  path.addPath(shoulders);
  g.fillPath(path, FillRule::EvenOdd);
}

// A dark line over a lighter one: a groove on the sidebar's grey.
void divider(GraphicsContext& g) {
  g.setFillColor(Color::white(26.0 / 255));
  g.fillRect({0, 0, 1, 1});
  g.setFillColor(Color::white(58.0 / 255));
  g.fillRect({0, 1, 1, 1});
}

}  // namespace

std::vector<Asset> panelAssets() {
  return {
      {kZantorKitPanelSettingsImage, {24, 24}, gearIn(Color::white(0.6), 24)},
      {kZantorKitPanelSettingsHighlightedImage, {24, 24}, gearIn(Color::white(0.93), 24)},
      {kZantorKitPanelChevronImage, {24, 24}, chevron},
      {kZantorKitPanelGearImage, {24, 24}, gearIn(Color::white(1), 24)},
      {kZantorKitPanelAccountCircleImage, {24, 24}, accountCircle},
      {kZantorKitPanelDividerImage, {1, 2}, divider},
  };
}

}  // namespace panelassets
