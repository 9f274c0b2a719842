// Dragging a scroll view and what follows the release: the resting offset (a projection of the
// release velocity, or a page boundary), the delegate's say in it, and deceleration.
#include <algorithm>
#include <cmath>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/scroll/internal/scroll_physics.h"
#include "platform/ui/scroll/internal/scroll_view_parts.h"
#include "platform/ui/scroll/scroll_view.h"

namespace platform::ui {
namespace {

// A release slower than this (points per second) pages back to the nearest page.
constexpr double kPagingVelocityThreshold = 50;

// The offset a drag shows on one axis: the finger's, held to [minimum, maximum] or rubber-banded
// past it when bouncing.
double dragged(double raw, double minimum, double maximum, double dimension, bool bounces) {
  if (raw < minimum) return bounces ? minimum - detail::rubberBand(minimum - raw, dimension) : minimum;
  if (raw > maximum) return bounces ? maximum + detail::rubberBand(raw - maximum, dimension) : maximum;
  return raw;
}

double pageAxis(double offset, double start, double velocity, double page, double minimum, double maximum) {
  if (page <= 0) return std::clamp(offset, minimum, maximum);
  double position = offset / page;
  double target;
  if (velocity > kPagingVelocityThreshold)
    target = std::floor(position) + 1;
  else if (velocity < -kPagingVelocityThreshold)
    target = std::ceil(position) - 1;
  else
    target = std::round(position);
  // One swipe moves at most one page from where the drag began.
  double startPage = std::round(start / page);
  target = std::clamp(target, startPage - 1, startPage + 1);
  return std::clamp(target * page, minimum, maximum);
}

}  // namespace

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || contentSize_.width + adjustedContentInset().horizontal() > bounds().width();
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || contentSize_.height + adjustedContentInset().vertical() > bounds().height();
}

bool ScrollView::beginDragging() {
  if (!scrollEnabled_) return false;
  stopScrolling();
  tracking_ = dragging_ = true;
  dragStartOffset_ = contentOffset();
  lock_ = directionalLock_ ? Lock::Undecided : Lock::Free;
  if (auto delegate = delegate_.lock()) delegate->scrollViewWillBeginDragging(*this);
  return true;
}

void ScrollView::dragTo(Point translation) {
  if (!dragging_) return;
  if (lock_ == Lock::Undecided) {
    double ax = std::abs(translation.x), ay = std::abs(translation.y);
    if (ax > ay) lock_ = Lock::Horizontal;
    if (ay > ax) lock_ = Lock::Vertical;
  }
  Point offset = contentOffset();
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  Size size = bounds().size;
  if (canScrollHorizontally() && lock_ != Lock::Vertical)
    offset.x = dragged(dragStartOffset_.x - translation.x, minimum.x, maximum.x, size.width, bounces_);
  if (canScrollVertically() && lock_ != Lock::Horizontal)
    offset.y = dragged(dragStartOffset_.y - translation.y, minimum.y, maximum.y, size.height, bounces_);
  applyOffset(offset);
}

Point ScrollView::pagedTarget(Point velocity) const {
  Point offset = contentOffset();
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  Size size = bounds().size;
  return {pageAxis(offset.x, dragStartOffset_.x, velocity.x, size.width, minimum.x, maximum.x),
          pageAxis(offset.y, dragStartOffset_.y, velocity.y, size.height, minimum.y, maximum.y)};
}

void ScrollView::endDragging(Point fingerVelocity) {
  if (!dragging_) return;
  std::shared_ptr<View> keep = shared_from_this();
  tracking_ = false;
  // The content offset moves against the finger.
  Point velocity{-fingerVelocity.x, -fingerVelocity.y};
  if (!canScrollHorizontally() || lock_ == Lock::Vertical) velocity.x = 0;
  if (!canScrollVertically() || lock_ == Lock::Horizontal) velocity.y = 0;

  Point offset = contentOffset();
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  double rate = pagingEnabled_ ? kScrollViewDecelerationRateFast : decelerationRate_;
  // Where the release would carry the content, and where it comes to rest (the delegate is told
  // the latter). Unless the delegate moves the target, a bouncing view decelerates towards the
  // former and swings back from the edge it overshoots.
  Point projected = pagingEnabled_ ? pagedTarget(velocity)
                                   : Point{detail::projectedOffset(offset.x, velocity.x, rate),
                                           detail::projectedOffset(offset.y, velocity.y, rate)};
  const Point resting{std::clamp(projected.x, minimum.x, maximum.x), std::clamp(projected.y, minimum.y, maximum.y)};
  Point target = resting;
  auto delegate = delegate_.lock();
  if (delegate) delegate->scrollViewWillEndDragging(*this, {velocity.x / 1000, velocity.y / 1000}, target);
  if (target.x == resting.x) target.x = projected.x;
  if (target.y == resting.y) target.y = projected.y;

  double now = AnimationClock::shared().now();
  deceleration_->x = detail::AxisMotion(now, offset.x, velocity.x, target.x, minimum.x, maximum.x, rate, bounces_);
  deceleration_->y = detail::AxisMotion(now, offset.y, velocity.y, target.y, minimum.y, maximum.y, rate, bounces_);
  bool willDecelerate = !deceleration_->x.finished() || !deceleration_->y.finished();
  if (!willDecelerate) applyOffset({deceleration_->x.offset(), deceleration_->y.offset()});

  if (delegate) delegate->scrollViewDidEndDragging(*this, willDecelerate);
  dragging_ = false;
  if (!willDecelerate) return;
  decelerating_ = true;
  motion_ = Motion::Deceleration;
  if (delegate) delegate->scrollViewWillBeginDecelerating(*this);
  startFrames();
}

}  // namespace platform::ui
