// The on-screen keyboard's notifications: what the host (or a test) posts when the keyboard shows,
// hides or changes its frame, with the frames, duration and curve that observers read.
//
// Any thread may post; observers run as the notification centre delivers. Frames are in screen
// coordinates.
#pragma once

#include <optional>

#include "platform/base/info_dictionary.h"
#include "platform/base/notification_center.h"
#include "platform/ui/geometry/rect.h"

namespace platform::ui {

// Notification names and user-info keys, as the system spells them.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
// A Rect each.
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
// A double, in seconds.
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
// An int: the view-animation curve's number (0 ease-in-out, 1 ease-in, 2 ease-out, 3 linear, 7 the
// keyboard's own curve).
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// One keyboard movement.
struct KeyboardTransition {
  Rect beginFrame;
  Rect endFrame;
  double duration = 0.25;
  int curve = 7;

  bool operator==(const KeyboardTransition&) const = default;
};

InfoDictionary keyboardUserInfo(const KeyboardTransition& transition);
// The movement a notification's user info describes; nothing when a key is missing or holds a
// value of another type (a poster outside the process may send anything).
std::optional<KeyboardTransition> keyboardTransition(const InfoDictionary& userInfo);

// Posts `name` (one of the keyboard notifications) with the transition's user info and no object.
void postKeyboardNotification(const char* name, const KeyboardTransition& transition,
                              NotificationCenter& center = NotificationCenter::defaultCenter());

// The host's usual sequence: will-change-frame, will-show (or will-hide), then did-change-frame and
// did-show (or did-hide), all with the same transition.
void postKeyboardShow(const KeyboardTransition& transition,
                      NotificationCenter& center = NotificationCenter::defaultCenter());
void postKeyboardHide(const KeyboardTransition& transition,
                      NotificationCenter& center = NotificationCenter::defaultCenter());

}  // namespace platform::ui
