// The side panel's names that the asset tool and the panel's code share: the resource bundle and
// the keys of its strings table by id. Plain constants, any thread.
#pragma once

#include <array>

inline constexpr const char* kZantorKitPanelBundle = "ZantorKitPanel.bundle";

// The string keys by id (0 to 7). Id 1 is a text shown as it stands when a badge overflows (such
// as "99+"); id 4 is a template with two "%@", the account's name and then its e-mail address.
inline constexpr std::array<const char*, 8> kZantorKitPanelStringTable = {
    "ZantorKitPanelManageProfiles",                                // 0
    "ZantorKitPanelCarouselViewHeaderBadgeOverflowTemplateString",  // 1
    "ZantorKitPanelMainOverlayAccessibilityTitle",                 // 2
    "ZantorKitPanelAccountsButtonAccessibilityLabel",              // 3
    "ZantorKitPanelCarouselViewHeaderAccessibilityLabel",          // 4
    "ZantorKitPanelSignIn",                                        // 5
    "ZantorKitPanelCarouselViewChangeAccountAccessibilityHint",    // 6
    "ZantorKitPanelProfileCellAccessibilityHint",                  // 7
};

// The panel's image names in the bundle.
inline constexpr const char* kZantorKitPanelSettingsImage = "ic_settings_sm_lightalt";
inline constexpr const char* kZantorKitPanelSettingsHighlightedImage = "ic_settings_sm_lightreg";
inline constexpr const char* kZantorKitPanelChevronImage = "ic_arrow_drop_down_white";
inline constexpr const char* kZantorKitPanelGearImage = "ic_settings_white";
inline constexpr const char* kZantorKitPanelAccountCircleImage = "ic_account_circle_white";
inline constexpr const char* kZantorKitPanelDividerImage = "divider";
