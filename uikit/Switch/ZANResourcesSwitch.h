// The switch's texts and images in the resource bundle "ZantorKitSwitch.bundle" beside the program.
//
// Main thread, as the resource gateway.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/image/ui_image.h"

inline constexpr const char* kZantorKitSwitchBundle = "ZantorKitSwitch.bundle";
// The switch's string keys by id.
inline constexpr std::array<const char*, 3> kZantorKitSwitchStringTable = {
    "ZantorKitSwitchAccessibilityLabelOff",  // 0: the accessibility value when off
    "ZantorKitSwitchAccessibilityHint",      // 1: the accessibility hint while enabled
    "ZantorKitSwitchAccessibilityLabelOn",   // 2: the accessibility value when on
};

struct ZANResourcesSwitch {
  // The localised text of the id's key; nothing for an id outside the table or a missing text.
  static std::optional<std::string> switchStringForId(std::int64_t stringID);
  static std::optional<std::string> switchA11yLabelOffString() { return switchStringForId(0); }
  static std::optional<std::string> switchA11yHintString() { return switchStringForId(1); }
  static std::optional<std::string> switchA11yLabelOnString() { return switchStringForId(2); }

  // The named image of the switch's bundle, if it holds one.
  static std::optional<platform::ui::UiImage> switchImageWithResourceName(std::string_view name);
  // Stretchable copies, capped at half their width and height.
  static std::optional<platform::ui::UiImage> switchTrackImage();
  static std::optional<platform::ui::UiImage> switchMaskImage();
  static std::optional<platform::ui::UiImage> switchThumbImage();
  // The image "switch_label_<name>".
  static std::optional<platform::ui::UiImage> switchLabelWithResourceName(std::string_view name);
};
