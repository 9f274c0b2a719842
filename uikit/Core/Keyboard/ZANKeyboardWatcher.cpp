// The keyboard watcher: which part of the screen the docked keyboard covers.
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"

#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"

using platform::ui::InterfaceOrientation;
using platform::ui::Rect;

namespace {

// The shared watcher comes into being as the program loads, before its own start-up code runs.
const bool kSharedWatcherLoaded = (ZANKeyboardWatcher::sharedKeyboardWatcher(), true);

}  // namespace

// Because the pointer is never deleted, the watcher's destructor does not run at exit, and its
// observers stay registered until the process ends.
std::shared_ptr<ZANKeyboardWatcher> ZANKeyboardWatcher::sharedKeyboardWatcher() {
  // Made once and never released.
  static const auto* shared =
      new std::shared_ptr<ZANKeyboardWatcher>(make(platform::NotificationCenter::defaultCenter()));
  (void)kSharedWatcherLoaded;
  // Each call hands out another owner of the same watcher.
  return *shared;
}

std::shared_ptr<ZANKeyboardWatcher> ZANKeyboardWatcher::make(platform::NotificationCenter& center) {
  // Observing starts only after make_shared returns, because weak_from_this is empty inside the
  // constructor; the private Passkey keeps anyone from building a watcher that skips this step.
  auto watcher = std::make_shared<ZANKeyboardWatcher>(Passkey{}, center);
  watcher->startObserving();
  return watcher;
}

ZANKeyboardWatcher::ZANKeyboardWatcher(Passkey, platform::NotificationCenter& center)
    : center_(center), deviceUsesCoordinateSpaces_(platform::ui::Screen::main().hasFixedCoordinateSpace()) {}

ZANKeyboardWatcher::~ZANKeyboardWatcher() {
  // Every token is removed, so the centre stops calling into the watcher once it is gone.
  for (const auto& token : observers_) center_.removeObserver(token);
}

void ZANKeyboardWatcher::startObserving() {
  // The blocks hold only a weak pointer, so they do not keep the watcher alive; after it is
  // destroyed, lock fails and the notification is dropped.
  std::weak_ptr<ZANKeyboardWatcher> weak = weak_from_this();
  // The by-reference capture is used only while startObserving runs; the stored block captures
  // `weak` and `handler` by value.
  auto observe = [&](const char* name, void (ZANKeyboardWatcher::*handler)(const platform::Notification&)) {
    // A null object means notifications from any sender are delivered.
    observers_.push_back(center_.addObserver(name, nullptr, nullptr, [weak, handler](const platform::Notification& n) {
      if (auto watcher = weak.lock()) ((*watcher).*handler)(n);
    }));
  };
  observe(platform::ui::kKeyboardWillShowNotification, &ZANKeyboardWatcher::keyboardWillShow);
  observe(platform::ui::kKeyboardWillHideNotification, &ZANKeyboardWatcher::keyboardWillHide);
  observe(platform::ui::kKeyboardWillChangeFrameNotification, &ZANKeyboardWatcher::keyboardWillChangeFrame);
}

void ZANKeyboardWatcher::keyboardWillShow(const platform::Notification& notification) {
  updateOffsetWithUserInfo(notification.userInfo, false, ZANKeyboardWatcherKeyboardWillShowNotification);
}

void ZANKeyboardWatcher::keyboardWillHide(const platform::Notification& notification) {
  // Hiding clears the frame whatever the user info says; show and change read the end frame.
  updateOffsetWithUserInfo(notification.userInfo, true, ZANKeyboardWatcherKeyboardWillHideNotification);
}

void ZANKeyboardWatcher::keyboardWillChangeFrame(const platform::Notification& notification) {
  updateOffsetWithUserInfo(notification.userInfo, false, ZANKeyboardWatcherKeyboardWillChangeFrameNotification);
}

void ZANKeyboardWatcher::updateOffsetWithUserInfo(const platform::InfoDictionary& userInfo, bool forceHidden,
                                                  const char* notificationToPost) {
  // The frame is updated before the repost, so observers of the watcher's notifications already
  // read the new frame.
  updateKeyboardOffsetWithKeyboardUserInfo(userInfo, forceHidden);
  // The watcher posts itself as the sender and passes the platform's user info on unchanged.
  center_.post(notificationToPost, shared_from_this(), userInfo);
}

void ZANKeyboardWatcher::updateKeyboardOffsetWithKeyboardUserInfo(const platform::InfoDictionary& userInfo,
                                                                  bool forceHidden) {
  if (forceHidden) {
    keyboardFrame_ = Rect{};
    return;
  }
  // A notification from outside without an end frame tells nothing about the keyboard: as empty.
  const Rect* given = platform::infoValue<Rect>(userInfo, platform::ui::kKeyboardFrameEndUserInfoKey);
  const Rect end = given ? *given : Rect{};
  if (end.isEmpty()) {
    // Without coordinate spaces, an empty end frame leaves the previous frame in place.
    if (deviceUsesCoordinateSpaces_) keyboardFrame_ = Rect{};
    return;
  }
  const Rect screen = platform::ui::Screen::main().bounds();
  // Only the part of the end frame that lies on the screen is kept.
  const Rect visible = screen.intersection(end);

  if (deviceUsesCoordinateSpaces_) {
    // The keyboard counts as docked only when its bottom edge equals the screen's exactly; a
    // floating keyboard ending at 600 on a screen ending at 768 leaves a zero frame.
    const bool docked = end.maxY() == screen.maxY();
    keyboardFrame_ = docked && !visible.isEmpty() ? visible : Rect{};
    return;
  }

  // Screen coordinates stay in portrait: the status bar's orientation says where the keyboard is.
  const auto orientation = platform::ui::Interface::shared().statusBarOrientation();
  const bool landscape =
      orientation == InterfaceOrientation::LandscapeRight || orientation == InterfaceOrientation::LandscapeLeft;
  const Rect candidate =
      landscape ? Rect{visible.origin.y, visible.origin.x, visible.size.height, visible.size.width} : visible;
  // An orientation not listed in the switch leaves docked true.
  bool docked = true;
  // Each orientation names the screen edge a docked keyboard touches in portrait coordinates: the
  // bottom, the top when upside down, the left for landscape right and the right for landscape
  // left.
  switch (orientation) {
    case InterfaceOrientation::Unknown:
    case InterfaceOrientation::Portrait: docked = end.maxY() == screen.maxY(); break;
    case InterfaceOrientation::PortraitUpsideDown: docked = end.minY() == screen.minY(); break;
    case InterfaceOrientation::LandscapeRight: docked = end.minX() == screen.minX(); break;
    case InterfaceOrientation::LandscapeLeft: docked = end.maxX() == screen.maxX(); break;
  }
  keyboardFrame_ = docked && !candidate.isEmpty() ? candidate : Rect{};
}
