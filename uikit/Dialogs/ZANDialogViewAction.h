// One action of a dialog card: its button, the insets it was added with, its hairlines and what a
// tap runs. A plain record, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/control/button.h"

// Action styles of the modal dialogs: the card treats cancel and destructive specially, every
// other value like the default.
using ZANDialogActionStyle = std::int32_t;
inline constexpr ZANDialogActionStyle ZANDialogActionStyleDefault = 0;
inline constexpr ZANDialogActionStyle ZANDialogActionStyleCancel = 1;
inline constexpr ZANDialogActionStyle ZANDialogActionStyleButton = 2;
inline constexpr ZANDialogActionStyle ZANDialogActionStyleActionSheet = 3;
inline constexpr ZANDialogActionStyle ZANDialogActionStyleDestructive = 4;

struct ZANDialogViewAction {
  std::shared_ptr<platform::ui::Button> button;
  platform::ui::EdgeInsets insets;  // stored only
  std::shared_ptr<platform::ui::View> horizontalDivider;  // above the button, or nullptr
  std::shared_ptr<platform::ui::View> verticalDivider;    // before the button in a row, or nullptr
  std::function<void()> block;
  ZANDialogActionStyle style = ZANDialogActionStyleDefault;
};
