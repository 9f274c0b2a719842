// Geometry values: points, sizes, rectangles, insets, 2-D and 3-D transforms, paths and colours.
#pragma once

#include "platform/ui/geometry/affine_transform.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/geometry/rect.h"
#include "platform/ui/geometry/transform3d.h"
