/*
 * Converts between KeyboardTransition and the user info of keyboard notifications, and posts those
 * notifications through a notification centre. postKeyboardShow and postKeyboardHide each post
 * four notifications in a fixed order, all carrying the same user info.
 */
#include "platform/ui/keyboard/keyboard.h"

namespace platform::ui {

InfoDictionary keyboardUserInfo(const KeyboardTransition& t) {
  return {{kKeyboardFrameBeginUserInfoKey, t.beginFrame},
          {kKeyboardFrameEndUserInfoKey, t.endFrame},
          {kKeyboardAnimationDurationUserInfoKey, t.duration},
          {kKeyboardAnimationCurveUserInfoKey, t.curve}};
}

std::optional<KeyboardTransition> keyboardTransition(const InfoDictionary& userInfo) {
  const Rect* begin = infoValue<Rect>(userInfo, kKeyboardFrameBeginUserInfoKey);
  const Rect* end = infoValue<Rect>(userInfo, kKeyboardFrameEndUserInfoKey);
  const double* duration = infoValue<double>(userInfo, kKeyboardAnimationDurationUserInfoKey);
  const int* curve = infoValue<int>(userInfo, kKeyboardAnimationCurveUserInfoKey);
  // If any one of the four lookups returns null, the result is nothing, so a partial dictionary
  // never yields a transition with default fields.
  if (!begin || !end || !duration || !curve) return std::nullopt;
  return KeyboardTransition{*begin, *end, *duration, *curve};
}

void postKeyboardNotification(const char* name, const KeyboardTransition& transition, NotificationCenter& center) {
  // No object is attached, so observers tell keyboard events apart only by name and user info.
  center.post(name, nullptr, keyboardUserInfo(transition));
}

void postKeyboardShow(const KeyboardTransition& transition, NotificationCenter& center) {
  // The frame-change notifications bracket the show notifications: will-change comes before
  // will-show, and did-change comes before did-show.
  postKeyboardNotification(kKeyboardWillChangeFrameNotification, transition, center);
  postKeyboardNotification(kKeyboardWillShowNotification, transition, center);
  postKeyboardNotification(kKeyboardDidChangeFrameNotification, transition, center);
  postKeyboardNotification(kKeyboardDidShowNotification, transition, center);
}

void postKeyboardHide(const KeyboardTransition& transition, NotificationCenter& center) {
  postKeyboardNotification(kKeyboardWillChangeFrameNotification, transition, center);
  postKeyboardNotification(kKeyboardWillHideNotification, transition, center);
  postKeyboardNotification(kKeyboardDidChangeFrameNotification, transition, center);
  postKeyboardNotification(kKeyboardDidHideNotification, transition, center);
}

}  // namespace platform::ui
