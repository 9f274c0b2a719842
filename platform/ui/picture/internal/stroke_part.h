// Stroking part of a path: the stretch between two fractions of its length, as a shape layer's
// stroke start and end ask.
//
// Main thread only, as all drawing.
#pragma once

#include <cairo.h>

#include "platform/ui/geometry/path.h"

namespace platform::ui::detail {

// Replaces the context's current path with the part of `path` from `start` to `end` (fractions of
// its length, 0 <= start < end <= 1), measured along its lines and flattened curves. A closed
// sub-path counts its closing line. The whole path (start 0, end 1) stays as it is, closes and all.
void appendPathPart(cairo_t* cr, const Path& path, double start, double end);

}  // namespace platform::ui::detail
