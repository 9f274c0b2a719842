#include "platform/ui/window/window.h"

#include <algorithm>

#include "platform/base/notification_center.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {
namespace {

// Windows alive, in creation order; each removes itself when it goes away.
std::vector<Window*>& allWindows() {
  static std::vector<Window*> windows;
  return windows;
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

Window::Window(Rect frame) : View(frame) {
  layer()->setHidden(true);
  allWindows().push_back(this);
}

Window::~Window() {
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
  View::setHidden(hidden);
  if (hidden && isKeyWindow()) {
    keyWindowSlot() = nullptr;
    resignKeyWindow();
    post(kWindowDidResignKeyNotification, *this);
  }
  post(hidden ? kWindowDidBecomeHiddenNotification : kWindowDidBecomeVisibleNotification, *this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  rootViewController_ = std::move(controller);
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
