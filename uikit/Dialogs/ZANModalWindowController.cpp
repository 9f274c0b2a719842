// The modal window's life: made for the first modal, given back to the displaced key window and
// released after the last.
#include "uikit/Dialogs/ZANModalWindowController.h"

#include <algorithm>

#include "platform/ui/accessibility/accessibility_bus.h"

using platform::ui::Window;

namespace {

// Just below the system's alerts.
constexpr platform::ui::WindowLevel kModalWindowLevel = platform::ui::kWindowLevelAlert - 10;

}  // namespace

const std::shared_ptr<ZANModalWindowController>& ZANModalWindowController::sharedController() {
  static const std::shared_ptr<ZANModalWindowController> shared = [] {
    std::shared_ptr<ZANModalWindowController> controller(new ZANModalWindowController());
    controller->startObservingKeyWindow();
    return controller;
  }();
  return shared;
}

ZANModalWindowController::~ZANModalWindowController() {
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void ZANModalWindowController::startObservingKeyWindow() {
  std::weak_ptr<ZANModalWindowController> weak = weak_from_this();
  auto observe = [&](const char* name, bool becameKey) {
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, nullptr, [weak, becameKey](const platform::Notification& note) {
          if (auto self = weak.lock()) self->keyWindowChanged(note, becameKey);
        }));
  };
  observe(platform::ui::kWindowDidBecomeKeyNotification, true);
  observe(platform::ui::kWindowDidResignKeyNotification, false);
}

void ZANModalWindowController::keyWindowChanged(const platform::Notification& note, bool becameKey) {
  if (!window_ || !displacedKeyWindow_) return;
  const void* modalWindow = static_cast<const platform::ui::View*>(window_.get());
  if (note.object.get() != modalWindow) return;
  displacedKeyWindow_->setAccessibilityElementsHidden(becameKey);
}

const std::shared_ptr<Window>& ZANModalWindowController::window() {
  if (!window_) {
    auto window = std::make_shared<Window>(WindowFrameToCoverKeyWindowOrScreen());
    window->setWindowLevel(kModalWindowLevel);
    window->setHidden(true);
    modalViewController_ = std::make_shared<ZANModalWindowViewController>();
    window->setRootViewController(modalViewController_);
    window_ = std::move(window);
  }
  return window_;
}

std::vector<ZANModalWindowController::Modal> ZANModalWindowController::modalViewStack() const {
  return modalViewController_ ? modalViewController_->modalStack() : std::vector<Modal>{};
}

void ZANModalWindowController::setModalViewStackHidden(bool hidden) {
  if (!modalViewController_) return;
  for (const auto& modal : modalViewController_->modalStack()) modal->setHidden(hidden);
  modalViewController_->dimmingBackgroundView()->setHidden(hidden);
}

void ZANModalWindowController::presentModal(const Modal& modal) {
  if (!modal) return;
  const auto stack = modalViewStack();
  if (std::find(stack.begin(), stack.end(), modal) != stack.end()) return;
  // The window to give the key back to. A modal that arrives while the last one is still leaving
  // finds the key already given back, and takes it again from that window.
  if (!window_ || !displacedKeyWindow_) {
    auto key = platform::ui::keyWindow();
    if (key != window_) displacedKeyWindow_ = std::move(key);
  }
  const auto& modalWindow = window();
  modalWindow->setBackgroundColor(platform::ui::Color::clear());
  modalWindow->setAlpha(1);
  modalWindow->setUserInteractionEnabled(true);
  modalWindow->makeKeyAndVisible();
  modalViewController_->setDisplacedWindow(displacedKeyWindow_);
  modalViewController_->setNeedsStatusBarAppearanceUpdate();
  setModalViewStackHidden(false);
  modalViewController_->presentModal(modal);
  // The window's first layout pass, which later changes (a rotation) then follow by themselves.
  modalWindow->layoutIfNeeded();
}

void ZANModalWindowController::dismissModal(const Modal& modal, std::function<void()> animations,
                                            std::function<void(bool finished)> completion) {
  const auto stack = modalViewStack();
  if (!modal || std::find(stack.begin(), stack.end(), modal) == stack.end()) {
    if (completion) completion(false);
    return;
  }
  if (stack.size() == 1 && window_->isKeyWindow() && displacedKeyWindow_) {
    displacedKeyWindow_->makeKeyAndVisible();
    displacedKeyWindow_ = nullptr;
    modalViewController_->setDisplacedWindow(nullptr);
  }
  std::weak_ptr<ZANModalWindowController> weak = weak_from_this();
  // The controller the modal leaves: a later modal may bring a new one before an animated
  // removal ends, and that one must stay.
  std::weak_ptr<ZANModalWindowViewController> leaving = modalViewController_;
  modalViewController_->dismissModal(
      modal, std::move(animations), [weak, leaving, modal, completion = std::move(completion)](bool finished) {
        if (completion) completion(finished);
        auto self = weak.lock();
        auto controller = leaving.lock();
        if (self && controller && controller == self->modalViewController_ && controller->modalStack().empty())
          self->takeDownWindow(modal);
      });
}

void ZANModalWindowController::takeDownWindow(const Modal& dismissed) {
  auto window = std::move(window_);
  window_ = nullptr;
  window->setUserInteractionEnabled(false);
  window->setHidden(true);
  window->setRootViewController(nullptr);
  setModalViewStackHidden(false);
  modalViewController_ = nullptr;
  // Kept only while the modal window is up: the application's window is not ours to hold.
  if (displacedKeyWindow_) displacedKeyWindow_->setAccessibilityElementsHidden(false);
  displacedKeyWindow_ = nullptr;

  auto focus = dismissed->viewToReceiveVoiceOverFocusAfterDismissal();
  if (dismissed->shouldPostScreenChangeNotificationOnDismiss() == false) return;
  platform::ui::AccessibilityArgument argument;
  if (focus) argument = std::shared_ptr<platform::ui::Accessible>(focus);
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged, argument);
}
