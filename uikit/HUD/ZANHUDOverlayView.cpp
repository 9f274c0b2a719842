// The HUD overlay: its containing view and constraints, showing and dismissing the message view
// with animations, following the keyboard, the bottom offset and rotations, and the change
// notification.
#include "uikit/HUD/ZANHUDOverlayView.h"

#include <algorithm>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::Rect;
using platform::ui::TimingFunction;
using platform::ui::View;

namespace {

// The length of the slide in, the fade in and the fade out, in seconds.
constexpr double kAnimationDuration = 0.15;
// The tallest a message may be, in points.
constexpr double kMaximumHUDHeight = 80;
// The seconds a quarter turn of the interface takes.
constexpr double kStatusBarOrientationAnimationDuration = 0.3;

// Runs a slide's completion when its animation stops, finished or not. Each slide has its own, so
// that a slide that ends after the next one began runs its own completion, not the next one's. It
// keeps itself alive until then (animations hold their delegates weakly).
class SlideEnd : public platform::ui::AnimationDelegate {
 public:
  // The object holds a reference to itself in self_ until the animation stops, because the
  // animation holds its delegate only weakly.
  static std::shared_ptr<SlideEnd> make(std::function<void()> completion) {
    auto end = std::make_shared<SlideEnd>();
    end->completion_ = std::move(completion);
    end->self_ = end;
    return end;
  }
  // self_ is moved into a local, so the object outlives this call even though it drops its last
  // owner; completion_ is cleared, so a second stop runs nothing.
  void animationDidStop(const platform::ui::Animation&, bool) override {
    auto keep = std::move(self_);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion();
  }

 private:
  std::shared_ptr<SlideEnd> self_;
  std::function<void()> completion_;
};

}  // namespace

std::shared_ptr<ZANHUDOverlayView> ZANHUDOverlayView::make(Rect frame, std::shared_ptr<ZANKeyboardWatcher> watcher) {
  // Passkey is private, so only the class's own members can construct an overlay; setup happens
  // here, after construction, because shared_from_this needs the object to be already owned by a
  // shared_ptr.
  auto overlay = std::make_shared<ZANHUDOverlayView>(Passkey{}, frame, std::move(watcher));
  // The containing view clips, so a message sliding in is cut off at its bottom edge: it rises from
  // above the keyboard or the offset.
  overlay->containingView_ = std::make_shared<View>(frame);
  // The containing view matches the overlay's frame and clips its subviews. Its constraints come
  // next, then the notification observers.
  overlay->containingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  overlay->containingView_->setClipsToBounds(true);
  overlay->addSubview(overlay->containingView_);
  overlay->setupContainerConstraints();
  overlay->observeNotifications();
  return overlay;
}

ZANHUDOverlayView::ZANHUDOverlayView(Passkey, Rect frame, std::shared_ptr<ZANKeyboardWatcher> watcher)
    : View(frame), watcher_(std::move(watcher)) {}

// Removes every registration made in observeNotifications; their blocks hold the overlay only
// weakly.
ZANHUDOverlayView::~ZANHUDOverlayView() {
  auto& center = platform::NotificationCenter::defaultCenter();
  for (const auto& token : observers_) center.removeObserver(token);
}

void ZANHUDOverlayView::observeNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<ZANHUDOverlayView> weak = std::static_pointer_cast<ZANHUDOverlayView>(shared_from_this());
  // Keyboard notifications count from the watcher only; they are handled on the main thread (at once
  // when posted there).
  for (const char* name : {ZANKeyboardWatcherKeyboardWillShowNotification, ZANKeyboardWatcherKeyboardWillHideNotification,
                           ZANKeyboardWatcherKeyboardWillChangeFrameNotification}) {
    // Passing the watcher as sender means only notifications the watcher posts are received. The
    // user info is copied into the block, so it is still there if the handling runs later on the
    // main queue.
    observers_.push_back(center.addObserver(name, watcher_.get(), nullptr, [weak](const platform::Notification& note) {
      auto handle = [weak, userInfo = note.userInfo] {
        if (auto self = weak.lock()) self->updateHUDPositionWithKeyboardUserInfo(userInfo);
      };
      const auto& main = platform::DispatchQueue::main();
      // On the main thread the position changes in the same turn as the keyboard's notification.
      if (main->isCurrent())
        handle();
      else
        main->async(handle);
    }));
  }
  // Rotation notifications are taken from any sender.
  observers_.push_back(center.addObserver(platform::ui::kApplicationWillChangeStatusBarOrientationNotification, nullptr,
                                          nullptr, [weak](const platform::Notification& note) {
                                            if (auto self = weak.lock()) self->willRotate(note);
                                          }));
  observers_.push_back(center.addObserver(platform::ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                          nullptr, [weak](const platform::Notification&) {
                                            if (auto self = weak.lock()) self->didRotate();
                                          }));
}

double ZANHUDOverlayView::dynamicBottomMargin() const {
  // The higher of the two wins, e.g. a keyboard offset of 216 and a bottom offset of 50 give 216;
  // without a watcher only the bottom offset counts.
  return std::max(watcher_ ? watcher_->keyboardOffset() : 0.0, bottomOffset_);
}

double ZANHUDOverlayView::sideMargin() { return ZANIsPad() ? 24 : 0; }

// The containing view is pinned to the overlay's leading, trailing and top edges. Its bottom sits
// dynamicBottomMargin above the overlay's bottom, through a negative constant; bottomConstraint_
// is kept so keyboard and offset changes can update it.
void ZANHUDOverlayView::setupContainerConstraints() {
  auto self = shared_from_this();
  const auto& box = containingView_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints{
      LayoutConstraint::make(box, LayoutAttribute::Leading, LayoutRelation::Equal, self, LayoutAttribute::Leading, 1, 0),
      LayoutConstraint::make(box, LayoutAttribute::Trailing, LayoutRelation::Equal, self, LayoutAttribute::Trailing, 1, 0),
      LayoutConstraint::make(box, LayoutAttribute::Top, LayoutRelation::Equal, self, LayoutAttribute::Top, 1, 0),
  };
  bottomConstraint_ = LayoutConstraint::make(box, LayoutAttribute::Bottom, LayoutRelation::Equal, self,
                                             LayoutAttribute::Bottom, 1, -dynamicBottomMargin());
  constraints.push_back(bottomConstraint_);
  addConstraints(constraints);
}

void ZANHUDOverlayView::setHUDView(const std::shared_ptr<ZANHUDMessageView>& view) {
  if (view == HUDView_) return;
  if (HUDView_) {
    HUDView_->removeFromSuperview();  // its constraints go with it
    // The stored list is dropped only; the constraints themselves left the containing view with
    // the removed message view.
    HUDViewConstraints_.clear();
  }
  HUDView_ = view;
  if (!view) return;
  const auto& box = containingView_;
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  box->addSubview(view);
  using C = std::shared_ptr<LayoutConstraint>;
  auto make = [&](LayoutAttribute first, LayoutRelation relation, const std::shared_ptr<View>& second,
                  LayoutAttribute secondAttribute, double constant) -> C {
    return LayoutConstraint::make(view, first, relation, second ? platform::ui::LayoutItem(second) : platform::ui::LayoutItem(),
                                  secondAttribute, 1, constant);
  };
  std::vector<C> constraints{
      make(LayoutAttribute::CenterX, LayoutRelation::Equal, box, LayoutAttribute::CenterX, 0),
  };
  // On a tablet the width lies between the view's minimum and maximum and stays 48 points narrower
  // than the box, e.g. a 1024-point box allows up to 976, so a maximum of 568 holds. Elsewhere the
  // width equals the box's width, since the side margin is 0 there.
  if (ZANIsPad()) {
    constraints.push_back(make(LayoutAttribute::Width, LayoutRelation::LessThanOrEqual, box, LayoutAttribute::Width,
                               -2 * sideMargin()));
    constraints.push_back(make(LayoutAttribute::Width, LayoutRelation::GreaterThanOrEqual, nullptr,
                               LayoutAttribute::NotAnAttribute, view->minimumWidth()));
    constraints.push_back(make(LayoutAttribute::Width, LayoutRelation::LessThanOrEqual, nullptr,
                               LayoutAttribute::NotAnAttribute, view->maximumWidth()));
  } else {
    constraints.push_back(
        make(LayoutAttribute::Width, LayoutRelation::Equal, box, LayoutAttribute::Width, -2 * sideMargin()));
  }
  // Flush with the containing view's bottom edge; the static bottom margin is 0.
  constraints.push_back(
      make(LayoutAttribute::Bottom, LayoutRelation::Equal, box, LayoutAttribute::Bottom, -staticBottomMargin()));
  // A message is never taller than 80 points.
  constraints.push_back(make(LayoutAttribute::Height, LayoutRelation::LessThanOrEqual, nullptr,
                             LayoutAttribute::NotAnAttribute, kMaximumHUDHeight));
  // Added to the containing view, the common ancestor of both items; HUDViewConstraints_ only
  // records them.
  box->addConstraints(constraints);
  HUDViewConstraints_ = std::move(constraints);
}

// The flag stays set during the synchronous layout pass, so layoutSubviews posts no rotation
// notification for it.
void ZANHUDOverlayView::triggerHUDLayoutchange() {
  manualLayoutChange_ = true;
  setNeedsLayout();
  layoutIfNeeded();
  manualLayoutChange_ = false;
}

void ZANHUDOverlayView::showHUDView(const std::shared_ptr<ZANHUDMessageView>& view, bool animated,
                                    std::function<void()> completion) {
  setHUDView(view);
  // Without animation the view is laid out and the completion runs at once; no overlay
  // notification is posted on this path.
  if (!animated) {
    triggerHUDLayoutchange();
    if (completion) completion();
    return;
  }
  if (shouldUseFadeAnimationForShow())
    fadeInHUDView(view, std::move(completion));
  else
    slideInHUDView(view, std::move(completion));
}

void ZANHUDOverlayView::dismissHUDViewAnimated(bool animated, std::function<void()> completion) {
  std::weak_ptr<ZANHUDOverlayView> weak = std::static_pointer_cast<ZANHUDOverlayView>(shared_from_this());
  // The block holds the overlay weakly: if the overlay is gone, the completion still runs and
  // nothing is removed.
  auto finish = [weak, completion = std::move(completion)] {
    if (auto self = weak.lock()) self->setHUDView(nullptr);
    if (completion) completion();
  };
  // A dismissal without animation, or with no message up, removes at once and posts no
  // notification.
  if (!animated || !HUDView_) {
    finish();
    return;
  }
  fadeOutHUDView(HUDView_, std::move(finish));
}

// The animation runs only on the layer; the frame is already final. The layer starts its own
// height (plus a static margin of 0) below its place, e.g. 60 points down for a 60-point view, so
// it rises into view past the clipping edge.
void ZANHUDOverlayView::slideInHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion) {
  triggerHUDLayoutchange();  // the view has its final frame before it moves
  // The transaction groups the slide with the notification of the final frame.
  platform::ui::Transaction::begin();
  platform::ui::BasicAnimation slide("transform.translation.y");
  slide.setFromValue(view->bounds().height() + staticBottomMargin());
  slide.setToValue(0.0);
  slide.setDuration(kAnimationDuration);
  slide.setTimingFunction(KRVAnimationCurve::korvelEaseOut());
  // Each slide gets its own SlideEnd, so its completion runs when that slide stops, finished or
  // cut short.
  slide.setDelegate(SlideEnd::make(std::move(completion)));
  platform::ui::LayerAnimations::of(*view->layer()).addAnimation(slide, "translation");
  notifyOverlayChange(HUDRectInScreenCoordinates(), kAnimationDuration, 0, KRVAnimationCurve::korvelEaseOut());
  platform::ui::Transaction::commit();
}

void ZANHUDOverlayView::fadeInHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion) {
  // Alpha is 0 before the layout pass, so the view never shows at full opacity before the fade.
  view->setAlpha(0);
  triggerHUDLayoutchange();
  krv_animateWithDuration(kAnimationDuration, KRVAnimationCurveKorvelEaseOut, [&] { view->setAlpha(1); },
                          [completion = std::move(completion)](bool) {
                            if (completion) completion();
                          });
  notifyOverlayChange(HUDRectInScreenCoordinates(), kAnimationDuration, 0, KRVAnimationCurve::korvelEaseOut());
}

void ZANHUDOverlayView::fadeOutHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion) {
  // The null rectangle is announced first, with ease-in timing to match the fade that follows.
  notifyOverlayChange(Rect::null(), kAnimationDuration, 0, KRVAnimationCurve::korvelEaseIn());
  krv_animateWithDuration(kAnimationDuration, KRVAnimationCurveKorvelEaseIn, [&] { view->setAlpha(0); },
                          [completion = std::move(completion)](bool) {
                            if (completion) completion();
                          });
}

void ZANHUDOverlayView::updateHUDPositionWithKeyboardUserInfo(const platform::InfoDictionary& userInfo) {
  // Sets the bottom constraint from the current offsets and lays out at once.
  auto change = [this] {
    // The watcher has recorded the keyboard's new frame before it posted.
    bottomConstraint_->setConstant(-dynamicBottomMargin());
    triggerHUDLayoutchange();
  };
  // With no message up, the position changes at once and nothing is posted.
  if (!HUDView_) {
    change();
    return;
  }
  // A user info from outside the process may lack either value: no duration moves at once.
  const double* duration = platform::infoValue<double>(userInfo, platform::ui::kKeyboardAnimationDurationUserInfoKey);
  const int* curve = platform::infoValue<int>(userInfo, platform::ui::kKeyboardAnimationCurveUserInfoKey);
  // The duration passes through float, so it carries only float precision. A missing curve becomes
  // 0.
  const double seconds = duration ? static_cast<double>(static_cast<float>(*duration)) : 0.0;
  const int curveNumber = curve ? *curve : 0;
  // Animates with the keyboard's own duration and curve, starting from the current state so that a
  // movement under way is picked up.
  platform::ui::ViewAnimation::animate(
      seconds, 0,
      ZANAnimationOptionsFromAnimationCurve(static_cast<KRVAnimationCurveType>(curveNumber)) | platform::ui::view_animation_option::kBeginFromCurrentState,
      change);
  // The rectangle is read after the block has laid out, so it is the end position. It is posted
  // with the keyboard's curve number rather than a timing function.
  notifyOverlayChange(HUDRectInScreenCoordinates(), seconds, curveNumber, std::nullopt);
}

void ZANHUDOverlayView::setBottomOffset(double offset) {
  // An unchanged offset does nothing; a change moves the message without animation or
  // notification.
  if (offset == bottomOffset_) return;
  bottomOffset_ = offset;
  bottomConstraint_->setConstant(-dynamicBottomMargin());
  triggerHUDLayoutchange();
}

void ZANHUDOverlayView::willRotate(const platform::Notification& notification) {
  const auto current = platform::ui::Interface::shared().statusBarOrientation();
  const int* next = platform::infoValue<int>(notification.userInfo, platform::ui::kApplicationStatusBarOrientationUserInfoKey);
  // A quarter turn takes 0.3 seconds; a change between two portrait or two landscape orientations
  // takes 0.6. Without the upcoming orientation the value stays 0.3.
  rotationDuration_ = kStatusBarOrientationAnimationDuration;
  if (next) {
    const auto upcoming = static_cast<platform::ui::InterfaceOrientation>(*next);
    // Both landscape or both portrait: a half turn, which takes twice as long.
    if (platform::ui::isLandscape(current) == platform::ui::isLandscape(upcoming)) rotationDuration_ *= 2;
  }
}

void ZANHUDOverlayView::didRotate() {
  // Deferred, so that the layout passes of the rotation still see the duration.
  std::weak_ptr<ZANHUDOverlayView> weak = std::static_pointer_cast<ZANHUDOverlayView>(shared_from_this());
  // -1 stops layoutSubviews from posting until the next willRotate.
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->rotationDuration_ = -1;
  });
}

void ZANHUDOverlayView::layoutSubviews() {
  View::layoutSubviews();
  // Posts only for layout passes the overlay did not start itself, and only while a rotation
  // duration is positive: after willRotate and until the deferred reset. The starting 0 and the -1
  // after a rotation both skip.
  if (!manualLayoutChange_ && rotationDuration_ > 0) handleRotation();
}

void ZANHUDOverlayView::handleRotation() {
  // No timing function is passed, so the notification carries curve 0.
  if (HUDView_) notifyOverlayChange(HUDRectInScreenCoordinates(), rotationDuration_, 0, std::nullopt);
}

Rect ZANHUDOverlayView::HUDRectInScreenCoordinates() const {
  if (!HUDView_ || !HUDView_->window()) return Rect::null();
  // The fixed coordinate space is used when the screen has one; otherwise the screen's own
  // conversion is used.
  if (platform::ui::Screen::main().hasFixedCoordinateSpace())
    return HUDView_->convertRectToFixedCoordinateSpace(HUDView_->bounds());
  return HUDView_->convertRectToScreen(HUDView_->bounds());
}

void ZANHUDOverlayView::notifyOverlayChange(Rect frame, double duration, int curve,
                                            const std::optional<TimingFunction>& timingFunction) {
  platform::InfoDictionary info{{kZANOverlayIdentifierKey, std::string(ZANHUDOverlayIdentifier)},
                                {kZANOverlayFrameKey, frame},
                                {kZANOverlayDurationKey, duration}};
  // A movement of zero seconds carries neither a timing function nor a curve, e.g. a keyboard
  // change without a duration posts only identifier, frame and duration.
  if (duration > 0) {
    if (timingFunction)
      info[kZANOverlayTimingFunctionKey] = *timingFunction;
    else
      info[kZANOverlayCurveKey] = curve;
  }
  // Posted on the calling thread, with no sender.
  platform::NotificationCenter::defaultCenter().post(ZANOverlayDidChangeNotification, nullptr, std::move(info));
}

bool ZANHUDOverlayView::pointInside(platform::ui::Point point) const {
  if (!HUDView_) return false;
  // The point is converted into the message view's coordinates; with no message every touch falls
  // through to the views below.
  return HUDView_->pointInside(HUDView_->convertPointFrom(point, this));
}

bool ZANHUDOverlayView::accessibilityPerformEscape() {
  if (!HUDView_) return false;
  // The local copy keeps the message view alive while its own dismissal runs.
  auto view = HUDView_;  // the dismissal may clear it
  view->dismissWithAction(nullptr, true);
  return true;
}
