// The kit's named elevations, in points: how high each kind of surface floats above its
// background. A higher elevation casts a larger, softer shadow (PVXShadowMetrics).
//
// Plain constants, any thread.
#pragma once

inline constexpr double PVXShadowElevationNone = 0;
inline constexpr double PVXShadowElevationSwitch = 1;
inline constexpr double PVXShadowElevationCardResting = 2;
inline constexpr double PVXShadowElevationQuickEntryResting = 2;
inline constexpr double PVXShadowElevationRaisedButtonResting = 2;
inline constexpr double PVXShadowElevationSearchBarResting = 2;
inline constexpr double PVXShadowElevationQuickEntry = 3;
inline constexpr double PVXShadowElevationRefresh = 3;
inline constexpr double PVXShadowElevationSearchBarScrolled = 3;
inline constexpr double PVXShadowElevationAppBar = 4;
inline constexpr double PVXShadowElevationFABResting = 6;
inline constexpr double PVXShadowElevationSnackbar = 6;
inline constexpr double PVXShadowElevationCardPickedUp = 8;
inline constexpr double PVXShadowElevationMenu = 8;
inline constexpr double PVXShadowElevationRaisedButtonPressed = 8;
inline constexpr double PVXShadowElevationSubMenu = 9;
inline constexpr double PVXShadowElevationFABPressed = 12;
inline constexpr double PVXShadowElevationModalBottomSheet = 16;
inline constexpr double PVXShadowElevationNavDrawer = 16;
inline constexpr double PVXShadowElevationRightDrawer = 16;
inline constexpr double PVXShadowElevationDialog = 24;
inline constexpr double PVXShadowElevationPicker = 24;
