#include "platform/ui/window/window.h"

#include <algorithm>

#include "platform/base/application.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {
namespace {

// Windows alive, in creation order; each removes itself when it goes away. Never destroyed: a
// window held by a static object (an app object's window) goes after the statics made before it,
// and must still find the list then.
std::vector<Window*>& allWindows() {
  static auto* windows = new std::vector<Window*>;
  return *windows;
}

Window*& keyWindowSlot() {
  static Window* key = nullptr;
  return key;
}

void post(const char* name, Window& window) {
  NotificationCenter::defaultCenter().post(name, window.weak_from_this().lock());
}

}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(Rect frame) : View(frame), orientation_(Interface::shared().statusBarOrientation()) {
  layer()->setHidden(true);
  allWindows().push_back(this);
  auto& center = NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kApplicationDidChangeStatusBarOrientationNotification, nullptr, nullptr,
                                          [this](const Notification&) { interfaceDidRotate(); }));
  observers_.push_back(center.addObserver(kApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
                                          [this](const Notification&) {
                                            for (auto c = rootViewController_; c; c = c->presentedViewController())
                                              c->didReceiveMemoryWarning();
                                          }));
}

Window::~Window() {
  for (const auto& token : observers_) NotificationCenter::defaultCenter().removeObserver(token);
  auto& windows = allWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (keyWindowSlot() == this) keyWindowSlot() = nullptr;
  // The first responder is asked to resign (a text input puts the keyboard away), and loses the
  // status even when it declines: it is still alive here, as the window's subviews are.
  if (Responder* responder = firstResponder_) {
    if (!responder->resignFirstResponder()) responder->forgetFirstResponder();
  }
}

bool Window::isKeyWindow() const { return keyWindowSlot() == this; }

void Window::makeKeyWindow() {
  Window* previous = keyWindowSlot();
  if (previous == this) return;
  keyWindowSlot() = this;
  if (previous) {
    previous->resignKeyWindow();
    post(kWindowDidResignKeyNotification, *previous);
  }
  becomeKeyWindow();
  post(kWindowDidBecomeKeyNotification, *this);
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

void Window::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  // The controllers on screen in this window (the root and those presented over it) appear and
  // disappear with it.
  std::vector<std::shared_ptr<ViewController>> shown;
  for (auto c = rootViewController_; c; c = c->presentedViewController()) {
    auto view = c->viewIfLoaded();
    if (view && view->window().get() == this) shown.push_back(c);
  }
  for (const auto& c : shown) c->beginAppearanceTransition(!hidden, false);
  View::setHidden(hidden);
  for (const auto& c : shown) c->endAppearanceTransition();
  if (hidden && isKeyWindow()) {
    keyWindowSlot() = nullptr;
    resignKeyWindow();
    post(kWindowDidResignKeyNotification, *this);
  }
  post(hidden ? kWindowDidBecomeHiddenNotification : kWindowDidBecomeVisibleNotification, *this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (controller == rootViewController_) return;
  bool visible = !isHidden();
  if (auto old = std::move(rootViewController_)) {
    rootViewController_.reset();
    if (visible) old->beginAppearanceTransition(false, false);
    if (auto view = old->viewIfLoaded(); view && view->superview().get() == this) view->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  auto keep = rootViewController_;
  const auto& view = keep->view();
  view->setFrame(bounds());
  view->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  if (visible) keep->beginAppearanceTransition(true, false);
  insertSubview(view, 0);  // under anything presented over the window
  if (visible) keep->endAppearanceTransition();
}

// A window over the whole screen turns with the interface: it takes the screen's new bounds, and its
// root controller hears of the rotation and of its view's new size.
void Window::interfaceDidRotate() {
  InterfaceOrientation from = orientation_;
  InterfaceOrientation to = Interface::shared().statusBarOrientation();
  orientation_ = to;
  if (from == to || !rootViewController_) return;
  Rect screen = Screen::main().bounds();
  Rect before = isLandscape(from) == isLandscape(to) ? screen : Rect{0, 0, screen.height(), screen.width()};
  if (frame() != before) return;
  auto root = rootViewController_;
  // Everything in the window follows its new size at once but the root view, which the rotation
  // animates there.
  auto rootView = root->viewIfLoaded();
  Rect rootFrame = rootView ? rootView->frame() : Rect{};
  ViewAnimation::performWithoutAnimation([&] {
    setFrame(screen);
    if (rootView && rootView->superview().get() == this) rootView->setFrame(rootFrame);
  });
  root->performRotation(to, from, bounds().size, kRotationDuration);
}

void Window::treeNeedsLayout() {
  // One pass on the next turn of the main run loop, however many views asked for it.
  if (layoutScheduled_) return;
  std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired()) return;  // still being made; the first pass comes with the next request
  layoutScheduled_ = true;
  MainQueue::instance()->async([weak] {
    auto view = weak.lock();
    if (!view) return;
    static_cast<Window&>(*view).layoutScheduled_ = false;
    view->layoutIfNeeded();
  });
}

std::vector<std::shared_ptr<Window>> applicationWindows() {
  std::vector<std::shared_ptr<Window>> windows;
  for (Window* w : allWindows())
    if (auto held = std::static_pointer_cast<Window>(w->weak_from_this().lock())) windows.push_back(std::move(held));
  std::stable_sort(windows.begin(), windows.end(),
                   [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
  return windows;
}

std::shared_ptr<Window> keyWindow() {
  Window* key = keyWindowSlot();
  if (!key) return nullptr;
  return std::static_pointer_cast<Window>(key->weak_from_this().lock());
}

}  // namespace platform::ui
