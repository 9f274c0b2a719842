// The platform's named colours, as the views and the kit ask for them by name.
//
// Constants, any thread.
#pragma once

#include "platform/ui/geometry/color.h"

namespace platform::ui::system_color {

inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color darkGray{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
inline constexpr Color gray{0.5, 0.5, 0.5, 1};
inline constexpr Color lightGray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color blue{0, 0, 1, 1};
inline constexpr Color cyan{0, 1, 1, 1};
inline constexpr Color yellow{1, 1, 0, 1};
inline constexpr Color magenta{1, 0, 1, 1};
inline constexpr Color orange{1, 0.5, 0, 1};
inline constexpr Color purple{0.5, 0, 0.5, 1};
inline constexpr Color brown{0.6, 0.4, 0.2, 1};
inline constexpr Color clear{0, 0, 0, 0};
// The views' default tint (a view's tintColor when no ancestor sets one).
inline constexpr Color tint{0, 122.0 / 255, 1, 1};

}  // namespace platform::ui::system_color
