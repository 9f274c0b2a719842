// The keyboard's shown state and its show and hide announcements.
#include "platform/ui/keyboard/on_screen_keyboard.h"

#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {

namespace {

// The docked keyboard's height in points, upright and on its side.
constexpr double kPortraitHeight = 216;
// This height is used when the screen is wider than it is tall.
constexpr double kLandscapeHeight = 162;
constexpr double kDuration = 0.25;
constexpr int kKeyboardCurve = 7;

}  // namespace

OnScreenKeyboard& OnScreenKeyboard::shared() {
  // A function-local static, created on the first call.
  static OnScreenKeyboard keyboard;
  return keyboard;
}

// While the keyboard is hidden, the frame is an empty Rect.
Rect OnScreenKeyboard::frame() const { return visible_ ? shownFrame_ : Rect{}; }

Rect OnScreenKeyboard::dockedFrame() {
  Rect screen = Screen::main().bounds();
  // For example, an 800 x 600 screen is landscape, so the keyboard is 162 high with its top at
  // maxY - 162.
  double height = screen.width() > screen.height() ? kLandscapeHeight : kPortraitHeight;
  return {screen.minX(), screen.maxY() - height, screen.width(), height};
}

void OnScreenKeyboard::inputBegan() {
  // Input that begins again under a hand-over cancels its pending hide, so the keyboard stays up.
  if (handOver_) handOver_->hideDeferred_ = false;
  if (!visible_) show();
}

void OnScreenKeyboard::inputEnded() {
  if (!visible_) return;
  if (handOver_) {
    // While a HandOver exists, the hide waits for its destructor.
    handOver_->hideDeferred_ = true;
    return;
  }
  hide();
}

void OnScreenKeyboard::show() {
  shownFrame_ = dockedFrame();
  // The keyboard starts one height lower, just off the bottom edge of the screen.
  Rect below = shownFrame_.offsetBy(0, shownFrame_.height());
  visible_ = true;
  NotificationCenter& center = center_ ? *center_ : NotificationCenter::defaultCenter();
  postKeyboardShow({below, shownFrame_, kDuration, kKeyboardCurve}, center);
}

void OnScreenKeyboard::hide() {
  Rect from = shownFrame_;
  // visible_ is cleared before posting, so observers that read frame() already see it empty.
  visible_ = false;
  NotificationCenter& center = center_ ? *center_ : NotificationCenter::defaultCenter();
  postKeyboardHide({from, from.offsetBy(0, from.height()), kDuration, kKeyboardCurve}, center);
}

// Hand-overs nest like a stack: each saves the current one and restores it when destroyed.
OnScreenKeyboard::HandOver::HandOver() : outer_(OnScreenKeyboard::shared().handOver_) {
  OnScreenKeyboard::shared().handOver_ = this;
}

OnScreenKeyboard::HandOver::~HandOver() {
  OnScreenKeyboard& keyboard = OnScreenKeyboard::shared();
  keyboard.handOver_ = outer_;
  // inputEnded hands the deferred hide to the outer hand-over if there is one; otherwise it hides
  // a visible keyboard.
  if (hideDeferred_) keyboard.inputEnded();
}

}  // namespace platform::ui
