// The views that draw one HUD message inside the HUD overlay: the abstract base ZANHUDMessageView,
// which holds the message and the one-shot dismissal handler the HUD manager gives it, and the
// flat button class of the default view's actions.
//
// Main thread only. Views are held by std::shared_ptr; a view holds its message strongly and its
// dismissal handler until the first dismissal.
#pragma once

#include <memory>
#include <optional>

#include "uikit/Core/Buttons/KRVButton.h"
#include "platform/ui/view/view.h"
#include "uikit/HUD/ZANHUDMessage.h"

class ZANHUDMessageView : public platform::ui::View {
 public:
  // A zero-sized view holding the message and the handler.
  ZANHUDMessageView(std::shared_ptr<ZANHUDMessage> message, ZANHUDDismissHandler dismissHandler);

  // The narrowest and the widest the overlay may make the view on a tablet.
  virtual double minimumWidth() const = 0;
  virtual double maximumWidth() const = 0;
  // Whether the message stays, without a timer, while the screen reader runs.
  virtual bool shouldWaitForDismissalDuringVoiceover() const = 0;

  const std::shared_ptr<ZANHUDMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<ZANHUDMessage> message) { message_ = std::move(message); }
  // Set by the manager when the hide has begun.
  bool isDismissing() const { return dismissing_; }
  void setDismissing(bool dismissing) { dismissing_ = dismissing; }
  const ZANHUDDismissHandler& dismissalHandler() const { return dismissalHandler_; }

  // Calls the dismissal handler, when one is still held, with (userInitiated, action) and drops it:
  // only the first of a tap, the timer, a replacement or the escape gesture counts.
  void dismissWithAction(const std::shared_ptr<ZANHUDMessageAction>& action, bool userInitiated);

 private:
  std::shared_ptr<ZANHUDMessage> message_;
  ZANHUDDismissHandler dismissalHandler_;
  bool dismissing_ = false;
};

// The default view's action button: a flat kit button that does not rise on touch, whose ink may
// spread beyond its bounds without filling its background, and whose titles show upper-cased. Make
// it with make(), which finishes the kit button's set-up.
class ZANHUDMessageViewButton : public KRVButton {
 public:
  static std::shared_ptr<ZANHUDMessageViewButton> make(platform::ui::Rect frame = {});
  explicit ZANHUDMessageViewButton(platform::ui::Rect frame = {});
};
