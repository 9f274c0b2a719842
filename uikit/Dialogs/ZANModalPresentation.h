// What the modal window expects of a modal: a view that hides its dialog while another modal
// covers it and shows it again when it is the top one, follows rotations and layout changes, tells
// whether and how long the background dims, and may name where the screen reader goes once the
// last modal has left.
//
// Main thread only. The modal window holds its modals strongly while they are in its stack.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

class ZANModalPresentation : public platform::ui::View {
 public:
  using View::View;

  virtual void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) = 0;
  virtual void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) = 0;
  virtual void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                         double duration) = 0;
  virtual void show() = 0;
  virtual void dismiss() = 0;
  virtual void dismissWithCancelAction(bool cancelAction) = 0;
  // After every change of the modal window's bounds.
  virtual void reposition() = 0;
  // With NO: another modal now covers this one, which hides its dialog.
  virtual void dismissDialog(bool animated) = 0;
  // This modal is the top one again.
  virtual void revealDialog() = 0;
  virtual bool shouldDimBackground() const = 0;
  // Seconds.
  virtual double showAnimationDuration() const = 0;
  virtual double hideAnimationDuration() const = 0;

  // --- Optional: the defaults stand for a modal that does not answer ---
  // Where the screen reader goes after the last modal has left; none by default.
  virtual std::shared_ptr<platform::ui::View> viewToReceiveVoiceOverFocusAfterDismissal() const { return nullptr; }
  // Whether the screen-changed notification follows the last modal's removal; not answered means yes.
  virtual std::optional<bool> shouldPostScreenChangeNotificationOnDismiss() const { return std::nullopt; }
  // How dark the background gets; not answered means 0.5.
  virtual std::optional<double> backgroundDimAlpha() const { return std::nullopt; }
};
