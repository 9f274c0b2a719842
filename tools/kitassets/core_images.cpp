// The core bundle's images: checkboxes, cell backgrounds and dividers, the disclosure accessory,
// the check mark and the button backgrounds (each with room for its cap insets: 5 points above
// and below, 4 to the sides, and at least one point between them).
#include "drawing.h"

namespace kitassets {

namespace {

// With a 12 by 14 canvas, the caps fit with room to spare: 5 + 1 + 5 = 11 ≤ 14 in height and 4 + 1
// + 4 = 9 ≤ 12 in width.
Asset buttonBackground(std::string name, Color fill, Color border) {
  return {std::move(name), {12, 14}, [fill, border](GraphicsContext& g) {
            // The half-point inset centres the 1-point border on the canvas edge pixels: it covers
            // 0 to 1 and 11 to 12 across, and 0 to 1 and 13 to 14 down.
            const Rect box{0.5, 0.5, 11, 13};
            g.setFillColor(fill);
            g.fillPath(Path::roundedRect(box, 2.5));
            g.setStrokeColor(border);
            g.setLineWidth(1);
            g.strokePath(Path::roundedRect(box, 2.5));
          }};
}

// The level runs from 0 for black to 1 for white.
Color grey(double level, double alpha = 1) { return Color::white(level, alpha); }

}  // namespace

std::vector<Asset> coreImages() {
  // Each channel is written as a 0 to 255 value divided by 255.
  const Color blue = Color::rgba(76.0 / 255, 144.0 / 255, 249.0 / 255);
  const Color blueDark = Color::rgba(51.0 / 255, 103.0 / 255, 214.0 / 255);
  const Color red = Color::rgba(225.0 / 255, 76.0 / 255, 65.0 / 255);
  const Color redDark = Color::rgba(185.0 / 255, 50.0 / 255, 33.0 / 255);
  return {
      {"checkbox", {18, 18}, [](GraphicsContext& g) {
         g.setStrokeColor(grey(0.45));
         g.setLineWidth(2);
         // A 2-point stroke centred on the edge at 2 covers 1 to 3, so the outer edge runs from 1
         // to 17, the same bounds as the filled box of the checked state.
         g.strokePath(Path::roundedRect({2, 2, 14, 14}, 2));
       }},
      {"checkbox_checked", {18, 18}, [blue](GraphicsContext& g) {
         g.setFillColor(blue);
         g.fillPath(Path::roundedRect({1, 1, 16, 16}, 2));
         Path tick;
         tick.moveTo({4.5, 9});
         tick.lineTo({7.5, 12});
         tick.lineTo({13.5, 5.5});
         g.setStrokeColor(Color::white(1));
         g.setLineWidth(2);
         g.setLineCap(platform::ui::LineCap::Round);
         // The tick is drawn white over the blue fill.
         g.strokePath(tick);
       }},
      {"cell_background_selected_dark", {8, 8}, [](GraphicsContext& g) {
         g.setFillColor(grey(85.0 / 255));
         g.fillRect({0, 0, 8, 8});
       }},
      {"cell_divider", {2, 1}, [](GraphicsContext& g) {
         g.setFillColor(grey(0, 0.12));
         // A 2 by 1 strip of black at 12 percent alpha.
         g.fillRect({0, 0, 2, 1});
       }},
      {"cell_disclosure_accessory", {8, 13}, [](GraphicsContext& g) {
         Path chevron;
         chevron.moveTo({1.5, 1.5});
         chevron.lineTo({6.5, 6.5});
         chevron.lineTo({1.5, 11.5});
         g.setStrokeColor(grey(0.6));
         g.setLineWidth(2);
         g.setLineCap(platform::ui::LineCap::Round);
         g.setLineJoin(platform::ui::LineJoin::Round);
         // Round caps and joins, with the path inset by 1.5, keep the 2-point stroke inside the 8
         // by 13 canvas.
         g.strokePath(chevron);
       }},
      {"checkmark", {14, 11}, [blue](GraphicsContext& g) {
         Path tick;
         tick.moveTo({1.5, 5.5});
         tick.lineTo({5, 9});
         tick.lineTo({12.5, 1.5});
         g.setStrokeColor(blue);
         g.setLineWidth(2);
         g.setLineCap(platform::ui::LineCap::Round);
         g.setLineJoin(platform::ui::LineJoin::Round);
         g.strokePath(tick);
       }},
      {"vertical_divider", {1, 24}, [](GraphicsContext& g) {
         // The line is clear at both ends and reaches 15 percent black halfway down.
         g.drawLinearGradient({{0, grey(0, 0)}, {0.5, grey(0, 0.15)}, {1, grey(0, 0)}}, {0, 0}, {0, 24});
       }},
      buttonBackground("button_blue", blue, blueDark),
      buttonBackground("button_blue_highlighted", blueDark, blueDark),
      buttonBackground("button_red", red, redDark),
      buttonBackground("button_red_highlighted", redDark, redDark),
      buttonBackground("button_light", grey(0.98), grey(0.8)),
      buttonBackground("button_light_highlighted", grey(0.88), grey(0.75)),
      buttonBackground("button_dark", grey(0.26), grey(0.16)),
      buttonBackground("button_dark_highlighted", grey(0.16), grey(0.1)),
  };
}

Asset contentViewsErrorImage() {
  return {"ic_report_problem_red", {24, 24}, [](GraphicsContext& g) {
            Path triangle;
            triangle.moveTo({12, 2});
            triangle.lineTo({23, 21});
            triangle.lineTo({1, 21});
            triangle.close();
            g.setFillColor(Color::rgba(219.0 / 255, 68.0 / 255, 55.0 / 255));
            g.fillPath(triangle);
            g.setFillColor(Color::white(1));
            // The bar (y 8 to 15) and the dot (y 17 to 19) are both 2 wide, from x 11 to 13,
            // centred under the apex at x 12.
            g.fillRect({11, 8, 2, 7});
            g.fillRect({11, 17, 2, 2});
          }};
}

}  // namespace kitassets
