// The collection cell's editing controls, 24 points square, drawn in their own colours (the cell
// shows them untinted): "krv_cell_reorder", a grip of three grey bars; "krv_cell_unselected", an
// empty grey ring; "krv_cell_selected", a blue disc with a white tick.
#include "drawing.h"

namespace kitassets {

namespace {

const Color kGrey = Color::rgba(0x75 / 255.0, 0x75 / 255.0, 0x75 / 255.0);
const Color kBlue = Color::rgba(76.0 / 255, 144.0 / 255, 249.0 / 255);
const Rect kRing{3, 3, 18, 18};

}  // namespace

std::vector<Asset> korvelCollectionsImages() {
  return {
      {"krv_cell_reorder", {24, 24}, [](GraphicsContext& g) {
         g.setFillColor(kGrey);
         for (double y : {7.0, 11.0, 15.0}) g.fillPath(Path::roundedRect({4, y, 16, 2}, 1));
       }},
      {"krv_cell_unselected", {24, 24}, [](GraphicsContext& g) {
         g.setStrokeColor(kGrey);
         g.setLineWidth(2);
         g.strokePath(Path::ellipse(kRing.insetBy(1, 1)));
       }},
      {"krv_cell_selected", {24, 24}, [](GraphicsContext& g) {
         g.setFillColor(kBlue);
         g.fillPath(Path::ellipse(kRing));
         Path tick;
         tick.moveTo({7.5, 12.5});
         tick.lineTo({10.5, 15.5});
         tick.lineTo({16.5, 9});
         g.setStrokeColor(Color::white(1));
         g.setLineWidth(2);
         g.setLineCap(platform::ui::LineCap::Round);
         g.setLineJoin(platform::ui::LineJoin::Round);
         g.strokePath(tick);
       }},
  };
}

}  // namespace kitassets
