// The checkbox row's sprite sheets: vertical strips of 24-point square frames, drawn black (the
// row tints them). "zan_sprite_check__show" starts at an empty box and ends at a filled box with
// its tick cut out; "zan_sprite_check__hide" runs the same frames backwards.
#include <algorithm>
#include <cmath>

#include "drawing.h"

namespace kitassets {

namespace {

constexpr int kFrames = 12;
constexpr double kSide = 24;
const Rect kBox{3, 3, 18, 18};

// Where the tick's stroke is after `fraction` of its length: down to the corner, then up.
Path partialTick(double fraction) {
  const Point start{7, 12.5}, corner{10.5, 16}, end{17.5, 8.5};
  const double first = std::hypot(corner.x - start.x, corner.y - start.y);
  const double second = std::hypot(end.x - corner.x, end.y - corner.y);
  double along = fraction * (first + second);
  Path tick;
  tick.moveTo(start);
  if (along <= first) {
    const double f = along / first;
    tick.lineTo({start.x + f * (corner.x - start.x), start.y + f * (corner.y - start.y)});
    return tick;
  }
  tick.lineTo(corner);
  along -= first;
  const double f = along / second;
  tick.lineTo({corner.x + f * (end.x - corner.x), corner.y + f * (end.y - corner.y)});
  return tick;
}

// One frame at progress t from unchecked (0) to checked (1): the box fills from its border inwards
// in the first half, the tick is cut out of it in the second.
void checkFrame(GraphicsContext& g, double t) {
  g.setFillColor(Color::white(0));
  g.fillPath(Path::roundedRect(kBox, 2));
  const double fill = std::min(1.0, t * 2);
  const double inset = 2 + fill * (kBox.width() / 2 - 2);
  if (inset < kBox.width() / 2) {
    g.setBlendMode(platform::ui::BlendMode::Clear);
    g.fillPath(Path::roundedRect(kBox.insetBy(inset, inset), std::max(0.0, 2 - fill * 2)));
    g.setBlendMode(platform::ui::BlendMode::Normal);
  }
  if (t > 0.5) {
    g.setBlendMode(platform::ui::BlendMode::Clear);
    g.setStrokeColor(Color::white(0));
    g.setLineWidth(2.5);
    g.setLineCap(platform::ui::LineCap::Round);
    g.setLineJoin(platform::ui::LineJoin::Round);
    g.strokePath(partialTick((t - 0.5) * 2));
    g.setBlendMode(platform::ui::BlendMode::Normal);
  }
}

Asset sheet(std::string name, bool forwards) {
  return {std::move(name), {kSide, kSide * kFrames}, [forwards](GraphicsContext& g) {
            for (int frame = 0; frame < kFrames; ++frame) {
              const double t = static_cast<double>(frame) / (kFrames - 1);
              g.save();
              g.translate(0, frame * kSide);
              g.clipToRect({0, 0, kSide, kSide});
              checkFrame(g, forwards ? t : 1 - t);
              g.restore();
            }
          }};
}

}  // namespace

std::vector<Asset> contentViewsSpriteSheets() {
  return {sheet("zan_sprite_check__show", true), sheet("zan_sprite_check__hide", false)};
}

}  // namespace kitassets
