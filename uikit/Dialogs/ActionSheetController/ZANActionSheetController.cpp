// The action sheet controller: choosing its container, adding rows, presenting and dismissing with
// the hold of the presented container.
#include "uikit/Dialogs/ActionSheetController/ZANActionSheetController.h"

#include <cmath>
#include <limits>

#include "platform/ui/window/window.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ActionSheetController/ZANPresenterReferencing.h"

namespace {

// True only for magnitudes below double epsilon, so an offset counts as zero only when each
// component is essentially 0.
bool negligible(double value) { return std::abs(value) < std::numeric_limits<double>::epsilon(); }

// A popover on a tablet whose key window's root controller has a regular width (or no root
// controller to ask); a bottom sheet everywhere else.
bool wantsPopover() {
  // Off a tablet the answer is always a bottom sheet. On a tablet with no key window or no root
  // controller the answer is a popover.
  if (!ZANIsPad()) return false;
  const auto key = platform::ui::keyWindow();
  const auto root = key ? key->rootViewController() : nullptr;
  if (!root) return true;
  return root->traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::Regular;
}

}  // namespace

// assemble runs after the shared_ptr exists because it hands shared_from_this() to the container
// as its delegate, which would fail inside the constructor.
std::shared_ptr<ZANActionSheetController> ZANActionSheetController::make(const std::optional<std::string>& message) {
  std::shared_ptr<ZANActionSheetController> controller(new ZANActionSheetController(message));
  controller->assemble();
  return controller;
}

ZANActionSheetController::ZANActionSheetController(const std::optional<std::string>& message)
    : actionsController_(ZANActionSheetDialogViewController::make(message)) {}

// The container is chosen only once, from the size class at creation. A later change of size class
// does not switch between popover and bottom sheet.
void ZANActionSheetController::assemble() {
  if (wantsPopover()) {
    auto popover = ZANPopoverViewController::make(actionsController_);
    popover->setDelegate(shared_from_this());
    container_ = popover;
  } else {
    auto sheet = ZANBottomSheetController::make(actionsController_);
    sheet->setDelegate(shared_from_this());
    container_ = sheet;
  }
}

ZANActionSheetController::~ZANActionSheetController() = default;

ZANDialogActionStyle ZANActionSheetController::rowStyleForActionStyle(ZANActionStyle style) {
  switch (style) {
    case ZANActionStyleCancel: return ZANDialogActionStyleCancel;
    case ZANActionStyleDestructive: return ZANDialogActionStyleDestructive;
    default: return ZANDialogActionStyleActionSheet;  // the default row, for 0 and anything unknown
  }
}

// The row goes onto the card at once, with no deferral, using the list's row style for the
// action's style. An action added twice gives two rows and two entries.
void ZANActionSheetController::addAction(const std::shared_ptr<ZANAction>& action) {
  if (!action) return;
  actions_.push_back(action);
  // The row's handler holds the controller only weakly, so the card's rows do not keep the
  // controller alive. The action itself is held strongly so the right handler runs.
  std::weak_ptr<ZANActionSheetController> weak = shared_from_this();
  const auto& identifier = action->automationIdentifier();
  actionsController_->actionSheetView()->addTitle(
      action->title(), action->iconImage(), rowStyleForActionStyle(action->style()),
      identifier ? identifier->c_str() : nullptr, platform::ui::EdgeInsets{}, false, [weak, action] {
        if (auto self = weak.lock()) self->dismissWithAction(action, true);
      });
}

std::shared_ptr<ZANPopoverViewController> ZANActionSheetController::popoverViewController() const {
  return std::dynamic_pointer_cast<ZANPopoverViewController>(container_);
}

// A null presenting controller does nothing. When the presenting controller is itself a bottom
// sheet and this container is one too, the new sheet shares its dimming view instead of adding
// another.
void ZANActionSheetController::presentFromViewController(const std::shared_ptr<platform::ui::ViewController>& presenting,
                                                         bool animated, Completion completion) {
  if (!presenting) return;
  auto sheet = std::dynamic_pointer_cast<ZANBottomSheetController>(container_);
  if (auto presentingSheet = std::dynamic_pointer_cast<ZANBottomSheetController>(presenting); presentingSheet && sheet)
    sheet->setDimmingView(presentingSheet->dimmingView());
  // The hold ends when the container has left the screen, whoever dismissed it.
  std::weak_ptr<platform::ui::ViewController> weakContainer = container_;
  // The release handler reaches the container weakly so it does not keep its own container alive.
  auto release = [weakContainer] {
    if (auto container = weakContainer.lock()) zan_setPresentingSheetController(*container, nullptr);
  };
  if (auto popover = popoverViewController()) {
    popover->setPermittedArrowDirections(permittedArrowDirections_);
    popover->setMenuAnchor(anchorCorner_);
    popover->setSourceView(sourceView_);
    platform::ui::Rect rect{};
    // The source rect stays zero unless the offset has a non-negligible part and a source view is
    // set. For example, bounds {0,0,40,40} with offset {5,-3} give the rect {5,-3,40,40}.
    if (!(negligible(offset_.width) && negligible(offset_.height)) && sourceView_) {
      rect = sourceView_->bounds();
      rect.origin.x += offset_.width;
      rect.origin.y += offset_.height;
    }
    popover->setSourceRect(rect);
    popover->setDismissalEndedHandler(release);
  } else if (sheet) {
    sheet->setDismissalEndedHandler(release);
  }
  // The hold is set before presenting, so the controller stays alive even if the host drops its
  // own reference straight away.
  zan_setPresentingSheetController(*container_, shared_from_this());
  if (!presenting->presentViewController(container_, animated, std::move(completion)))
    zan_setPresentingSheetController(*container_, nullptr);  // refused: nothing holds it now
}

void ZANActionSheetController::dismissWithAction(const std::shared_ptr<ZANAction>& action, bool animated,
                                                 Completion completion) {
  // A container that is not presented has no presenting controller, so a second dismissal, or one
  // before presentation, does nothing.
  const auto presenting = container_->presentingViewController();
  if (!presenting) return;
  // The completion holds the controller until the callbacks below have run.
  auto self = shared_from_this();
  presenting->dismissViewController(animated, [self, action, completion = std::move(completion)] {
    // The order is: the handler, then each delegate form it answers, then the completion, and last
    // the release of the hold. The cancel flag is YES for a null action or one with the cancel
    // style, so choosing a destructive row reports NO.
    if (action && action->handler()) action->handler()(*action);
    if (auto delegate = self->delegate()) {
      if (delegate->respondsToActionSheetDidDisappear()) delegate->actionSheetDidDisappear(*self);
      if (delegate->respondsToActionSheetDidDisappearCancelAction())
        delegate->actionSheetDidDisappear(*self, !action || action->style() == ZANActionStyleCancel);
    }
    if (completion) completion();
    zan_setPresentingSheetController(*self->container_, nullptr);
  });
}

// A drag-down or tap outside the bottom sheet ends like a cancel: no handler runs and the delegate
// gets YES.
void ZANActionSheetController::bottomSheetControllerDidCancel(ZANBottomSheetController&) {
  dismissWithAction(nullptr, true);
}

void ZANActionSheetController::popoverViewControllerDidCancel(ZANPopoverViewController&) {
  dismissWithAction(nullptr, true);
}
