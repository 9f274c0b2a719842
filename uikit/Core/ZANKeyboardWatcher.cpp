/*
 * Keeps the screen area a docked keyboard covers, taken from the platform's keyboard
 * notifications, and reposts each notification under the watcher's own name. The shared watcher
 * registers three observers at load. Each observer calls updateOffsetWithUserInfo, which stores
 * the frame under the mutex before posting, so listeners read the new frame. When screen
 * coordinates follow the orientation, a keyboard counts only when its bottom meets the screen's
 * bottom. Otherwise the edge that is checked follows the status-bar orientation, and landscape
 * frames have their axes swapped.
 */
#include "uikit/Core/ZANKeyboardWatcher.h"

#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"

using platform::ui::InterfaceOrientation;
using platform::ui::Rect;

namespace {

// Made as the program loads, before its own start-up code runs, so that a keyboard already up when
// the first HUD message comes is known.
[[maybe_unused]] const bool kWatchingFromLoad = (ZANKeyboardWatcher::sharedKeyboardWatcher(), true);

}  // namespace

const std::shared_ptr<ZANKeyboardWatcher>& ZANKeyboardWatcher::sharedKeyboardWatcher() {
  // Starts observing before any caller can get the watcher.
  static const std::shared_ptr<ZANKeyboardWatcher> watcher = [] {
    auto made = std::make_shared<ZANKeyboardWatcher>(Passkey{});
    made->startObserving();
    return made;
  }();
  return watcher;
}

void ZANKeyboardWatcher::startObserving() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The watcher lives for the whole process, so its registrations are never removed.
  auto observe = [&](const char* name, bool forceHidden, const char* repost) {
    // Each observer holds the watcher weakly; a notification arriving after the watcher is gone
    // does nothing.
    std::weak_ptr<ZANKeyboardWatcher> weak = weak_from_this();
    center.addObserver(name, nullptr, nullptr, [weak, forceHidden, repost](const platform::Notification& note) {
      if (auto self = weak.lock()) self->updateOffsetWithUserInfo(note.userInfo, forceHidden, repost);
    });
  };
  observe(platform::ui::kKeyboardWillShowNotification, false, ZANKeyboardWatcherKeyboardWillShowNotification);
  observe(platform::ui::kKeyboardWillHideNotification, true, ZANKeyboardWatcherKeyboardWillHideNotification);
  observe(platform::ui::kKeyboardWillChangeFrameNotification, false,
          ZANKeyboardWatcherKeyboardWillChangeFrameNotification);
}

Rect ZANKeyboardWatcher::keyboardFrame() const {
  std::lock_guard lock(mutex_);
  return keyboardFrame_;
}

void ZANKeyboardWatcher::setKeyboardFrame(const Rect& frame) {
  std::lock_guard lock(mutex_);
  keyboardFrame_ = frame;
}

bool ZANKeyboardWatcher::deviceUsesCoordinateSpaces() {
  // The screen is asked once, and the answer is kept for the process.
  static const bool uses = platform::ui::Screen::main().hasFixedCoordinateSpace();
  return uses;
}

void ZANKeyboardWatcher::updateOffsetWithUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden,
                                                  const char* notificationToPost) {
  updateKeyboardOffsetWithKeyboardUserInfo(userInfo, forceHidden);
  platform::NotificationCenter::defaultCenter().post(notificationToPost, shared_from_this(), userInfo);
}

void ZANKeyboardWatcher::updateKeyboardOffsetWithKeyboardUserInfo(const platform::InfoDictionary& userInfo,
                                                                  bool forceHidden) {
  // A user info without an end frame (from a poster outside the process) counts as an empty one.
  const Rect* found = platform::infoValue<Rect>(userInfo, platform::ui::kKeyboardFrameEndUserInfoKey);
  const Rect end = found ? *found : Rect{};
  // Hide notifications zero the frame, whatever end frame they carry.
  if (forceHidden) {
    setKeyboardFrame({});
    return;
  }
  const bool spaces = deviceUsesCoordinateSpaces();
  // An empty end frame clears the stored frame only when coordinates follow the orientation;
  // otherwise the previous frame stays.
  if (end.width() <= 0 || end.height() <= 0) {
    if (spaces) setKeyboardFrame({});
    return;
  }
  const Rect screen = platform::ui::Screen::main().bounds();
  const Rect visible = screen.intersection(end);
  if (spaces) {
    // On an 800-point-tall screen, an end frame at y 500 with height 300 ends at 800, so it is
    // docked and its visible part is kept. A keyboard whose bottom edge is elsewhere is stored as
    // the zero rectangle.
    const bool docked = end.maxY() == screen.maxY();
    setKeyboardFrame(docked && !visible.isEmpty() ? visible : Rect{});
    return;
  }
  const auto orientation = platform::ui::Interface::shared().statusBarOrientation();
  Rect candidate = visible;
  // Swapping the axes makes the height the keyboard's depth: a visible frame 300 wide and 1024
  // tall becomes 1024 wide and 300 tall, so keyboardOffset reads 300.
  if (platform::ui::isLandscape(orientation))
    candidate = Rect{visible.minY(), visible.minX(), visible.height(), visible.width()};
  bool docked = true;
  // Each orientation checks the screen edge the keyboard sits against. Unknown is treated as
  // portrait.
  switch (orientation) {
    case InterfaceOrientation::Unknown:
    case InterfaceOrientation::Portrait: docked = end.maxY() == screen.maxY(); break;
    case InterfaceOrientation::PortraitUpsideDown: docked = end.minY() == screen.minY(); break;
    case InterfaceOrientation::LandscapeRight: docked = end.minX() == screen.minX(); break;
    case InterfaceOrientation::LandscapeLeft: docked = end.maxX() == screen.maxX(); break;
  }
  setKeyboardFrame(docked && !candidate.isEmpty() ? candidate : Rect{});
}
