// The navigation defaults of the kit's resources.
#include "uikit/Navigation/ZANResourcesNavigation.h"

#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;

// Delegates to the header background getter, so the status bar and header share one colour and
// changing that grey changes both.
Color navigationDefaultStatusBarBackgroundColor(const ZANResources& resources) {
  return navigationDefaultHeaderBackgroundColor(resources);
}

// The grey level is given as a fraction, 233/255 ≈ 0.914; the resources argument goes unused,
// unlike in the dark content colour.
Color navigationDefaultHeaderBackgroundColor(const ZANResources&) { return Color::white(233.0 / 255); }

Color navigationDefaultHeaderBevelColor(const ZANResources&) { return Color::white(186.0 / 255); }

Color navigationLightContentColor(const ZANResources&) { return Color::white(1); }

Color navigationDarkContentColor(const ZANResources& resources) { return resources.darkTextColor(); }

Font navigationBarTitle(const ZANResources&) { return ZANTypography::titleFont(); }

Font navigationBarButtonTitle(const ZANResources&) { return ZANTypography::buttonFont(); }

Font navigationBarBannerFont(const ZANResources&) { return ZANTypography::captionFont(); }
