// The scroll-view keyboard manager: insets and scrolling that make room for the docked keyboard.
#include "uikit/Core/Keyboard/ZANScrollViewKeyboardManager.h"

#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"
#include "uikit/Core/ZANFirstResponder.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

// Points left between the target view and the keyboard's top when the delegate gives no padding.
constexpr double kDefaultTargetPadding = 10;
// The associated object's key.
const char kKeyboardManagerKey = 0;

}  // namespace

// Observing starts only after construction, because startObserving calls weak_from_this, which
// needs the manager to be owned by a shared_ptr already.
std::shared_ptr<ZANScrollViewKeyboardManager> ZANScrollViewKeyboardManager::make(
    const std::shared_ptr<ScrollView>& scrollView) {
  // Passkey is private, so only make can build a manager, and callers always get one that is
  // already observing.
  auto manager = std::make_shared<ZANScrollViewKeyboardManager>(Passkey{}, scrollView);
  manager->startObserving();
  return manager;
}

ZANScrollViewKeyboardManager::ZANScrollViewKeyboardManager(Passkey, const std::shared_ptr<ScrollView>& scrollView)
    : scrollView_(scrollView), keyboardWatcher_(ZANKeyboardWatcher::sharedKeyboardWatcher()) {}

// Restoring comes first, so the scroll view gets back the insets and scrolling the manager added;
// then the tokens taken in startObserving are removed.
ZANScrollViewKeyboardManager::~ZANScrollViewKeyboardManager() {
  restoreFromDeltas();
  for (const auto& token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void ZANScrollViewKeyboardManager::startObserving() {
  // The observers hold the manager weakly, so they never keep it alive, and a notification that
  // arrives after it is gone does nothing.
  std::weak_ptr<ZANScrollViewKeyboardManager> weak = weak_from_this();
  for (const char* name : {ZANKeyboardWatcherKeyboardWillShowNotification, ZANKeyboardWatcherKeyboardWillHideNotification,
                           ZANKeyboardWatcherKeyboardWillChangeFrameNotification}) {
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, nullptr, [weak](const platform::Notification& notification) {
          if (auto self = weak.lock()) self->updateScrollViewPositionWithKeyboardUserInfo(notification.userInfo);
        }));
  }
}

void ZANScrollViewKeyboardManager::updateScrollViewPositionWithKeyboardUserInfo(const platform::InfoDictionary& userInfo) {
  // Each request takes a new number, and a scheduled block runs only if no later request came.
  // Example: change-frame, show and change-frame in one pass give requests 1, 2 and 3, and only
  // the block for 3 runs, with that notification's user info.
  const unsigned request = ++scheduledUpdate_;
  std::weak_ptr<ZANScrollViewKeyboardManager> weak = weak_from_this();
  platform::MainQueue::instance()->async([weak, request, userInfo] {
    auto self = weak.lock();
    if (self && self->scheduledUpdate_ == request) self->delayedUpdateScrollViewPositionWithKeyboardUserInfo(userInfo);
  });
}

void ZANScrollViewKeyboardManager::delayedUpdateScrollViewPositionWithKeyboardUserInfo(
    const platform::InfoDictionary& userInfo) {
  auto scroll = scrollView_.lock();
  // A scroll view that is gone or in no window is left as it is.
  if (!scroll || !scroll->window()) return;
  const double* duration = platform::infoValue<double>(userInfo, platform::ui::kKeyboardAnimationDurationUserInfoKey);
  const int* curve = platform::infoValue<int>(userInfo, platform::ui::kKeyboardAnimationCurveUserInfoKey);
  // A missing duration means no animation. A present one is passed through float, so it keeps only
  // float precision.
  const double seconds = duration ? double(float(*duration)) : 0;
  // A missing or negative curve falls back to curve type 0. Beginning from the current state lets
  // a new update take over an animation that is still running.
  const auto options = ZANAnimationOptionsFromAnimationCurve(curve && *curve >= 0 ? KRVAnimationCurveType(*curve) : 0) |
                       platform::ui::view_animation_option::kBeginFromCurrentState;
  // Shown or hidden is read from the watcher's offset, not from the notification's name, so any of
  // the three notifications can lead to a restore.
  const bool shown = keyboardWatcher_->keyboardOffset() > 0;
  platform::ui::ViewAnimation::animate(seconds, 0, options, [this, shown] {
    if (shown)
      delayedUpdateScrollViewPosition();
    else
      restoreFromDeltas();
  });
}

Rect ZANScrollViewKeyboardManager::keyboardFrameForWindow(const View& window, double keyboardOffset) {
  // (Systems before version 8 reported landscape windows unturned; this one is later.)
  const Rect bounds = window.bounds();
  // The bottom strip of the window's bounds. Example: bounds of 320 by 568 with an offset of 216
  // give {0, 352, 320, 216}.
  return {0, bounds.height() - keyboardOffset, bounds.width(), keyboardOffset};
}

void ZANScrollViewKeyboardManager::delayedUpdateScrollViewPosition() {
  auto scroll = scrollView_.lock();
  auto window = scroll ? scroll->window() : nullptr;
  if (!window) return;
  const auto superview = scroll->superview();
  // The scroll view's frame in the window's coordinates, the space the keyboard rectangle is in.
  const Rect frame = superview ? superview->convertRect(scroll->frame(), nullptr) : scroll->frame();
  const double offset = keyboardWatcher_->keyboardOffset();
  const Rect keyboard = keyboardFrameForWindow(*window, offset);
  // With no keyboard, or with a scroll view whose top is below the keyboard's top, nothing changes
  // here; what was added earlier stays until restoreFromDeltas.
  if (offset == 0 || frame.minY() > keyboard.minY()) return;

  const Rect overlap = frame.intersection(keyboard);
  const double h = overlap.isNull() ? 0 : overlap.height();
  // Only the difference from what was already added is applied, so repeated shows don't pile up.
  // Example: overlaps of 216 and then 260 give changes of 216 and 44, and insetBottomDelta_ ends
  // at 260.
  const double change = h - insetBottomDelta_;
  insetBottomDelta_ = h;
  EdgeInsets inset = scroll->contentInset();
  inset.bottom += change;
  scroll->setContentInset(inset);
  EdgeInsets indicators = scroll->scrollIndicatorInsets();
  indicators.bottom += change;
  scroll->setScrollIndicatorInsets(indicators);

  const double current = scroll->contentOffset().y;
  double next = current;
  // Without a target, the content scrolls by the inset change. With a target, scrolling happens
  // only when the target's bottom plus the padding would reach into the overlap.
  if (auto target = viewToScroll()) {
    const double padding = targetOffset();
    const Rect inScroll = target->convertRect(target->bounds(), scroll.get());
    const double top = inScroll.minY() - current;  // from the visible top
    // Compared in the window's space, where the overlap is, whatever the scroll view's place in it.
    const double bottomInWindow = frame.minY() + top + inScroll.height();
    if (h > 0 && bottomInWindow + padding > overlap.minY()) {
      // room is the visible height left above the keyboard, less the padding. Example: a
      // full-screen scroll view of height H, an overlap of 216, padding 8, and a target 40 tall at
      // H-60 with offset 0 give top H-60 and room H-224, so next becomes 204 and the target ends 8
      // points above the keyboard. A target taller than room gets its top at the visible top.
      const double room = frame.height() - h - padding;
      next += inScroll.height() < room ? top - (room - inScroll.height()) : top;
    }
  } else {
    next += change;
  }
  // The manager's own scrolling is summed, so restoreFromDeltas can take back exactly that amount.
  contentOffsetYDelta_ += next - current;
  scroll->setContentOffset({scroll->contentOffset().x, next});
  // The offset is read back after setting and kept, so a different offset later shows that the
  // user scrolled.
  modifiedContentOffsetY_ = scroll->contentOffset().y;
}

void ZANScrollViewKeyboardManager::restoreFromDeltas() {
  if (auto scroll = scrollView_.lock()) {
    EdgeInsets inset = scroll->contentInset();
    inset.bottom -= insetBottomDelta_;
    scroll->setContentInset(inset);
    EdgeInsets indicators = scroll->scrollIndicatorInsets();
    indicators.bottom -= insetBottomDelta_;
    scroll->setScrollIndicatorInsets(indicators);
    // Scrolling the user did since is left alone.
    if (scroll->contentOffset().y == modifiedContentOffsetY_)
      scroll->setContentOffset({scroll->contentOffset().x, scroll->contentOffset().y - contentOffsetYDelta_});
  }
  // These are zeroed even when the scroll view is gone, so the next update starts from nothing.
  insetBottomDelta_ = 0;
  contentOffsetYDelta_ = 0;
}

std::shared_ptr<View> ZANScrollViewKeyboardManager::viewToScroll() const {
  auto scroll = scrollView_.lock();
  if (!scroll) return nullptr;
  auto delegate = delegate_.lock();
  // A delegate that answers with a null view means there is no target. Only an unanswered question
  // falls back to the first responder.
  if (delegate)
    if (auto target = delegate->keyboardManagerTargetViewForScrollView(*scroll)) return *target;
  View* responder = zan_findFirstResponder(*scroll);
  return responder ? responder->shared_from_this() : nullptr;
}

double ZANScrollViewKeyboardManager::targetOffset() const {
  auto scroll = scrollView_.lock();
  auto delegate = delegate_.lock();
  if (scroll && delegate)
    if (auto padding = delegate->keyboardManagerTargetViewPaddingForScrollView(*scroll)) return *padding;
  return kDefaultTargetPadding;
}

void zan_startHandlingKeyboardEventsWithDelegate(const std::shared_ptr<ScrollView>& scrollView,
                                                 const std::shared_ptr<ZANScrollViewKeyboardManagerDelegate>& delegate) {
  auto manager = ZANScrollViewKeyboardManager::make(scrollView);
  manager->setDelegate(delegate);
  // The scroll view retains the manager under the key, replacing any manager stored there before.
  zan_setKeyboardManager(*scrollView, std::move(manager));
}

// Clearing the association drops the scroll view's reference. Once no other owner remains, the
// destructor restores the insets and offset.
void zan_stopHandlingKeyboardEvents(ScrollView& scrollView) { zan_setKeyboardManager(scrollView, nullptr); }

std::shared_ptr<ZANScrollViewKeyboardManager> zan_keyboardManager(const ScrollView& scrollView) {
  return scrollView.observable().associatedObject<ZANScrollViewKeyboardManager>(&kKeyboardManagerKey);
}

void zan_setKeyboardManager(ScrollView& scrollView, std::shared_ptr<ZANScrollViewKeyboardManager> manager) {
  scrollView.observable().setAssociatedObject(&kKeyboardManagerKey, std::move(manager),
                                              platform::ui::AssociationPolicy::Retain);
}
