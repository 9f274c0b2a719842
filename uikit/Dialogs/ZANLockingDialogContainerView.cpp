// The locking container's frames by position, its resizing by scroll offsets and its snapping on
// release. See ZANLockingDialogContainerView.h.
#include "uikit/Dialogs/ZANLockingDialogContainerView.h"

#include <algorithm>
#include <cmath>

#include "fetcher/NFKLogger.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/window/screen.h"

using platform::ui::Rect;

namespace {
// The key-value observation's own context.
const char kContentOffsetContext = 0;
// The smallest single-precision step: offsets at or below it count as none.
constexpr double kEpsilon = 1.1920928955078125e-07;
// Points of drag past a snap height needed to move to the next position. For example, from the
// default height of 400, growing to 420 goes to the top position.
constexpr double kSnapDistance = 20;
}  // namespace

// Following is started outside the constructor because shared_from_this(), which startFollowing()
// needs, is not usable while the object is still being constructed.
std::shared_ptr<ZANLockingDialogContainerView> ZANLockingDialogContainerView::make(
    const std::shared_ptr<platform::ui::ScrollView>& scrollView) {
  std::shared_ptr<ZANLockingDialogContainerView> view(new ZANLockingDialogContainerView(scrollView));
  view->startFollowing();
  return view;
}

ZANLockingDialogContainerView::ZANLockingDialogContainerView(std::shared_ptr<platform::ui::ScrollView> scrollView)
    : View(Rect{}), scrollView_(std::move(scrollView)) {
  if (!scrollView_) return;
  scrollView_->setFrame(bounds());
  previousContentOffset_ = scrollView_->contentOffset();
  // Always bouncing lets a drag produce offset changes even when the content is shorter than the
  // view; those changes are what resize the container.
  scrollView_->setAlwaysBounceVertical(true);
}

void ZANLockingDialogContainerView::startFollowing() {
  if (!scrollView_) return;
  std::weak_ptr<ZANLockingDialogContainerView> weak =
      std::static_pointer_cast<ZANLockingDialogContainerView>(shared_from_this());
  // The handler holds the container weakly, so a registered pan target does not keep it alive
  // until its destructor calls stopFollowing().
  scrollView_->panGestureRecognizer()->addTarget(shared_from_this(), [weak](platform::ui::GestureRecognizer& pan) {
    auto self = weak.lock();
    if (!self) return;
    switch (pan.state()) {
      case platform::ui::GestureRecognizerState::Ended:
        self->snapAfterDrag(static_cast<platform::ui::PanGestureRecognizer&>(pan).velocityInView(pan.view().get()).y);
        break;
      case platform::ui::GestureRecognizerState::Cancelled:
        // A drag the system takes away ends like one released at rest: the body snaps to a position.
        self->snapAfterDrag(0);
        break;
      default:
        break;
    }
  });
  // The context address marks this registration; observeValue ignores notifications that carry any
  // other context.
  scrollView_->observable().addObserver(std::static_pointer_cast<ZANLockingDialogContainerView>(shared_from_this()),
                                        "contentOffset", platform::ui::ObservingOptions::None, &kContentOffsetContext);
  // Set only after both registrations. Without a scroll view it stays false, so stopFollowing()
  // never touches a null scroll view.
  following_ = true;
}

void ZANLockingDialogContainerView::stopFollowing() {
  if (!following_) return;
  following_ = false;
  scrollView_->panGestureRecognizer()->removeTarget(static_cast<const View*>(this));
  scrollView_->observable().removeObserver(*this, "contentOffset", &kContentOffsetContext);
}

ZANLockingDialogContainerView::~ZANLockingDialogContainerView() { stopFollowing(); }

// --- Geometry -----------------------------------------------------------------------------------

void ZANLockingDialogContainerView::updateReferenceBoundsFromSuperview(
    const std::shared_ptr<platform::ui::View>& superview) {
  if (!superview) return;
  // The screen has no status bar here: the application frame is the screen's bounds.
  const Rect reference = superview->convertRectFrom(platform::ui::Screen::main().bounds(), nullptr);
  const auto contentSize = scrollView_ ? scrollView_->contentSize() : platform::ui::Size{};
  // The frame is recomputed only when the reference area or the content size has changed, and
  // always at the current position.
  if (reference == referenceBounds_ && contentSize == scrollViewReferenceSize_) return;
  referenceBounds_ = reference;
  scrollViewReferenceSize_ = contentSize;
  if (const auto frame = frameForPositon(position_)) setFrame(*frame);
}

double ZANLockingDialogContainerView::scrollViewTop() const {
  if (!scrollView_) return 0;
  const auto parent = scrollView_->superview();
  if (!parent) return 0;
  // A direct child uses its frame as is; a deeper scroll view has its origin converted into the
  // container. Negative values count as 0.
  if (parent.get() == this) return std::max(scrollView_->frame().minY(), 0.0);
  const double y = scrollView_->superview()->convertPoint(scrollView_->frame().origin, this).y;
  return std::max(y, 0.0);
}

double ZANLockingDialogContainerView::maximumHeight() const {
  const double content = scrollView_ ? scrollView_->contentSize().height : 0;
  // Example: content 900, reference height 800, scroll view top 50 gives a maximum of 750.
  return std::min(content, referenceBounds_.height() - scrollViewTop());
}

double ZANLockingDialogContainerView::middleHeight() const {
  // The default position always has a frame, so dereferencing it here is sound.
  return frameForPositon(ZANLockingDialogPositionDefault)->height() - scrollViewTop();
}

Rect ZANLockingDialogContainerView::frameForMaximumHeight(double maximum) const {
  const double content = scrollView_ ? scrollView_->contentSize().height : 0;
  double height = maximum;
  // A positive preferred height wins, then a positive content height, then the maximum itself.
  // Example: reference 0–800, maximum 400, content 300 gives y 500 and height 300.
  if (preferredContentSize_.height > 0) {
    height = std::min(preferredContentSize_.height, maximum);
  } else if (content > 0) {
    height = std::min(content, maximum);
  }
  return {referenceBounds_.minX(), referenceBounds_.maxY() - height, referenceBounds_.width(), height};
}

std::optional<Rect> ZANLockingDialogContainerView::frameForPositon(ZANLockingDialogPosition position) const {
  const double reference = referenceBounds_.height();
  switch (position) {
    case ZANLockingDialogPositionHidden:
      return Rect{referenceBounds_.minX(), referenceBounds_.maxY(), referenceBounds_.width(), 0};
    case ZANLockingDialogPositionDefault: {
      // Half the reference height, rounded down: a reference of 801 gives 400.
      double maximum = std::floor(reference * 0.5);
      if (usePreferredHeight_ && preferredContentSize_.height > 0)
        maximum = std::min(preferredContentSize_.height, reference);
      return frameForMaximumHeight(maximum);
    }
    case ZANLockingDialogPositionTop:
      return frameForMaximumHeight(reference);
    default:
      return std::nullopt;
  }
}

void ZANLockingDialogContainerView::setPreferredContentSize(platform::ui::Size size) {
  // An unchanged size is skipped only while the view is in a window; off-window, every call
  // re-frames.
  if (size == preferredContentSize_ && window()) return;
  preferredContentSize_ = size;
  if (const auto frame = frameForPositon(position_)) setFrame(*frame);
}

void ZANLockingDialogContainerView::willMoveToSuperview(const std::shared_ptr<platform::ui::View>& newSuperview) {
  View::willMoveToSuperview(newSuperview);
  // Uses the new superview before the move, so the frame is already right when the container is
  // attached.
  updateReferenceBoundsFromSuperview(newSuperview);
}

void ZANLockingDialogContainerView::layoutSubviews() {
  View::layoutSubviews();
  updateReferenceBoundsFromSuperview(superview());
  // The scroll view is kept filling the container, which is why applyOffset can read its height as
  // the visible height.
  if (scrollView_) scrollView_->setFrame(bounds());
}

// --- Moving -------------------------------------------------------------------------------------

std::function<void()> ZANLockingDialogContainerView::didHideCompletion() {
  std::weak_ptr<ZANLockingDialogContainerView> weak =
      std::static_pointer_cast<ZANLockingDialogContainerView>(shared_from_this());
  return [weak] {
    auto self = weak.lock();
    // Once per arrival at the hidden position: later offset changes of the hidden sheet (its
    // content settling) run this completion again.
    if (!self || self->position_ != ZANLockingDialogPositionHidden || self->hideReported_) return;
    self->hideReported_ = true;
    if (auto delegate = self->delegate_.lock()) delegate->lockingDialogContainerViewDidHide(*self);
  };
}

void ZANLockingDialogContainerView::setPositon(ZANLockingDialogPosition position, bool animated) {
  // An unknown position is logged and refused before it is compared with the current one.
  const auto target = frameForPositon(position);
  if (!target) {
    NFKLogger::sharedLogger()->logFuncError(__func__, "No such position: %@", std::to_string(position));
    return;
  }
  if (position == position_) return;
  position_ = position;
  hideReported_ = false;
  // The move is the height difference: going from 400 to a top height of 750 grows the container
  // by 350.
  scrollWithOffset(target->height() - frame().height(), animated, 0, didHideCompletion());
}

void ZANLockingDialogContainerView::applyOffset(double offset) {
  // Without a scroll view the container's own height stands for the visible part.
  const double height = scrollView_ ? scrollView_->frame().height() : frame().height();
  const double maximum = scrollView_ ? maximumHeight() : referenceBounds_.height();
  // Example: height 300, offset 80 and maximum 350 give a target of 350 and a delta of 50. The
  // target never goes below minimumHeight().
  const double target = std::max(std::min(height + offset, maximum), minimumHeight());
  const double delta = target - height;
  // Changes of 1 point or less are dropped, so the container does not jitter over tiny offsets.
  if (std::abs(delta) <= 1) return;
  // When the resize goes the same way as the offset, what the resize could not absorb is left as
  // scrolling: offset 80 with delta 50 leaves the content offset at 30. The flag keeps this write
  // from being taken for a user scroll.
  if (scrollView_ && (delta > 0) == (offset > 0)) {
    manuallySettingContentOffset_ = true;
    scrollView_->setContentOffset({scrollView_->contentOffset().x, offset - delta});
    manuallySettingContentOffset_ = false;
  }
  const Rect current = frame();
  // The bottom edge stays fixed; the top moves by delta.
  setFrame({current.minX(), current.minY() - delta, current.width(), current.height() + delta});
  // At once rather than at the next layout pass, so that the next change reads the new height.
  if (scrollView_ && scrollView_->frame() != bounds()) scrollView_->setFrame(bounds());
}

void ZANLockingDialogContainerView::scrollWithOffset(double offset, bool animated, double velocity,
                                                     std::function<void()> completion) {
  if (!animated) {
    applyOffset(offset);
    if (completion) completion();
    return;
  }
  std::weak_ptr<ZANLockingDialogContainerView> weak =
      std::static_pointer_cast<ZANLockingDialogContainerView>(shared_from_this());
  const double duration =
      velocity == 0 ? 0.3 : std::clamp(std::abs(offset / (velocity * 1000)), 0.05, 0.3);
  platform::ui::ViewAnimation::animate(
      duration,
      [weak, offset] {
        if (auto self = weak.lock()) self->applyOffset(offset);
      },
      [completion = std::move(completion)](bool) {
        // Runs whether or not the animation finished.
        if (completion) completion();
      });
}

// --- Following the user ---------------------------------------------------------------------------

void ZANLockingDialogContainerView::observeValue(const std::string& keyPath, platform::ui::ObservableObject&,
                                                 const platform::ui::KeyValueChange&, const void* context) {
  if (context != &kContentOffsetContext || keyPath != "contentOffset") return;
  // Offset changes written by applyOffset are ignored here; only the user's scrolling drives
  // resizing.
  if (!manuallySettingContentOffset_) scrollViewContentOffsetDidChange();
}

void ZANLockingDialogContainerView::scrollViewContentOffsetDidChange() {
  const double y = scrollView_->contentOffset().y;
  // A resize that follows the user never changes the position: the did-hide completion matters only
  // while the sheet is already hidden.
  if (std::abs(y) > kEpsilon)
    scrollWithOffset(y, false, 0, position_ == ZANLockingDialogPositionHidden ? didHideCompletion() : nullptr);
  previousContentOffset_ = scrollView_->contentOffset();
}

void ZANLockingDialogContainerView::snapAfterDrag(double velocityY) {
  // Updating the position before the animation starts lets didHideCompletion find the hidden
  // position when the move ends.
  const double offset = targetScrollingOffsetShouldUpdatePositon(true);
  // Already at the snap height, or at the hidden position where the target offset is 0, nothing
  // moves.
  if (std::abs(offset) <= kEpsilon) return;
  scrollWithOffset(offset, true, velocityY, didHideCompletion());
  if (!scrollView_) return;
  const auto current = scrollView_->contentOffset();
  // An offset pulled above the top inset is set back to that edge, 0.01 past it.
  scrollView_->setContentOffset({current.x, std::max(current.y, -scrollView_->adjustedContentInset().top) + 0.01}, true);
}

double ZANLockingDialogContainerView::targetScrollingOffsetShouldUpdatePositon(bool update) {
  const double h = scrollView_ ? scrollView_->frame().height() : frame().height();
  const double max = maximumHeight(), mid = middleHeight(), min = minimumHeight();
  // Any change of position clears hideReported_, so a new arrival at hidden is reported once.
  auto moveTo = [&](ZANLockingDialogPosition position, double offset) {
    if (update && position != position_) {
      position_ = position;
      hideReported_ = false;
    }
    return offset;
  };
  switch (position_) {
    case ZANLockingDialogPositionDefault: {
      const double d = h - mid;
      // Example with a middle height of 400: a height of 425 goes to top, 390 stays at default,
      // and 370 goes to hidden.
      if (d >= 0 && (h >= max || d >= kSnapDistance)) return moveTo(ZANLockingDialogPositionTop, max - h);
      if (d >= 0 || d > -kSnapDistance) return moveTo(ZANLockingDialogPositionDefault, mid - h);
      return moveTo(ZANLockingDialogPositionHidden, min - h);
    }
    case ZANLockingDialogPositionTop:
      // Example with max 750 and mid 400: 740 stays at top, 500 goes to default, 370 goes to
      // hidden.
      if (max - h < kSnapDistance) return moveTo(ZANLockingDialogPositionTop, max - h);
      if (h >= mid - kSnapDistance) return moveTo(ZANLockingDialogPositionDefault, mid - h);
      return moveTo(ZANLockingDialogPositionHidden, min - h);
    default:
      // From the hidden position no snap target is chosen, so the offset is 0.
      return 0;
  }
}
