/*
 * Works out which screen is on top and when it has settled. identityNow checks in order for a
 * dialog, the loading shield, the web sign-in, then the view controller classes, and builds a text
 * identity. poll compares that identity with the last one to begin a new appearance. It then waits
 * for kStill, a loaded page and the end of finite animations, giving up on the animations after
 * kLongestTransition. topDialog and topScreen are also used by the host screens.
 */
#include "tools/mainapp/signin/screens.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOExternalBrowserViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace mainapp_signin {

namespace {

// A screen that has stayed on top this long has had its transition begin (a navigation shows a
// change on the next turn of the main loop) and a quick answer of the provider take it away again.
constexpr std::chrono::milliseconds kStill{350};
// Past this, a screen counts as settled even with an animation running all the while (one kept on
// its layer after it finished).
constexpr std::chrono::seconds kLongestTransition{2};

std::shared_ptr<platform::ui::Window> shownDialogWindow() {
  const auto& modals = ZANModalWindowController::sharedController();
  auto window = modals->existingWindow();
  // The dialogs' window counts only when it exists, is visible and has a modal on its stack.
  return window && !window->isHidden() && !modals->modalViewStack().empty() ? window : nullptr;
}

// Whether a finite animation runs on the layer or below it.
bool runsFiniteAnimation(platform::ui::Layer& layer) {
  // Looks through every sublayer recursively. Animations with an infinite active duration, such as
  // endless spinners, do not count.
  if (auto* animations = platform::ui::LayerAnimations::existing(layer)) {
    for (const auto& key : animations->animationKeys()) {
      const auto animation = animations->animationForKey(key);
      if (animation && std::isfinite(animation->activeDuration())) return true;
    }
  }
  for (const auto& sublayer : layer.sublayers())
    if (sublayer && runsFiniteAnimation(*sublayer)) return true;
  return false;
}

std::shared_ptr<SSOSignInViewController> webSignIn(const platform::ui::Window& window) {
  return std::dynamic_pointer_cast<SSOSignInViewController>(topScreen(window));
}

}  // namespace

std::shared_ptr<ZANAlertView> topDialog() {
  if (!shownDialogWindow()) return nullptr;
  const auto stack = ZANModalWindowController::sharedController()->modalViewStack();
  // The last entry of the stack is on top; it is null if that entry is not an alert view.
  return stack.empty() ? nullptr : std::dynamic_pointer_cast<ZANAlertView>(stack.back());
}

std::shared_ptr<platform::ui::ViewController> topScreen(const platform::ui::Window& window) {
  auto top = window.rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top)) return navigation->topViewController();
  if (auto sheet = std::dynamic_pointer_cast<ZANBottomSheetController>(top)) return sheet->contentViewController();
  return top;
}

ScreenWatch::ScreenWatch(std::shared_ptr<platform::ui::Window> window, std::shared_ptr<SSOInterfaceController> controller)
    : window_(std::move(window)), controller_(std::move(controller)), since_(std::chrono::steady_clock::now()) {}

std::string ScreenWatch::identityNow(Screen& screen) const {
  // Records the name and object in screen and returns "name@pointer". The same kind of screen with
  // another object therefore gets a new identity.
  auto named = [&screen](const char* name, const void* object) {
    screen.name = name;
    screen.object = object;
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", object);
    return std::string(name) + "@" + pointer;
  };
  if (shownDialogWindow()) {
    const auto stack = ZANModalWindowController::sharedController()->modalViewStack();
    // shownDialogWindow has just checked that the stack is not empty.
    return named("dialog", stack.back().get());
  }
  if (const auto& shield = controller_->loadingShieldView(); shield && shield->superview()) return named("shield", shield.get());
  const auto top = topScreen(*window_);
  if (auto web = std::dynamic_pointer_cast<SSOSignInViewController>(top)) {
    // Each page the web sign-in shows is a screen of its own.
    std::string identity = named("web-sign-in", web.get());
    if (const auto& view = web->webView()) {
      // Adding the URL and a hash of the HTML gives each page change a new identity, even when the
      // controller stays the same.
      identity += " " + (view->documentURL() ? view->documentURL()->absoluteString() : std::string()) + " " +
                  std::to_string(std::hash<std::string>{}(view->documentHTML()));
    }
    return identity;
  }
  if (std::dynamic_pointer_cast<SSOAccountSelectorViewController>(top)) return named("selector", top.get());
  if (std::dynamic_pointer_cast<SSOExternalBrowserViewController>(top)) return named("browser", top.get());
  if (std::dynamic_pointer_cast<SSOExpressSignInViewController>(top)) return named("express", top.get());
  if (std::dynamic_pointer_cast<SSOAccountManagerViewController>(top)) return named("manager", top.get());
  if (std::dynamic_pointer_cast<SSOAccountDetailsViewController>(top)) return named("details", top.get());
  // Host screens have a null object, so they all share one identity.
  return named("host", nullptr);
}

bool ScreenWatch::isAnimating() const {
  if (window_->layer() && runsFiniteAnimation(*window_->layer())) return true;
  const auto dialogs = shownDialogWindow();
  return dialogs && dialogs->layer() && runsFiniteAnimation(*dialogs->layer());
}

bool ScreenWatch::isLoading() const {
  if (current_.name != "web-sign-in") return false;
  const auto web = webSignIn(*window_);
  // Only the web sign-in can be loading. A missing web view or URL counts as loading.
  return !web || !web->webView() || !web->webView()->documentURL() || web->webView()->isLoading();
}

bool ScreenWatch::poll() {
  const auto now = std::chrono::steady_clock::now();
  Screen screen;
  const auto identity = identityNow(screen);
  // An appearance of 0 forces the first poll to start appearance 1. A change always returns false,
  // so a new screen never settles on the poll that finds it.
  if (identity != identity_ || current_.appearance == 0) {
    identity_ = identity;
    screen.appearance = current_.appearance + 1;
    current_ = screen;
    since_ = now;
    animatingSince_.reset();
    return false;
  }
  if (!isAnimating()) {
    animatingSince_.reset();
  } else if (!animatingSince_) {
    animatingSince_ = now;
  }
  // Example: the screen has been on top for 400 ms with its page loaded and an animation started 1
  // s ago, so it is not settled yet. Once that animation has run for 2 s, the screen counts as
  // settled.
  if (now - since_ < kStill || isLoading()) return false;
  return !animatingSince_ || now - *animatingSince_ >= kLongestTransition;
}

}  // namespace mainapp_signin
