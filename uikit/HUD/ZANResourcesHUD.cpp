/*
 * Implements the HUD's resource functions. The hint is looked up in the HUD bundle's strings table
 * through the given resources. The colours and fonts ignore their argument and return fixed values
 * or fonts from the type scale.
 */
#include "uikit/HUD/ZANResourcesHUD.h"

#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;

std::optional<std::string> hudMessageViewTitleA11yHint(const ZANResources& resources) {
  return resources.stringForKey("ZantorKitHUDMessageViewTitleVoiceoverHint", kZANHUDBundle);
}

Color hudShadowColor(const ZANResources&) { return Color::black(); }
// Dark grey, 50 of 255 in each channel, fully opaque.
Color hudBackgroundColor(const ZANResources&) { return Color::rgba(50.0 / 255, 50.0 / 255, 50.0 / 255, 1); }
Color hudTextColor(const ZANResources&) { return Color::white(1); }
Color hudSeparatorColor(const ZANResources&) { return Color::white(1, 0.5); }
Color hudButtonTextColor(const ZANResources&) { return Color::white(1, 0.6); }
Color hudButtonTextColorHighlighted(const ZANResources&) { return Color::white(1); }

Font hudTextFont(const ZANResources&) { return ZANTypography::body1Font(); }
Font hudTextFontBold(const ZANResources&) { return ZANTypography::body2Font(); }
Font hudButtonFont(const ZANResources&) { return ZANTypography::buttonFont(); }
