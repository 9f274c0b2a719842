// The on-screen keyboard itself: shown while a text input that takes typing is first responder,
// hidden when it resigns, announced with the keyboard notifications of keyboard.h.
//
// Main thread only. One keyboard per process, docked at the bottom of the main screen; its frames
// are in screen coordinates. Text views and text fields drive it; nothing else needs to.
#pragma once

#include "platform/base/notification_center.h"
#include "platform/ui/geometry/rect.h"

namespace platform::ui {

class OnScreenKeyboard {
 public:
  static OnScreenKeyboard& shared();

  bool isVisible() const { return visible_; }
  // Where the keyboard covers the screen; the zero rectangle while it is hidden.
  Rect frame() const;
  // The docked frame for the screen's current size and orientation.
  static Rect dockedFrame();

  // A text input took first-responder status: shows the keyboard unless it is up already.
  void inputBegan();
  // A text input gave it up: hides the keyboard, unless another input is taking over (HandOver).
  void inputEnded();

  // Held by a text input while it becomes first responder: the input that resigns on its behalf
  // leaves the keyboard up, as focus moving from one field to the next does not hide and show it.
  // When the new input does not begin after all, the keyboard goes down as the old one asked.
  class HandOver {
   public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

   private:
    HandOver* outer_;
    bool hideDeferred_ = false;
    friend class OnScreenKeyboard;
  };

  // Where the notifications go (the default centre unless a test points elsewhere).
  void setNotificationCenter(NotificationCenter* center) { center_ = center; }

 private:
  OnScreenKeyboard() = default;
  void show();
  void hide();

  bool visible_ = false;
  Rect shownFrame_;
  HandOver* handOver_ = nullptr;
  NotificationCenter* center_ = nullptr;
};

}  // namespace platform::ui
