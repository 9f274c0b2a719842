// Draws the widget's four create-button glyphs into its bundle folder at build time, as
// "ic_note.png", "ic_list.png", "ic_camera.png" and "ic_mic.png" (with @2x and @3x): black shapes on
// a 24-point square that the widget tints. Run as: peekletassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "platform/ui/geometry/path.h"
#include "tools/assetpng/scaled_png.h"

namespace {

using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Rect;

constexpr double kGlyph = 24;

Path line(double x1, double y1, double x2, double y2) {
  Path path;
  path.moveTo({x1, y1});
  path.lineTo({x2, y2});
  return path;
}

// A page with a folded corner and three lines of text.
void note(GraphicsContext& g) {
  Path page;
  page.moveTo({5, 3});
  page.lineTo({15, 3});
  page.lineTo({19, 7});
  page.lineTo({19, 21});
  page.lineTo({5, 21});
  page.close();
  vell_assets::strokeGlyph(g, page, 2);
  for (double y : {10.0, 14.0, 18.0}) vell_assets::strokeGlyph(g, line(8, y, 16, y), 1.5);
}

// Three ticked boxes with lines beside them.
void list(GraphicsContext& g) {
  for (double y : {5.0, 12.0, 19.0}) {
    vell_assets::strokeGlyph(g, Path::rect({3, y - 2, 4, 4}), 1.5);
    vell_assets::strokeGlyph(g, line(10, y, 21, y), 2);
  }
}

// A camera body with its lens.
void camera(GraphicsContext& g) {
  vell_assets::strokeGlyph(g, Path::roundedRect({2, 7, 20, 13}, 2), 2);
  vell_assets::strokeGlyph(g, line(8, 7, 10, 4), 2);
  vell_assets::strokeGlyph(g, line(10, 4, 14, 4), 2);
  vell_assets::strokeGlyph(g, line(14, 4, 16, 7), 2);
  vell_assets::strokeGlyph(g, Path::ellipse({8, 9.5, 8, 8}), 2);
}

// A microphone on its stand.
void mic(GraphicsContext& g) {
  vell_assets::fillGlyph(g, Path::roundedRect({9, 2, 6, 12}, 3));
  Path cup;
  cup.addArc({12, 11}, 6, 0, std::numbers::pi, true);
  vell_assets::strokeGlyph(g, cup, 2);
  vell_assets::strokeGlyph(g, line(12, 17, 12, 21), 2);
  vell_assets::strokeGlyph(g, line(8, 21, 16, 21), 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peekletassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "peekletassets: cannot make %s\n", folder.c_str());
    return 1;
  }
  const struct {
    const char* name;
    void (*draw)(GraphicsContext&);
  } glyphs[] = {{"ic_note", note}, {"ic_list", list}, {"ic_camera", camera}, {"ic_mic", mic}};
  for (const auto& glyph : glyphs)
    if (!vell_assets::writeScaledPng("peekletassets", folder, glyph.name, {kGlyph, kGlyph}, glyph.draw)) return 1;
  return 0;
}
