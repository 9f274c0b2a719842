// One action of a modal dialog as a plain record, which the action sheet keeps for a row before it
// hands the row to its card. It has no behaviour of its own. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"
#include "uikit/Dialogs/ZANDialogViewAction.h"

struct ZANModalViewAction {
  std::optional<std::string> automationIdentifier;
  // The identifier was the cancel identifier object itself (kZANDialogViewCancelButtonAutomationIdentifier),
  // which marks the row as a cancel; an equal text from elsewhere does not.
  bool isCancelIdentifier = false;
  platform::ui::AccessibilityTraits traits = 0;
  std::shared_ptr<platform::ui::View> horizontalDivider;
  std::optional<platform::ui::UiImage> iconImage;
  platform::ui::EdgeInsets insets;
  std::function<void()> block;
  ZANDialogActionStyle style = ZANDialogActionStyleDefault;
  std::optional<std::string> title;
};
