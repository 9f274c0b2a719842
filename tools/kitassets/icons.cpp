// The kit's 29 icons: simple glyphs on a 24-point square, drawn black.
#include <cmath>
#include <map>

#include "drawing.h"

namespace kitassets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Starts the path at the first point and joins each later point with a straight line, leaving the
// path open; an empty list gives an empty path.
Path polyline(std::initializer_list<Point> points) {
  Path path;
  bool first = true;
  for (Point p : points) {
    if (first) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
    first = false;
  }
  return path;
}

// Two diagonals of the 24-point square, each starting inset points in from a corner; cross(8), for
// instance, runs from (8, 8) to (16, 16) and from (16, 8) to (8, 16).
Path cross(double inset) {
  Path path = polyline({{inset, inset}, {24 - inset, 24 - inset}});
  path.addPath(polyline({{24 - inset, inset}, {inset, 24 - inset}}));
  return path;
}

// A speaker from x 3 to 12: a box from y 9 to 15 widening into a cone that spans y 4 to 20 at x
// 12.
void speaker(GraphicsContext& g) { fillGlyph(g, polyline({{3, 9}, {7, 9}, {12, 4}, {12, 20}, {7, 15}, {3, 15}})); }

// Runs from -45 to 45 degrees around (12, 12); at 0 degrees radius 4 reaches x 16 and radius 8
// reaches x 20, both clear of the speaker's cone at x 12.
void arc(GraphicsContext& g, double radius) {
  Path path;
  path.addArc({12, 12}, radius, -kPi / 4, kPi / 4, true);
  strokeGlyph(g, path);
}

// Fills the circle's bounding square of side 2 × radius; dot(g, {12, 17.5}, 1.3) fills the square
// (10.7, 16.2, 2.6, 2.6).
void dot(GraphicsContext& g, Point centre, double radius) {
  fillGlyph(g, Path::ellipse({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}));
}

void star(GraphicsContext& g) {
  Path path;
  for (int i = 0; i < 10; ++i) {
    // Even steps are the five outer points (radius 10) and odd steps the inner corners (radius
    // 4.2), 36 degrees apart, starting at -90 degrees.
    const double radius = i % 2 == 0 ? 10 : 4.2;
    const double angle = -kPi / 2 + i * kPi / 5;
    // With the centre at y 12.5, the first point lands at y 2.5 and the outer points at 54 and 126
    // degrees land near y 20.6.
    const Point p{12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle)};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.close();
  fillGlyph(g, path);
}

void gear(GraphicsContext& g) {
  // Eight teeth, one every 45 degrees, each a 3-point-wide stroke from radius 6, on the ring, out
  // to 9.5.
  for (int i = 0; i < 8; ++i) {
    const double angle = i * kPi / 4;
    strokeGlyph(g, polyline({{12 + 6 * std::cos(angle), 12 + 6 * std::sin(angle)},
                             {12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle)}}),
                3);
  }
  strokeGlyph(g, Path::ellipse({6, 6, 12, 12}), 2.5);
  dot(g, {12, 12}, 2);
}

// Built once, on the first call, as a function-local static, and shared by every later lookup.
const std::map<std::string, Drawing>& drawings() {
  static const std::map<std::string, Drawing> kDrawings = {
      {"ic_add", [](GraphicsContext& g) {
         Path path = polyline({{12, 5}, {12, 19}});
         path.addPath(polyline({{5, 12}, {19, 12}}));
         strokeGlyph(g, path);
       }},
      {"ic_arrow_back", [](GraphicsContext& g) {
         Path path = polyline({{20, 12}, {4, 12}});
         path.addPath(polyline({{11, 5}, {4, 12}, {11, 19}}));
         strokeGlyph(g, path);
       }},
      {"ic_arrow_forward", [](GraphicsContext& g) {
         Path path = polyline({{4, 12}, {20, 12}});
         path.addPath(polyline({{13, 5}, {20, 12}, {13, 19}}));
         strokeGlyph(g, path);
       }},
      {"ic_volume_down", [](GraphicsContext& g) { speaker(g); arc(g, 4); }},
      {"ic_volume_mute", [](GraphicsContext& g) { speaker(g); }},
      {"ic_volume_off", [](GraphicsContext& g) {
         speaker(g);
         strokeGlyph(g, polyline({{3, 3}, {21, 21}}));
       }},
      {"ic_volume_up", [](GraphicsContext& g) { speaker(g); arc(g, 4); arc(g, 8); }},
      {"ic_cancel", [](GraphicsContext& g) {
         fillGlyph(g, Path::ellipse({2, 2, 20, 20}));
         // With the Clear blend mode the cross erases the disc's pixels and shows as a cutout, so
         // the disc has to be filled first.
         g.setBlendMode(platform::ui::BlendMode::Clear);
         strokeGlyph(g, cross(8));
       }},
      {"ic_check", [](GraphicsContext& g) { strokeGlyph(g, polyline({{4, 12.5}, {9.5, 18}, {20, 6.5}})); }},
      {"ic_chevron_left", [](GraphicsContext& g) { strokeGlyph(g, polyline({{15, 5}, {8, 12}, {15, 19}})); }},
      {"ic_chevron_right", [](GraphicsContext& g) { strokeGlyph(g, polyline({{9, 5}, {16, 12}, {9, 19}})); }},
      {"ic_clear", [](GraphicsContext& g) { strokeGlyph(g, cross(6)); }},
      {"ic_close", [](GraphicsContext& g) { strokeGlyph(g, cross(5), 2.5); }},
      {"ic_create", [](GraphicsContext& g) {
         fillGlyph(g, polyline({{3, 21}, {4, 16}, {16, 4}, {20, 8}, {8, 20}}));
         strokeGlyph(g, polyline({{14, 6}, {18, 10}}), 1);
       }},
      {"ic_delete", [](GraphicsContext& g) {
         fillGlyph(g, polyline({{6, 8}, {18, 8}, {17, 21}, {7, 21}}));
         strokeGlyph(g, polyline({{4, 5}, {20, 5}}));
         strokeGlyph(g, polyline({{10, 3}, {14, 3}}));
       }},
      {"ic_email", [](GraphicsContext& g) {
         strokeGlyph(g, Path::roundedRect({3, 5, 18, 14}, 2));
         strokeGlyph(g, polyline({{3.5, 6}, {12, 13}, {20.5, 6}}));
       }},
      {"ic_help", [](GraphicsContext& g) {
         strokeGlyph(g, Path::ellipse({2, 2, 20, 20}));
         Path hook;
         // The question mark's hook: an arc of radius 3 around (12, 9.5) from angle π to 2.2π,
         // then a stem down to y 14, above the dot at 17.5.
         hook.addArc({12, 9.5}, 3, kPi, 2.2 * kPi, true);
         hook.lineTo({12, 14});
         strokeGlyph(g, hook);
         dot(g, {12, 17.5}, 1.3);
       }},
      {"ic_info", [](GraphicsContext& g) {
         strokeGlyph(g, Path::ellipse({2, 2, 20, 20}));
         strokeGlyph(g, polyline({{12, 11}, {12, 17}}));
         dot(g, {12, 7.5}, 1.3);
       }},
      {"ic_keyboard", [](GraphicsContext& g) {
         strokeGlyph(g, Path::roundedRect({2, 5, 20, 14}, 2));
         // Two rows of five dots, at x 5.5 to 18.5 in steps of 3.25 and at y 9 and 12, inside the
         // outline's x 2 to 22.
         for (int row = 0; row < 2; ++row)
           for (int column = 0; column < 5; ++column) dot(g, {5.5 + column * 3.25, 9.0 + row * 3}, 0.9);
         strokeGlyph(g, polyline({{8, 16}, {16, 16}}), 1.5);
       }},
      {"ic_menu", [](GraphicsContext& g) {
         Path path = polyline({{4, 7}, {20, 7}});
         path.addPath(polyline({{4, 12}, {20, 12}}));
         path.addPath(polyline({{4, 17}, {20, 17}}));
         strokeGlyph(g, path);
       }},
      {"ic_more_vert", [](GraphicsContext& g) {
         for (double y : {6.0, 12.0, 18.0}) dot(g, {12, y}, 2);
       }},
      {"ic_person", [](GraphicsContext& g) {
         fillGlyph(g, Path::ellipse({8, 3, 8, 8}));
         Path body;
         // A half disc: the arc of radius 8 around (12, 21) from π to 2π, closed by the chord
         // along y 21.
         body.addArc({12, 21}, 8, kPi, 2 * kPi, true);
         body.close();
         fillGlyph(g, body);
       }},
      {"ic_refresh", [](GraphicsContext& g) {
         Path loop;
         loop.addArc({12, 12}, 7.5, -kPi / 3, 1.6 * kPi, true);
         strokeGlyph(g, loop);
         fillGlyph(g, polyline({{21, 3}, {21, 10}, {14, 10}}));
       }},
      {"ic_reply", [](GraphicsContext& g) {
         Path path = polyline({{10, 6}, {4, 12}, {10, 18}});
         // A new subpath starts at the arrow's tip, so the curve to (20, 19) does not join the
         // head's lower stroke, which ends at (10, 18).
         path.moveTo({4, 12});
         path.quadCurveTo({17, 11}, {20, 19});
         strokeGlyph(g, path);
       }},
      {"ic_reply_all", [](GraphicsContext& g) {
         Path path = polyline({{8, 7}, {3, 12}, {8, 17}});
         path.addPath(polyline({{13, 7}, {8, 12}, {13, 17}}));
         path.moveTo({8, 12});
         path.quadCurveTo({18, 11}, {21, 19});
         strokeGlyph(g, path);
       }},
      {"ic_search", [](GraphicsContext& g) {
         strokeGlyph(g, Path::ellipse({3, 3, 12, 12}), 2.2);
         strokeGlyph(g, polyline({{13.5, 13.5}, {20.5, 20.5}}), 2.6);
       }},
      {"ic_settings", gear},
      {"ic_star", star},
      {"ic_textsms", [](GraphicsContext& g) {
         Path bubble = Path::roundedRect({2, 3, 20, 14}, 2);
         bubble.addPath(polyline({{6, 16}, {6, 21}, {11, 16}}));
         fillGlyph(g, bubble);
         // From here on, drawing erases, so the three dots at x 7, 12 and 17 are punched out of
         // the filled bubble.
         g.setBlendMode(platform::ui::BlendMode::Clear);
         for (double x : {7.0, 12.0, 17.0}) dot(g, {x, 10}, 1.3);
       }},
  };
  return kDrawings;
}

}  // namespace

Drawing iconDrawing(const std::string& identifier) {
  // Both calls to drawings() return the same static map, so the iterators can be compared.
  auto it = drawings().find(identifier);
  if (it != drawings().end()) return it->second;
  // Every icon has a drawing; an unknown one is a square outline, so a missing glyph shows.
  return [](GraphicsContext& g) { strokeGlyph(g, Path::rect({4, 4, 16, 16})); };
}

}  // namespace kitassets
