// The modal window's root controller: its stack of modals, the dimming, and the questions it
// passes on to the application's controllers below.
#include "uikit/Dialogs/ZANModalWindowViewController.h"

#include <algorithm>

#include "platform/base/notification_center.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/window/screen.h"
#include "uikit/Dialogs/ZANDialogsInternal.h"

using platform::ui::InterfaceOrientation;
using platform::ui::InterfaceOrientationMask;
using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewAnimation;
using platform::ui::ViewController;

namespace {

// The dimming alpha used when the modal's backgroundDimAlpha() is empty; presentModal fades the
// dimming view to it over the modal's show duration.
constexpr double kDefaultDimAlpha = 0.5;
// Points added on every side of the view's bounds: bounds of 0,0,320,480 give a dimming frame of
// -40,-40,400,560.
constexpr double kDimmingOverhang = 40;

// Every stack notification goes to the default centre with the modal as its object; the info
// dictionary is empty unless the caller passes one.
void post(const char* name, const ZANModalWindowViewController::Modal& modal, platform::InfoDictionary info = {}) {
  platform::NotificationCenter::defaultCenter().post(name, modal, std::move(info));
}

// Runs `ask` with `flag` set, unless it is set already (the question came back to us).
template <class T, class Ask>
T forwarded(bool& flag, T fallback, Ask ask) {
  if (flag) return fallback;
  flag = true;
  T answer = ask();
  // Clearing the flag after the answer lets the next outside question be forwarded again.
  flag = false;
  return answer;
}

}  // namespace

Rect WindowFrameToCoverKeyWindowOrScreen() {
  // A key window's frame is taken as it is, without looking at the device orientation.
  if (auto key = platform::ui::keyWindow()) return key->frame();
  Rect bounds = platform::ui::Screen::main().bounds();
  // Only the device orientation decides the swap. Bounds 320 wide and 568 high, with the device
  // held LandscapeLeft, come back 568 wide and 320 high; any other orientation keeps them
  // unchanged.
  const auto device = platform::ui::Interface::shared().deviceOrientation();
  if (device == platform::ui::DeviceOrientation::LandscapeLeft || device == platform::ui::DeviceOrientation::LandscapeRight)
    std::swap(bounds.size.width, bounds.size.height);
  return bounds;
}

// The dimming view is made here and not in loadView, so dimmingBackgroundView() is non-null before
// the view loads. It starts fully transparent, and its flexible width and height keep it covering
// the view when the bounds change.
ZANModalWindowViewController::ZANModalWindowViewController() : dimmingBackgroundView_(std::make_shared<View>()) {
  dimmingBackgroundView_->setBackgroundColor(platform::ui::Color::black());
  dimmingBackgroundView_->setAlpha(0);
  dimmingBackgroundView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                              platform::ui::kAutoresizingFlexibleHeight);
}

void ZANModalWindowViewController::loadView() {
  auto view = std::make_shared<View>(WindowFrameToCoverKeyWindowOrScreen());
  view->setAutoresizesSubviews(true);
  view->setBackgroundColor(platform::ui::Color::clear());
  // Index 0 keeps the dimming below every modal, since presentModal adds each modal on top with
  // addSubview.
  view->insertSubview(dimmingBackgroundView_, 0);
  setView(view);
}

Rect ZANModalWindowViewController::dimmingBackgroundViewFrame() {
  const Rect bounds = view()->bounds();
  return {bounds.minX() - kDimmingOverhang, bounds.minY() - kDimmingOverhang, bounds.width() + 2 * kDimmingOverhang,
          bounds.height() + 2 * kDimmingOverhang};
}

void ZANModalWindowViewController::updateModal(ZANModalPresentation& modal, Rect frame) {
  // The frame is set before sizeToFit, so sizeToFit starts from the bounds the caller passes.
  modal.setFrame(frame);
  modal.sizeToFit();
}

void ZANModalWindowViewController::updateStatusBar() { setNeedsStatusBarAppearanceUpdate(); }

void ZANModalWindowViewController::presentModal(const Modal& modal) {
  // The will notification goes out before the previous top hides its dialog and before the new
  // modal enters the stack.
  post(kZANModalWindowControllerWillAddModalNotification, modal);
  // The previous top stays in the stack and in the view; only its dialog is dismissed, without
  // animation, and dismissModal reveals it again when the modal above it leaves.
  if (auto top = topModal()) top->dismissDialog(false);
  modalStack_.push_back(modal);
  view()->addSubview(modal);
  updateStatusBar();
  updateModal(*modal, view()->bounds());
  if (modal->shouldDimBackground()) {
    // The dimming frame is recomputed for each dimmed presentation from the current bounds.
    dimmingBackgroundView_->setFrame(dimmingBackgroundViewFrame());
    const double alpha = modal->backgroundDimAlpha().value_or(kDefaultDimAlpha);
    auto dimming = dimmingBackgroundView_;
    ViewAnimation::animate(
        modal->showAnimationDuration(), [dimming, alpha] { dimming->setAlpha(alpha); },
        [modal](bool) { post(kZANModalWindowControllerDidAddModalNotification, modal); });
  } else {
    // A modal without dimming clears any dimming left by the modal below it.
    dimmingBackgroundView_->setAlpha(0);
    post(kZANModalWindowControllerDidAddModalNotification, modal);
  }
}

void ZANModalWindowViewController::dismissModal(const Modal& modal, std::function<void()> animations,
                                                std::function<void(bool finished)> completion) {
  auto found = std::find(modalStack_.begin(), modalStack_.end(), modal);
  if (!modal || found == modalStack_.end()) {
    completion(false);
    return;
  }
  // Read before the erase, which invalidates found.
  const bool wasTop = found + 1 == modalStack_.end();
  modalStack_.erase(found);
  // After the erase, topModal() is the modal that will be on top, or null when the stack has just
  // become empty.
  const Modal next = topModal();
  platform::InfoDictionary info;
  if (next) info.emplace(kZANModalWindowControllerWillRemoveNextModalKey, next);
  post(kZANModalWindowControllerWillRemoveModalNotification, modal, std::move(info));

  if (next) {
    // Another modal stays: this one leaves at once, and the one now on top shows its dialog again.
    modal->removeFromSuperview();
    // Removing a modal from under the top leaves the top's dialog as it was.
    if (wasTop) next->revealDialog();
    completion(true);
    return;
  }
  auto finish = [modal, completion = std::move(completion)](bool finished) {
    // The caller's completion runs before the modal leaves its superview and before the did-remove
    // notification.
    completion(finished);
    modal->removeFromSuperview();
    post(kZANModalWindowControllerDidRemoveModalNotification, modal);
  };
  if (!animations) {
    finish(true);
    return;
  }
  auto dimming = dimmingBackgroundView_;
  // The caller's animations and the dimming fade share one keyframe animation of the modal's hide
  // duration, and finish receives its finished flag.
  ViewAnimation::animateKeyframes(
      modal->hideAnimationDuration(), 0, 0,
      [animations = std::move(animations), dimming] {
        animations();
        dimming->setAlpha(0);
      },
      std::move(finish));
}

void ZANModalWindowViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  const Rect bounds = view()->bounds();
  // Layout passes with the same bounds skip all work; only a change of size or origin refits and
  // repositions every modal.
  if (bounds == previousBounds_) return;
  previousBounds_ = bounds;
  // The loop runs over a copy, so it stays valid if a modal's callbacks change modalStack_.
  for (const auto& modal : std::vector<Modal>(modalStack_)) {
    updateModal(*modal, bounds);
    modal->reposition();
  }
}

void ZANModalWindowViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  ViewController::willRotateToInterfaceOrientation(orientation, duration);
  for (const auto& modal : std::vector<Modal>(modalStack_)) modal->willRotateToInterfaceOrientation(orientation, duration);
}

void ZANModalWindowViewController::didRotateFromInterfaceOrientation(InterfaceOrientation from) {
  ViewController::didRotateFromInterfaceOrientation(from);
  // The dimming frame is recomputed from the new bounds only here; between rotations, the
  // autoresizing mask keeps it sized.
  dimmingBackgroundView_->setFrame(dimmingBackgroundViewFrame());
  for (const auto& modal : std::vector<Modal>(modalStack_)) modal->didRotateFromInterfaceOrientation(from);
}

// --- The displaced controllers ------------------------------------------------------------------

std::shared_ptr<ViewController> ZANModalWindowViewController::displacedRootViewController() const {
  return displacedWindow_ ? displacedWindow_->rootViewController() : nullptr;
}

std::shared_ptr<ViewController> ZANModalWindowViewController::displacedTopViewController() const {
  auto top = displacedRootViewController();
  while (top) {
    auto presented = top->presentedViewController();
    // The walk stops at a controller with nothing presented, or at one that reports itself as
    // presented, which would otherwise loop forever.
    if (!presented || presented == top) break;
    top = presented;
  }
  return top;
}

std::shared_ptr<ViewController> ZANModalWindowViewController::displacedFullscreenViewController() const {
  auto root = displacedRootViewController();
  auto fullscreen = root;
  // This walks the same presented chain but keeps the last full-screen controller, so a controller
  // presented in another style does not replace it.
  for (auto c = root ? root->presentedViewController() : nullptr; c && c != root; c = c->presentedViewController()) {
    if (c->modalPresentationStyle() == platform::ui::ModalPresentationStyle::FullScreen) fullscreen = c;
    if (c->presentedViewController() == c) break;
  }
  return fullscreen;
}

std::shared_ptr<ViewController> ZANModalWindowViewController::targetViewControllerForInterfaceOrientationQuery() const {
  auto target = displacedTopViewController();
  // If the displaced chain ends at this controller, forwarding would ask itself, so nullptr makes
  // the caller answer with the base class.
  if (!target || target.get() == this) return nullptr;
  return target;
}

bool ZANModalWindowViewController::shouldAutorotate() const {
  auto target = targetViewControllerForInterfaceOrientationQuery();
  if (!target) return ViewController::shouldAutorotate();
  // The base class answer is the fallback when the target's answer leads back here.
  return forwarded(forwardingShouldAutorotate_, ViewController::shouldAutorotate(),
                   [&] { return target->shouldAutorotate(); });
}

InterfaceOrientationMask ZANModalWindowViewController::supportedInterfaceOrientations() const {
  auto target = targetViewControllerForInterfaceOrientationQuery();
  if (!target) return ViewController::supportedInterfaceOrientations();
  return forwarded(forwardingSupportedOrientations_, ViewController::supportedInterfaceOrientations(),
                   [&] { return target->supportedInterfaceOrientations(); });
}

InterfaceOrientation ZANModalWindowViewController::preferredInterfaceOrientationForPresentation() const {
  auto target = targetViewControllerForInterfaceOrientationQuery();
  if (!target) return ViewController::preferredInterfaceOrientationForPresentation();
  return forwarded(forwardingPreferredOrientation_, ViewController::preferredInterfaceOrientationForPresentation(),
                   [&] { return target->preferredInterfaceOrientationForPresentation(); });
}

bool ZANModalWindowViewController::prefersStatusBarHidden() const {
  auto decider = zan_deepestChildViewControllerForStatusBarHidden(displacedFullscreenViewController());
  // Without a decider, or when the decider is this controller, the status bar is shown.
  if (!decider || decider.get() == this) return false;
  return forwarded(forwardingStatusBarHidden_, false, [&] { return decider->prefersStatusBarHidden(); });
}

platform::ui::StatusBarStyle ZANModalWindowViewController::preferredStatusBarStyle() const {
  auto decider = zan_deepestChildViewControllerForStatusBarStyle(displacedFullscreenViewController());
  // The same rule as prefersStatusBarHidden: with no decider, or this controller as decider, the
  // default style applies.
  if (!decider || decider.get() == this) return platform::ui::StatusBarStyle::Default;
  return forwarded(forwardingStatusBarStyle_, platform::ui::StatusBarStyle::Default,
                   [&] { return decider->preferredStatusBarStyle(); });
}
