// The older navigation container's resources, read from "ZantorKitUINavigation.bundle": the header
// bar's backgrounds, floating card and bottom shadow, the back arrow, the bar button backgrounds,
// the title and button fonts, the colours and the back button's string. Each answer is made anew
// on every call; a missing file answers nothing.
//
// Main thread for images and fonts; the colours and strings from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Core/ZANResources.h"

inline constexpr const char* kZantorKitUINavigationBundle = "ZantorKitUINavigation.bundle";

// The strings by id: 0 the back button's accessibility label, 1 the back button's title.
inline constexpr std::array<const char*, 2> kZantorKitUINavigationStringTable = {
    "BackButton",
    "ZantorKitUINavigationBackButton",
};

// The PNG file of that name in the bundle (its variant for the screen's scale first).
std::optional<platform::ui::UiImage> uinavigationImageWithResourceName(const ZANResources& resources,
                                                                       std::string_view name);
// "navbar_floating", stretchable: the card drawn around the floating header's content.
std::optional<platform::ui::UiImage> uinavigationImageForFloatingHeader(const ZANResources& resources);
// The tiles of the header's background: without a status-bar strip ("small") and with one
// ("large"), in portrait and in landscape.
std::optional<platform::ui::UiImage> uinavigationImageForSmallNavigationBarBackground(const ZANResources& resources);
std::optional<platform::ui::UiImage> uinavigationImageForSmallNavigationBarLandscapeBackground(
    const ZANResources& resources);
std::optional<platform::ui::UiImage> uinavigationImageForLargeNavigationBarBackground(const ZANResources& resources);
std::optional<platform::ui::UiImage> uinavigationImageForLargeNavigationBarLandscapeBackground(
    const ZANResources& resources);
// "navbar_shadow": hangs below the header.
std::optional<platform::ui::UiImage> uinavigationImageForNavigationBarBottomShadow(const ZANResources& resources);
// The normal state only: the back arrow tinted black at 60 %, or the forward arrow when the layout
// is right to left and the system mirrors fully. Nothing for any other state.
std::optional<platform::ui::UiImage> uinavigationImageForNavigationBarBackButtonWithState(const ZANResources& resources,
                                                                                         ZANControlState state);
// Stretchable: "navbar_button_highlighted" when the highlighted bit is set, "navbar_button" for the
// normal state, nothing otherwise.
std::optional<platform::ui::UiImage> uinavigationImageForNavigationBarButtonBackgroundWithState(
    const ZANResources& resources, ZANControlState state);
// Solvane medium 21, 17 and 13.
platform::ui::Font uinavigationFontForNavigationBarTitle(const ZANResources& resources);
platform::ui::Font uinavigationFontForNavigationBarLandscapeTitle(const ZANResources& resources);
platform::ui::Font uinavigationFontForNavigationBarButtonTitle(const ZANResources& resources);
// Grey 238/255, opaque.
platform::ui::Color uinavigationColorForViewBackground(const ZANResources& resources);
// The resources' dark and medium text colours.
platform::ui::Color uinavigationColorForNavigationBarTitle(const ZANResources& resources);
platform::ui::Color uinavigationColorForNavigationBarButtonTitle(const ZANResources& resources);
// The localised text of the id's key in the bundle's strings table "ZantorKitUINavigation" (the key
// itself when the table lacks it); nothing for an unknown id or without the bundle.
std::optional<std::string> uinavigationStringForId(const ZANResources& resources, std::int64_t stringID);
// The string of id 0.
std::optional<std::string> uinavigationBackString(const ZANResources& resources);
