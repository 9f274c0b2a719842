// The content views' texts and images in the resource bundle "ZantorKitContentViews.bundle" beside
// the program, and the colour of the disabled overlay.
//
// Main thread, as the resource gateway.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"

inline constexpr const char* kZantorKitContentViewsBundle = "ZantorKitContentViews.bundle";
// The content views' string keys by id.
inline constexpr std::array<const char*, 6> kZantorKitContentViewsStringTable = {
    "CheckBoxDeselectAccessibilityHint",  // 0
    "DefaultErrorTitle",                  // 1
    "CheckBoxSelectAccessibilityHint",    // 2
    "NoNetworkAlertTitle",                // 3
    "NoServerAlertTitle",                 // 4
    "TryAgainButton",                     // 5
};

struct ZANResourcesContentViews {
  // The PNG image of that name in the bundle; nothing when missing.
  static std::optional<platform::ui::UiImage> contentViewsImageWithResourceName(std::string_view name);
  // The image "ic_report_problem_red".
  static std::optional<platform::ui::UiImage> contentViewsErrorImage();
  // White at alpha 0.5.
  static platform::ui::Color disabledOverlayBackgroundColor();
  // The localised text of the id's key (the key itself when the table lacks it); nothing for an id
  // outside the table or a missing bundle.
  static std::optional<std::string> contentViewsStringForId(std::int64_t stringID);
  static std::optional<std::string> contentViewsCheckBoxDeselectAccessibilityHint() { return contentViewsStringForId(0); }
  static std::optional<std::string> contentViewsDefaultErrorString() { return contentViewsStringForId(1); }
  static std::optional<std::string> contentViewsCheckBoxSelectAccessibilityHint() { return contentViewsStringForId(2); }
  static std::optional<std::string> contentViewsNoNetworkString() { return contentViewsStringForId(3); }
  static std::optional<std::string> contentViewsNoServerButtonString() { return contentViewsStringForId(4); }
  static std::optional<std::string> contentViewsTryAgainButtonString() { return contentViewsStringForId(5); }
};
