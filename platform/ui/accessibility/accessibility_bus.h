// The accessibility bus: notifications to the screen reader, recorded in order, and whether a
// screen reader runs.
//
// Any thread may post or read; the records are kept under a lock. Programs post as the system
// would; tests and the host read what was posted and set whether the screen reader runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/accessibility/accessible.h"

namespace platform::ui {

enum class AccessibilityNotification {
  Announcement,   // argument: the text to speak
  LayoutChanged,  // argument: the element to move to, a text, or nothing
  ScreenChanged,  // argument: the element to move to, a text, or nothing
  PageScrolled,   // argument: the text describing the new position
};

using AccessibilityArgument = std::variant<std::monostate, std::string, std::shared_ptr<Accessible>>;

struct PostedAccessibilityNotification {
  AccessibilityNotification notification;
  AccessibilityArgument argument;
};

// Posted on the default notification centre, with no object, when the running flag changes.
inline constexpr const char* kAccessibilityVoiceOverStatusDidChangeNotification =
    "UIAccessibilityVoiceOverStatusDidChangeNotification";

class AccessibilityBus {
 public:
  static AccessibilityBus& shared();

  void post(AccessibilityNotification notification, AccessibilityArgument argument = {});
  // Everything posted since the last clear, oldest first.
  std::vector<PostedAccessibilityNotification> posted() const;
  void clear();

  bool isVoiceOverRunning() const;
  // Set by the host or a test; a change posts kAccessibilityVoiceOverStatusDidChangeNotification.
  void setVoiceOverRunning(bool running);

 private:
  mutable std::mutex mutex_;
  std::vector<PostedAccessibilityNotification> posted_;
  bool voiceOverRunning_ = false;
};

// Shorthands for the shared bus.
void postAccessibilityNotification(AccessibilityNotification notification, AccessibilityArgument argument = {});
bool isVoiceOverRunning();

}  // namespace platform::ui
