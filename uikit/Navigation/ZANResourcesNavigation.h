// The navigation defaults of the kit's resources: header and status-bar colours, the content
// colours on light and dark headers, and the fonts of the title, the bar buttons and the banner.
// Each colour is made anew on every call.
//
// Fonts on the main thread only; the colours from any thread.
#pragma once

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"
#include "uikit/Core/ZANResources.h"

// The same colour as navigationDefaultHeaderBackgroundColor.
platform::ui::Color navigationDefaultStatusBarBackgroundColor(const ZANResources& resources);
// Grey 233/255, opaque.
platform::ui::Color navigationDefaultHeaderBackgroundColor(const ZANResources& resources);
// Grey 186/255, opaque.
platform::ui::Color navigationDefaultHeaderBevelColor(const ZANResources& resources);
// White.
platform::ui::Color navigationLightContentColor(const ZANResources& resources);
// The resources' dark text colour (grey 33/255).
platform::ui::Color navigationDarkContentColor(const ZANResources& resources);
// The type scale's title (medium 20), button (medium 14) and caption (regular 12) fonts.
platform::ui::Font navigationBarTitle(const ZANResources& resources);
platform::ui::Font navigationBarButtonTitle(const ZANResources& resources);
platform::ui::Font navigationBarBannerFont(const ZANResources& resources);
