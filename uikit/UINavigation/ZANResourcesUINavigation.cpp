// The older navigation container's resources.
#include "uikit/UINavigation/ZANResourcesUINavigation.h"

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::UiImage;

namespace {

// Maps an optional image through ZANStretchableImage. An absent image stays absent, so callers can
// pass a lookup result straight in.
std::optional<UiImage> stretchable(std::optional<UiImage> image) {
  return image ? std::optional(ZANStretchableImage(*image)) : std::nullopt;
}

}  // namespace

// Every image of this file is looked up in the navigation bundle through this one function, so a
// missing bundle or file yields nullopt for all of them.
std::optional<UiImage> uinavigationImageWithResourceName(const ZANResources& resources, std::string_view name) {
  return resources.imageWithResourceName(name, std::string(kZantorKitUINavigationBundle));
}

std::optional<UiImage> uinavigationImageForFloatingHeader(const ZANResources& resources) {
  return stretchable(uinavigationImageWithResourceName(resources, "navbar_floating"));
}

std::optional<UiImage> uinavigationImageForSmallNavigationBarBackground(const ZANResources& resources) {
  return uinavigationImageWithResourceName(resources, "navbar_full");
}

std::optional<UiImage> uinavigationImageForSmallNavigationBarLandscapeBackground(const ZANResources& resources) {
  return uinavigationImageWithResourceName(resources, "navbar_full_landscape");
}

std::optional<UiImage> uinavigationImageForLargeNavigationBarBackground(const ZANResources& resources) {
  return uinavigationImageWithResourceName(resources, "navbar_full_80");
}

std::optional<UiImage> uinavigationImageForLargeNavigationBarLandscapeBackground(const ZANResources& resources) {
  return uinavigationImageWithResourceName(resources, "navbar_full_landscape_80");
}

std::optional<UiImage> uinavigationImageForNavigationBarBottomShadow(const ZANResources& resources) {
  return uinavigationImageWithResourceName(resources, "navbar_shadow");
}

std::optional<UiImage> uinavigationImageForNavigationBarBackButtonWithState(const ZANResources& resources,
                                                                           ZANControlState state) {
  // Any state other than normal, including normal with extra bits set, yields no image at all.
  if (state != kZANControlStateNormal) return std::nullopt;
  // The arrow is swapped only when both conditions hold. A right-to-left layout without full
  // mirroring keeps the back arrow.
  const bool mirrored = ZANShouldLayoutForRTL() && ZANRTLCanSupportFullMirroring();
  // The tint's alpha is the single-precision 0.6 the design names.
  return resources.imageWithResourceName(mirrored ? "krv_ic_arrow_forward" : "krv_ic_arrow_back",
                                         std::string(kZantorKitUINavigationBundle),
                                         Color::rgba(0, 0, 0, static_cast<double>(0.6f)));
}

// The highlighted case is tested as a bit, so any state containing it gets the highlighted
// background. The normal case needs an exact match. A state such as disabled alone falls through
// to nullopt.
std::optional<UiImage> uinavigationImageForNavigationBarButtonBackgroundWithState(const ZANResources& resources,
                                                                                 ZANControlState state) {
  if (state & kZANControlStateHighlighted)
    return stretchable(uinavigationImageWithResourceName(resources, "navbar_button_highlighted"));
  if (state == kZANControlStateNormal) return stretchable(uinavigationImageWithResourceName(resources, "navbar_button"));
  return std::nullopt;
}

// These three fonts ignore the resources argument and depend only on the Solvane loader behind
// ZANTypography.
Font uinavigationFontForNavigationBarTitle(const ZANResources&) { return ZANTypography::solvaneMediumWithSize(21); }

Font uinavigationFontForNavigationBarLandscapeTitle(const ZANResources&) {
  return ZANTypography::solvaneMediumWithSize(17);
}

Font uinavigationFontForNavigationBarButtonTitle(const ZANResources&) {
  return ZANTypography::solvaneMediumWithSize(13);
}

Color uinavigationColorForViewBackground(const ZANResources&) {
  // The division is done in single precision and then widened. 238.0f / 255.0f is about
  // 0.93333334, which differs slightly from the double 238.0 / 255.0.
  const double level = static_cast<double>(238.0f / 255.0f);
  return Color::rgba(level, level, level, 1);
}

// The title and button colours come from the shared resources, so they follow whatever dark and
// medium text colours those supply.
Color uinavigationColorForNavigationBarTitle(const ZANResources& resources) { return resources.darkTextColor(); }

Color uinavigationColorForNavigationBarButtonTitle(const ZANResources& resources) {
  return resources.mediumTextColor();
}

std::optional<std::string> uinavigationStringForId(const ZANResources& resources, std::int64_t stringID) {
  // The negative check comes before the unsigned cast, because casting -1 would give a huge value
  // rather than a small index. With two keys, ids 0 and 1 are valid, and -1 or 2 return nullopt.
  if (stringID < 0 || static_cast<std::uint64_t>(stringID) >= kZantorKitUINavigationStringTable.size())
    return std::nullopt;
  return resources.stringForKey(kZantorKitUINavigationStringTable[static_cast<std::size_t>(stringID)],
                                kZantorKitUINavigationBundle);
}

std::optional<std::string> uinavigationBackString(const ZANResources& resources) {
  // Id 0 is the first key of kZantorKitUINavigationStringTable; backButtonItem uses this string as
  // the accessibility label.
  return uinavigationStringForId(resources, 0);
}
