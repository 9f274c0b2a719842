// The tone tables of the predefined colour groups: ten tints from lightest to darkest, then four
// accents (none for brown, blue grey and grey). Each component is the design's 8-bit value divided
// by 255, rounded to three decimals and held in single precision, widened to double.
//
// Constants, any thread.
#pragma once

#include <span>

#include "uikit/Core/KRVColorCalculations.h"

extern const std::span<const KRVColorRGBA> kKRVColorZantorBlueTones;
extern const std::span<const KRVColorRGBA> kKRVColorZantorRedTones;
extern const std::span<const KRVColorRGBA> kKRVColorZantorGreenTones;
extern const std::span<const KRVColorRGBA> kKRVColorZantorYellowTones;
extern const std::span<const KRVColorRGBA> kKRVColorPinkTones;
extern const std::span<const KRVColorRGBA> kKRVColorPurpleTones;
extern const std::span<const KRVColorRGBA> kKRVColorDeepPurpleTones;
extern const std::span<const KRVColorRGBA> kKRVColorIndigoTones;
extern const std::span<const KRVColorRGBA> kKRVColorLightBlueTones;
extern const std::span<const KRVColorRGBA> kKRVColorCyanTones;
extern const std::span<const KRVColorRGBA> kKRVColorTealTones;
extern const std::span<const KRVColorRGBA> kKRVColorLightGreenTones;
extern const std::span<const KRVColorRGBA> kKRVColorLimeTones;
extern const std::span<const KRVColorRGBA> kKRVColorYellowTones;
extern const std::span<const KRVColorRGBA> kKRVColorOrangeTones;
extern const std::span<const KRVColorRGBA> kKRVColorDeepOrangeTones;
extern const std::span<const KRVColorRGBA> kKRVColorBrownTones;
extern const std::span<const KRVColorRGBA> kKRVColorBlueGreyTones;
extern const std::span<const KRVColorRGBA> kKRVColorGreyTones;
extern const std::span<const KRVColorRGBA> kKRVColorWhiteTones;
extern const std::span<const KRVColorRGBA> kKRVColorBlackTones;
extern const std::span<const KRVColorRGBA> kKRVColorClearTones;

// The table of a predefined group id (0 to 21); empty for any other id.
std::span<const KRVColorRGBA> KRVColorTonesOfGroup(long long groupID);
