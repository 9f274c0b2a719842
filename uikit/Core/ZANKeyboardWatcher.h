// The process-wide keyboard watcher: follows the platform's keyboard notifications, keeps the part
// of the screen the docked keyboard covers, and posts each notification again under its own name
// (with itself as sender and the platform's user info unchanged) once that frame is up to date, so
// that observers read a frame that matches the notification.
//
// The watcher is made when the program loads and never goes away. Its frame may be read from any thread (it is
// kept under a lock); it is updated on the thread that posts the platform's notification.
#pragma once

#include <memory>
#include <mutex>

#include "platform/base/info_dictionary.h"
#include "platform/base/notification_center.h"
#include "platform/ui/geometry/rect.h"

inline constexpr const char* ZANKeyboardWatcherKeyboardWillShowNotification =
    "ZANKeyboardWatcherKeyboardWillShowNotification";
inline constexpr const char* ZANKeyboardWatcherKeyboardWillHideNotification =
    "ZANKeyboardWatcherKeyboardWillHideNotification";
inline constexpr const char* ZANKeyboardWatcherKeyboardWillChangeFrameNotification =
    "ZANKeyboardWatcherKeyboardWillChangeFrameNotification";

class ZANKeyboardWatcher : public std::enable_shared_from_this<ZANKeyboardWatcher> {
  struct Passkey {};

 public:
  static const std::shared_ptr<ZANKeyboardWatcher>& sharedKeyboardWatcher();
  explicit ZANKeyboardWatcher(Passkey) {}
  ZANKeyboardWatcher(const ZANKeyboardWatcher&) = delete;
  ZANKeyboardWatcher& operator=(const ZANKeyboardWatcher&) = delete;

  // In screen coordinates; the zero rectangle when no docked keyboard covers the screen.
  platform::ui::Rect keyboardFrame() const;
  void setKeyboardFrame(const platform::ui::Rect& frame);
  // The keyboard frame's height.
  double keyboardOffset() const { return keyboardFrame().height(); }

  // Whether the main screen's coordinates follow the interface orientation.
  static bool deviceUsesCoordinateSpaces();

  // Records the frame from a keyboard notification's user info (the zero rectangle when
  // `forceHidden`), then posts `notificationToPost` with the watcher as sender and the user info.
  void updateOffsetWithUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden,
                                const char* notificationToPost);
  void updateKeyboardOffsetWithKeyboardUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden);

 private:
  void startObserving();

  mutable std::mutex mutex_;
  platform::ui::Rect keyboardFrame_;
};
