// Tangent arcs from the corner's geometry: the tangent points lie radius / tan(θ/2) from the corner
// along each line, the centre radius / sin(θ/2) along the bisector.
#include "uikit/KorvelCollections/KRVArcToPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void KRVAddArcToPoint(platform::ui::Path& path, platform::ui::Point corner, platform::ui::Point towards,
                      double radius) {
  const platform::ui::Point* current = path.currentPoint();
  if (!current || radius <= 0) {
    path.lineTo(corner);
    return;
  }
  double ax = current->x - corner.x, ay = current->y - corner.y;
  double bx = towards.x - corner.x, by = towards.y - corner.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0 || lb == 0) {
    path.lineTo(corner);
    return;
  }
  ax /= la, ay /= la, bx /= lb, by /= lb;
  const double cosine = std::clamp(ax * bx + ay * by, -1.0, 1.0);
  const double angle = std::acos(cosine);
  if (angle < 1e-9 || std::abs(angle - std::numbers::pi) < 1e-9) {
    path.lineTo(corner);
    return;
  }
  const double tangent = radius / std::tan(angle / 2);
  const platform::ui::Point start{corner.x + ax * tangent, corner.y + ay * tangent};
  const platform::ui::Point end{corner.x + bx * tangent, corner.y + by * tangent};
  double mx = ax + bx, my = ay + by;
  const double lm = std::hypot(mx, my);
  mx /= lm, my /= lm;
  const double distance = radius / std::sin(angle / 2);
  const platform::ui::Point center{corner.x + mx * distance, corner.y + my * distance};
  // Incoming direction (towards the corner) crossed with the outgoing one: the side the path turns to.
  const double turn = (-ax) * by - (-ay) * bx;
  path.lineTo(start);
  path.addArc(center, radius, std::atan2(start.y - center.y, start.x - center.x),
              std::atan2(end.y - center.y, end.x - center.x), turn > 0);
}
