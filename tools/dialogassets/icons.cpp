// The dialogs' icons: simple glyphs of our own on a 24-point square, drawn black for the kit to
// tint; the problem icon also in red, and the plain white card background.
#include <initializer_list>

#include "dialog_drawings.h"

namespace dialogassets {

namespace {

using vell_assets::fillGlyph;
using vell_assets::strokeGlyph;

Path polyline(std::initializer_list<Point> points) {
  Path path;
  bool first = true;
  for (Point p : points) {
    if (first) path.moveTo(p);
    else path.lineTo(p);
    first = false;
  }
  return path;
}

Path closedPolygon(std::initializer_list<Point> points) {
  Path path = polyline(points);
  path.close();
  return path;
}

void camera(GraphicsContext& g) {
  fillGlyph(g, closedPolygon({{8, 5}, {16, 5}, {17.5, 7}, {21, 7}, {21, 19}, {3, 19}, {3, 7}, {6.5, 7}}));
  g.setFillColor(Color::white(1));
  g.fillPath(Path::ellipse({7.5, 8.5, 9, 9}));
  fillGlyph(g, Path::ellipse({9.5, 10.5, 5, 5}));
}

void library(GraphicsContext& g) {
  strokeGlyph(g, polyline({{3, 7}, {3, 21}, {17, 21}}), 2);
  strokeGlyph(g, Path::roundedRect({7, 3, 14, 14}, 1), 2);
  fillGlyph(g, closedPolygon({{9, 15}, {12, 11}, {14, 13.5}, {16, 11}, {19, 15}}));
}

void link(GraphicsContext& g) {
  strokeGlyph(g, Path::roundedRect({2, 8, 11, 8}, 4), 2);
  strokeGlyph(g, Path::roundedRect({11, 8, 11, 8}, 4), 2);
  strokeGlyph(g, polyline({{8, 12}, {16, 12}}), 2);
}

void download(GraphicsContext& g) {
  strokeGlyph(g, polyline({{12, 3}, {12, 15}}), 2);
  strokeGlyph(g, polyline({{7, 10}, {12, 15}, {17, 10}}), 2);
  strokeGlyph(g, polyline({{5, 20}, {19, 20}}), 2);
}

// A speech bubble with its tail at the bottom left (mirrored for right-to-left by the kit).
Path bubble() { return closedPolygon({{3, 3}, {21, 3}, {21, 16}, {8, 16}, {3, 21}}); }

void message(GraphicsContext& g) {
  fillGlyph(g, bubble());
  g.setFillColor(Color::white(1));
  for (double y : {7.0, 10.0, 13.0}) g.fillRect({6, y - 0.75, 12, 1.5});
}

void comment(GraphicsContext& g) {
  strokeGlyph(g, bubble(), 2);
  strokeGlyph(g, polyline({{7, 8}, {17, 8}}), 1.5);
  strokeGlyph(g, polyline({{7, 11.5}, {14, 11.5}}), 1.5);
}

void openInBrowser(GraphicsContext& g) {
  strokeGlyph(g, polyline({{10, 4}, {4, 4}, {4, 20}, {20, 20}, {20, 14}}), 2);
  strokeGlyph(g, polyline({{11, 13}, {20, 4}}), 2);
  strokeGlyph(g, polyline({{14, 4}, {20, 4}, {20, 10}}), 2);
}

void print(GraphicsContext& g) {
  fillGlyph(g, Path::roundedRect({2, 8, 20, 9}, 2));
  strokeGlyph(g, Path::rect({7, 3, 10, 5}), 1.5);
  g.setFillColor(Color::white(1));
  g.fillRect({6.5, 13, 11, 8});
  strokeGlyph(g, Path::rect({6.5, 13, 11, 8}), 1.5);
}

// A warning triangle in `color` with a white mark.
void problem(GraphicsContext& g, const Color& color) {
  g.setFillColor(color);
  g.fillPath(closedPolygon({{12, 2}, {23, 21}, {1, 21}}));
  g.setFillColor(Color::white(1));
  g.fillRect({11, 8, 2, 7});
  g.fillRect({11, 17, 2, 2});
}

// Sharing into the notes app: a note with a folded corner and an arrow coming into it.
void shareToVell(GraphicsContext& g) {
  strokeGlyph(g, polyline({{9, 3}, {20, 3}, {20, 21}, {4, 21}, {4, 8}, {9, 3}}), 2);
  strokeGlyph(g, polyline({{9, 3}, {9, 8}, {4, 8}}), 1.5);
  strokeGlyph(g, polyline({{8, 14}, {16, 14}}), 2);
  strokeGlyph(g, polyline({{13, 11}, {16, 14}, {13, 17}}), 2);
}

}  // namespace

std::vector<Asset> iconAssets() {
  const Size icon{24, 24};
  const Color red = Color::rgba(219.0 / 255, 68.0 / 255, 55.0 / 255);
  return {
      {"ic_photo_camera", icon, camera},
      {"ic_photo_library", icon, library},
      {"ic_link", icon, link},
      {"ic_file_download", icon, download},
      {"ic_message", icon, message},
      {"ic_open_in_browser", icon, openInBrowser},
      {"ic_print", icon, print},
      {"ic_report_problem", icon, [](GraphicsContext& g) { problem(g, Color::black()); }},
      {"ic_comment", icon, comment},
      {"ic_report_problem_red", icon, [red](GraphicsContext& g) { problem(g, red); }},
      {"ic_share_vell", icon, shareToVell},
      {"background", {8, 8}, [](GraphicsContext& g) {
         g.setFillColor(Color::white(1));
         g.fillRect({0, 0, 8, 8});
       }},
  };
}

}  // namespace dialogassets
