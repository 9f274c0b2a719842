// The header bar's images. Sizes in points:
// - the background tiles are 4 wide and as tall as the bar they fill: 60 and 38 (portrait and
//   landscape phone bars) without a status-bar strip, 80 and 58 with one; a light grey that darkens
//   slightly downwards, with a hairline at the bottom. They tile across the bar's width.
// - the floating card is 13 square: a soft shadow ring of 4, a 1-point grey border and a white body
//   with rounded corners. Its caps are half its size (6), so the middle point stretches and the
//   card's body reaches 2 points past the content it surrounds.
// - the bottom shadow is 4 by 4: black fading from 18 % to nothing downwards.
// - the arrows are 24-point glyphs, black (the kit tints them).
// - the button backgrounds are 15 square rounded cards (caps of 7 around a stretching middle point),
//   light for the normal state and darker while highlighted.
#include "header_images.h"

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"

namespace uinavigationassets {

namespace {

using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::Path;
using platform::ui::Rect;

Asset barTile(std::string name, double height) {
  return {std::move(name), {4, height}, [height](GraphicsContext& g) {
            g.drawLinearGradient({{0, Color::white(0.985)}, {1, Color::white(0.94)}}, {0, 0}, {0, height});
            g.setFillColor(Color::white(0.78));
            g.fillRect({0, height - 1, 4, 1});
          }};
}

void drawCard(GraphicsContext& g) {
  // Rings of growing darkness towards the body make the shadow.
  for (int ring = 0; ring < 4; ++ring) {
    g.setFillColor(Color::white(0, 0.025 * (ring + 1)));
    const double inset = ring;
    g.fillPath(Path::roundedRect({inset, inset + 0.5, 13 - 2 * inset, 13 - 2 * inset}, 6 - inset));
  }
  g.setFillColor(Color::white(0.8));
  g.fillPath(Path::roundedRect({3.5, 3.5, 6, 6}, 3));
  g.setFillColor(Color::white(1));
  g.fillPath(Path::roundedRect({4, 4, 5, 5}, 2.5));
}

Asset arrow(std::string name, bool forward) {
  return {std::move(name), {24, 24}, [forward](GraphicsContext& g) {
            if (forward) {
              g.translate(24, 0);
              g.scaleBy(-1, 1);
            }
            Path shaft;
            shaft.moveTo({19, 12});
            shaft.lineTo({5.5, 12});
            Path head;
            head.moveTo({11.5, 5.5});
            head.lineTo({5, 12});
            head.lineTo({11.5, 18.5});
            vell_assets::strokeGlyph(g, shaft, 2);
            vell_assets::strokeGlyph(g, head, 2);
          }};
}

Asset buttonBackground(std::string name, Color fill, Color border) {
  return {std::move(name), {15, 15}, [fill, border](GraphicsContext& g) {
            const Rect box{0.5, 0.5, 14, 14};
            g.setFillColor(fill);
            g.fillPath(Path::roundedRect(box, 4));
            g.setStrokeColor(border);
            g.setLineWidth(1);
            g.strokePath(Path::roundedRect(box, 4));
          }};
}

}  // namespace

std::vector<Asset> headerImages() {
  return {
      barTile("navbar_full", 60),
      barTile("navbar_full_landscape", 38),
      barTile("navbar_full_80", 80),
      barTile("navbar_full_landscape_80", 58),
      {"navbar_floating", {13, 13}, drawCard},
      {"navbar_shadow", {4, 4}, [](GraphicsContext& g) {
         g.drawLinearGradient({{0, Color::white(0, 0.18)}, {1, Color::white(0, 0)}}, {0, 0}, {0, 4});
       }},
      arrow("krv_ic_arrow_back", false),
      arrow("krv_ic_arrow_forward", true),
      buttonBackground("navbar_button", Color::white(0.98), Color::white(0.8)),
      buttonBackground("navbar_button_highlighted", Color::white(0.86), Color::white(0.66)),
  };
}

}  // namespace uinavigationassets
