// The HUD's resources: its colours, fonts and the hint text of "ZantorKitHUD.bundle", and the
// automation identifiers of the default message view. Each colour is made anew on every call.
//
// Fonts on the main thread only; the rest from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"
#include "uikit/Core/ZANResources.h"

inline constexpr const char* kZANHUDBundle = "ZantorKitHUD.bundle";

// The text label's accessibility identifier.
inline constexpr const char* kZANHUDMessageTitleAutomationIdentifier = "ZANHUDMessageTitleAutomationIdentifier";
// The prefix of the buttons' identifiers ("ZANHUDMessageButtonPrefix_0", ...).
inline constexpr const char* kZANHUDMessageButtonPrefix = "ZANHUDMessageButtonPrefix";
// For an image view of a message view (the default view makes none).
inline constexpr const char* kZANHUDMessageImageAutomationIdentifier = "ZANHUDMessageImageAutomationIdentifier";

// The hint spoken on the message's text: the strings table's text for
// "ZantorKitHUDMessageViewTitleVoiceoverHint".
std::optional<std::string> hudMessageViewTitleA11yHint(const ZANResources& resources);
platform::ui::Color hudShadowColor(const ZANResources& resources);
platform::ui::Color hudBackgroundColor(const ZANResources& resources);
platform::ui::Color hudTextColor(const ZANResources& resources);
platform::ui::Color hudSeparatorColor(const ZANResources& resources);
platform::ui::Color hudButtonTextColor(const ZANResources& resources);
platform::ui::Color hudButtonTextColorHighlighted(const ZANResources& resources);
// Body 1, body 2 and the button font of the type scale.
platform::ui::Font hudTextFont(const ZANResources& resources);
platform::ui::Font hudTextFontBold(const ZANResources& resources);
platform::ui::Font hudButtonFont(const ZANResources& resources);
