/*
 * Provides one process-wide accessibility bus. post, posted and clear append to, copy and empty
 * the record list under a single mutex, and the VoiceOver flag is read and written under that same
 * mutex. The free functions forward to the shared instance.
 */
#include "platform/ui/accessibility/accessibility_bus.h"

#include "platform/base/notification_center.h"

namespace platform::ui {

AccessibilityBus& AccessibilityBus::shared() {
  // A function-local static is made on first use, and every caller gets this same instance.
  static AccessibilityBus bus;
  return bus;
}

void AccessibilityBus::post(AccessibilityNotification notification, AccessibilityArgument argument) {
  std::lock_guard lock(mutex_);
  posted_.push_back({notification, std::move(argument)});
}

std::vector<PostedAccessibilityNotification> AccessibilityBus::posted() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can look through it without holding the lock while other threads
  // post.
  return posted_;
}

void AccessibilityBus::clear() {
  std::lock_guard lock(mutex_);
  posted_.clear();
}

bool AccessibilityBus::isVoiceOverRunning() const {
  std::lock_guard lock(mutex_);
  return voiceOverRunning_;
}

void AccessibilityBus::setVoiceOverRunning(bool running) {
  {
    std::lock_guard lock(mutex_);
    // Setting the same value returns early, so the notification is posted only on an actual
    // change.
    if (voiceOverRunning_ == running) return;
    voiceOverRunning_ = running;
  }
  // Outside the lock: observers may read the flag.
  NotificationCenter::defaultCenter().post(kAccessibilityVoiceOverStatusDidChangeNotification);
}

void postAccessibilityNotification(AccessibilityNotification notification, AccessibilityArgument argument) {
  AccessibilityBus::shared().post(notification, std::move(argument));
}

bool isVoiceOverRunning() { return AccessibilityBus::shared().isVoiceOverRunning(); }

}  // namespace platform::ui
