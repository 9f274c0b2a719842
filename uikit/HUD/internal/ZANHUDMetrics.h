// The default HUD message view's layout metrics, in points, by the names its visual formats use.
#pragma once

#include <map>
#include <string>

namespace hud_metrics {

inline constexpr double kBorderMargin = 0;
inline constexpr double kTopMargin = 18;
inline constexpr double kBottomMargin = 18;
inline constexpr double kLeftMargin = 24;
inline constexpr double kRightMargin = 24;
inline constexpr double kTitleImagePadding = 8;
inline constexpr double kTitleButtonPadding = 8;
inline constexpr double kButtonPadding = 5;
inline constexpr double kMaximumImageSize = 24;
inline constexpr double kButtonHeightVerticalLayout = 48;

// 0.5 on a screen of scale above 1, else 1.
double separatorHeight();
// Every metric above, with "kSeparatorHeight", keyed by name for the visual formats.
std::map<std::string, double> formatMetrics();

}  // namespace hud_metrics
