// The tangent arc of drawing contexts ("arc to point"): from the path's current point towards
// `corner`, turning towards `towards` along a circle of `radius` that touches both lines. The path
// gains a line to the first tangent point and the arc; degenerate corners (no current point, a
// zero radius, collinear points) give a line to the corner.
#pragma once

#include "platform/ui/geometry/path.h"

void KRVAddArcToPoint(platform::ui::Path& path, platform::ui::Point corner, platform::ui::Point towards, double radius);
