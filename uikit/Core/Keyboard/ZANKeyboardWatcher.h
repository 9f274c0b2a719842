// The keyboard watcher: one process-wide object that follows the on-screen keyboard. From the
// platform's keyboard notifications it works out the part of the screen the docked keyboard
// covers (`keyboardFrame`, zero when none), then posts each notification again under a name of its
// own, with itself as the object and the platform notification's user info, so that observers of
// its notifications read a frame that already matches.
//
// An undocked or split keyboard (its bottom above the screen's) counts as hidden.
//
// Main thread only: keyboard notifications arrive on it. The shared watcher is made when the
// program loads and lives until it ends; it is held by shared_ptr (it is its notifications' sender).
#pragma once

#include <memory>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/geometry/rect.h"

// Posted after the watcher's frame follows the platform's notification of the same kind; each
// value equals its constant's name.
inline constexpr const char* ZANKeyboardWatcherKeyboardWillShowNotification =
    "ZANKeyboardWatcherKeyboardWillShowNotification";
inline constexpr const char* ZANKeyboardWatcherKeyboardWillHideNotification =
    "ZANKeyboardWatcherKeyboardWillHideNotification";
inline constexpr const char* ZANKeyboardWatcherKeyboardWillChangeFrameNotification =
    "ZANKeyboardWatcherKeyboardWillChangeFrameNotification";

class ZANKeyboardWatcher : public std::enable_shared_from_this<ZANKeyboardWatcher> {
  struct Passkey {};

 public:
  static std::shared_ptr<ZANKeyboardWatcher> sharedKeyboardWatcher();
  // A watcher of its own on `center` (tests); the program uses the shared one.
  static std::shared_ptr<ZANKeyboardWatcher> make(platform::NotificationCenter& center);

  ZANKeyboardWatcher(Passkey, platform::NotificationCenter& center);
  ~ZANKeyboardWatcher();
  ZANKeyboardWatcher(const ZANKeyboardWatcher&) = delete;
  ZANKeyboardWatcher& operator=(const ZANKeyboardWatcher&) = delete;

  // In screen coordinates; zero while no docked keyboard covers the screen.
  platform::ui::Rect keyboardFrame() const { return keyboardFrame_; }
  void setKeyboardFrame(platform::ui::Rect frame) { keyboardFrame_ = frame; }
  // The height of keyboardFrame.
  double keyboardOffset() const { return keyboardFrame_.size.height; }

  // Whether the main screen offers a fixed coordinate space (then screen coordinates follow the
  // interface orientation); found once, when the watcher is made.
  bool deviceUsesCoordinateSpaces() const { return deviceUsesCoordinateSpaces_; }

  void keyboardWillShow(const platform::Notification& notification);
  void keyboardWillHide(const platform::Notification& notification);
  void keyboardWillChangeFrame(const platform::Notification& notification);
  // Updates the frame, then posts `notificationToPost` on the watcher's centre.
  void updateOffsetWithUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden,
                                const char* notificationToPost);
  void updateKeyboardOffsetWithKeyboardUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden);

 private:
  void startObserving();

  platform::NotificationCenter& center_;
  platform::ui::Rect keyboardFrame_;
  bool deviceUsesCoordinateSpaces_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
