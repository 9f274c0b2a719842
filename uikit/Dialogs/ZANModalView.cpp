// The modal view's life, its forwarded settings, showing and hiding through the shared modal
// window, the background tap and the application-background dismissal. Its add-action operations
// are in ZANModalViewActions.cpp.
#include "uikit/Dialogs/ZANModalView.h"

#include "platform/base/application.h"
#include "platform/ui/window/window.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

using platform::ui::Rect;

// Lets the background recogniser see only touches outside the card.
class ZANModalView::TapDelegate : public platform::ui::GestureRecognizerDelegate {
 public:
  // Holds its owner by reference; the owner's destructor detaches this delegate from the
  // recogniser before the owner goes.
  explicit TapDelegate(ZANModalView& owner) : owner_(owner) {}
  // No card means every touch reaches the background tap; otherwise the touch is converted into
  // card coordinates and refused inside the card's bounds. Example: bounds at (0,0) of 300 by 200,
  // a touch at (310, 50) lies outside, so the recogniser gets it.
  std::optional<bool> shouldReceiveTouch(platform::ui::GestureRecognizer&, const platform::ui::Touch& touch) override {
    const auto& card = owner_.dialogView();
    if (!card) return true;
    return !card->bounds().contains(touch.locationInView(card.get()));
  }

 private:
  ZANModalView& owner_;
};

namespace {

// Zero rect without a key window or root view controller, so the modal then starts at zero size.
Rect keyWindowRootBounds() {
  auto key = platform::ui::keyWindow();
  if (!key || !key->rootViewController()) return {};
  return key->rootViewController()->view()->bounds();
}

}  // namespace

// Two steps because assemble() uses shared_from_this, which works only once a shared pointer owns
// the view; the protected constructor rules out make_shared.
std::shared_ptr<ZANModalView> ZANModalView::make(const std::shared_ptr<ZANModalTarget>& target) {
  std::shared_ptr<ZANModalView> view(new ZANModalView(target));
  view->assemble();
  return view;
}

ZANModalView::ZANModalView(const std::shared_ptr<ZANModalTarget>& target)
    : ZANModalPresentation(keyWindowRootBounds()), target_(target) {
  // Flexible width and height keep the view covering its superview; the modal accessibility flag
  // makes the screen reader ignore the views behind it.
  setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setAccessibilityViewIsModal(true);
}

void ZANModalView::assemble() {
  // The tap closure holds the view weakly: the view owns the recogniser, so a strong capture would
  // keep the view alive through its own member.
  std::weak_ptr<ZANModalView> weak = sharedAs<ZANModalView>();
  tap_ = std::make_shared<platform::ui::TapGestureRecognizer>();
  tap_->addTarget(nullptr, [weak](platform::ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->didTapBackground();
  });
  tapDelegate_ = std::make_shared<TapDelegate>(*this);
  tap_->setDelegate(tapDelegate_);
  addGestureRecognizer(tap_);

  // The card starts at the modal's full bounds until sizeToFit refits it; radius 8, offset 2 down
  // and opacity 0.1 give its resting shadow.
  dialogView_ = ZANDialogView::make(bounds());
  auto& layer = *dialogView_->layer();
  layer.setShadowRadius(8);
  layer.setShadowOffset({0, 2});
  layer.setShadowOpacity(0.1);
  addSubview(dialogView_);
}

ZANModalView::~ZANModalView() {
  // Detaching keeps the recogniser, which backgroundTapRecognizer() can hand out, from asking a
  // delegate whose owner is being destroyed.
  if (tap_) tap_->setDelegate({});
  // With false the observer is removed and the call returns before sharedAs, which is not usable
  // during destruction.
  setShouldDismissOnApplicationBackground(false);
}

// --- Forwarded settings -------------------------------------------------------------------------

std::optional<platform::ui::Color> ZANModalView::dialogBackgroundColor() const {
  // Getters answer defaults without a card (no colour, false, nullptr group, opacity 1.0); setters
  // then drop the value and store nothing for a later card.
  return dialogView_ ? dialogView_->backgroundColor() : std::nullopt;
}
void ZANModalView::setDialogBackgroundColor(std::optional<Color> color) {
  if (dialogView_) dialogView_->setBackgroundColor(color);
}
bool ZANModalView::colorizeActionButtons() const { return dialogView_ && dialogView_->colorizeActionButtons(); }
void ZANModalView::setColorizeActionButtons(bool colorize) {
  if (dialogView_) dialogView_->setColorizeActionButtons(colorize);
}
ZANDialogView::Group ZANModalView::actionButtonColorGroup() const {
  return dialogView_ ? dialogView_->actionButtonColorGroup() : nullptr;
}
void ZANModalView::setActionButtonColorGroup(ZANDialogView::Group group) {
  if (dialogView_) dialogView_->setActionButtonColorGroup(std::move(group));
}
std::optional<platform::ui::Color> ZANModalView::actionButtonTitleColor() const {
  return dialogView_ ? dialogView_->actionButtonTitleColor() : std::nullopt;
}
void ZANModalView::setActionButtonTitleColor(std::optional<Color> color) {
  if (dialogView_) dialogView_->setActionButtonTitleColor(color);
}
std::optional<platform::ui::Color> ZANModalView::actionButtonIconColor() const {
  return dialogView_ ? dialogView_->actionButtonIconColor() : std::nullopt;
}
void ZANModalView::setActionButtonIconColor(std::optional<Color> color) {
  if (dialogView_) dialogView_->setActionButtonIconColor(color);
}
double ZANModalView::actionButtonOpacity() const { return dialogView_ ? dialogView_->actionButtonOpacity() : 1.0; }
void ZANModalView::setActionButtonOpacity(double opacity) {
  if (dialogView_) dialogView_->setActionButtonOpacity(opacity);
}

// --- Showing and hiding -------------------------------------------------------------------------

void ZANModalView::prepareToShow() {
  // Needs a view made through make(); the modal window then holds it strongly while it is in its
  // stack.
  ZANModalWindowController::sharedController()->presentModal(sharedAs<ZANModalPresentation>());
}

void ZANModalView::dismissWithAnimations(std::function<void()> animations,
                                         std::function<void(bool finished)> completion) {
  ZANModalWindowController::sharedController()->dismissModal(sharedAs<ZANModalPresentation>(), std::move(animations),
                                                             std::move(completion));
}

double ZANModalView::showAnimationDuration() const { return ZANDialogsUseKorvelAppearance() ? 0.2 : 0.3; }
double ZANModalView::hideAnimationDuration() const { return ZANDialogsUseKorvelAppearance() ? 0.15 : 0.3; }

void ZANModalView::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation, double) {
  if (!dialogView_) return;
  // The saved value (0.1 after assemble unless changed) is what didRotateFromInterfaceOrientation
  // restores, so that call must follow this one, or it sets the initial 0.
  savedShadowOpacity_ = dialogView_->layer()->shadowOpacity();
  dialogView_->layer()->setShadowOpacity(0);
}

void ZANModalView::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation) {
  if (!dialogView_) return;
  dialogView_->layer()->setShadowOpacity(savedShadowOpacity_);
  dialogView_->flashScrollIndicators();
}

// --- Other operations ---------------------------------------------------------------------------

void ZANModalView::setShouldDismissOnApplicationBackground(bool dismiss) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The old observer is removed first, so repeated YES keeps only one and NO leaves none.
  if (backgroundObserver_) {
    center.removeObserver(*backgroundObserver_);
    backgroundObserver_.reset();
  }
  if (!dismiss) return;
  std::weak_ptr<ZANModalView> weak = sharedAs<ZANModalView>();
  // Held weakly so the notification center does not keep the view alive; the dismissal runs as a
  // cancel.
  backgroundObserver_ = center.addObserver(platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                           [weak](const platform::Notification&) {
                                             if (auto self = weak.lock()) self->dismissDueToApplicationBackground();
                                           });
}

void ZANModalView::applyContainerShadowToLayer(platform::ui::Layer& layer) {
  // Layers of any other class fail the cast and keep their shadow.
  if (auto* shadow = dynamic_cast<PVXShadowLayer*>(&layer)) shadow->setElevation(24);
}

void ZANModalView::sizeToFit() {
  View::sizeToFit();
  if (dialogView_) dialogView_->sizeToFit();
}

void ZANModalView::didTapBackground() {
  // The flag starts false, so a background tap does nothing until
  // setShouldDismissOnBackgroundTap(true); then it dismisses as a cancel.
  if (shouldDismissOnBackgroundTap_) dismissWithCancelAction(true);
}
