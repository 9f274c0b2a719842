// Partial paths over Cairo's flattened copy of a path.
#include "platform/ui/picture/internal/stroke_part.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/draw/internal/cairo_support.h"

namespace platform::ui::detail {

namespace {

// One straight piece of the flattened path, with its length kept so that fractions of the whole
// can be measured along it.
struct Segment {
  Point from;
  Point to;
  double length;
  bool startsSubpath;  // the first segment after a move: the pen is lifted before it
};

// The flattened path as straight segments in drawing order.
std::vector<Segment> segmentsOf(cairo_t* cr) {
  std::vector<Segment> segments;
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  if (!flat) return segments;
  if (flat->status == CAIRO_STATUS_SUCCESS) {
    Point start, current;
    bool fresh = true;
    auto add = [&](Point to) {
      segments.push_back({current, to, std::hypot(to.x - current.x, to.y - current.y), fresh});
      fresh = false;
      current = to;
    };
    // Each element's header.length counts the header and its points, so `i` steps from one element
    // to the next.
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
      const cairo_path_data_t* d = &flat->data[i];
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          start = current = {d[1].point.x, d[1].point.y};
          fresh = true;
          break;
        case CAIRO_PATH_LINE_TO: add({d[1].point.x, d[1].point.y}); break;
        case CAIRO_PATH_CLOSE_PATH:
          // Closing draws the side back to the subpath's start, so that side takes its share of
          // the total length.
          add(start);
          fresh = true;
          break;
        case CAIRO_PATH_CURVE_TO: break;  // none in a flattened path
      }
    }
  }
  cairo_path_destroy(flat);
  return segments;
}

Point along(const Segment& s, double distance) {
  if (s.length <= 0) return s.from;
  double t = std::clamp(distance / s.length, 0.0, 1.0);
  return {s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t};
}

}  // namespace

// `start` and `end` are fractions of the total flattened length, and a range covering everything
// keeps the path with its curves. For an 80-point square traced top, right, bottom, left, the
// total is 320, so 0.3 to 0.45 gives 96 to 144: the right side from 16 to 64 points down.
void appendPathPart(cairo_t* cr, const Path& path, double start, double end) {
  cairo_new_path(cr);
  appendPath(cr, path);
  if (start <= 0 && end >= 1) return;
  std::vector<Segment> segments = segmentsOf(cr);
  cairo_new_path(cr);
  double total = 0;
  for (const auto& s : segments) total += s.length;
  // A path with no length leaves the context's path empty, so nothing is stroked.
  if (total <= 0) return;
  double from = start * total, to = end * total;
  double offset = 0;
  bool penDown = false;
  for (const auto& s : segments) {
    double s0 = offset, s1 = offset + s.length;
    offset = s1;
    if (s.startsSubpath) penDown = false;
    double a = std::max(s0, from), b = std::min(s1, to);
    // A segment outside the range lifts the pen, so the next drawn stretch begins with a move.
    if (b <= a) {
      penDown = false;
      continue;
    }
    if (!penDown) {
      Point p = along(s, a - s0);
      cairo_move_to(cr, p.x, p.y);
    }
    Point q = along(s, b - s0);
    cairo_line_to(cr, q.x, q.y);
    penDown = b >= s1;  // the next segment continues where this one ended
  }
}

}  // namespace platform::ui::detail
