// Small geometry helpers of the transitions: moving a centre between views' coordinates, and the
// middle of a bounds rectangle.
#pragma once

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/view.h"

namespace zan_transition_detail {

// A centre in `from`'s coordinates as `to` sees it; as it stands when either view is missing.
inline platform::ui::Point convertCenter(platform::ui::Point center, const platform::ui::View* from,
                                         const platform::ui::View* to) {
  return from && to ? from->convertPoint(center, to) : center;
}

inline platform::ui::Point middleOf(platform::ui::Rect bounds) {
  return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
}

}  // namespace zan_transition_detail
