// The scroll view's content, offset, observable properties, animated offset changes and scrolling
// to the top. Dragging and deceleration are in scroll_dragging.cpp.
#include "platform/ui/scroll/scroll_view.h"

#include <algorithm>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/timing_function.h"
#include "platform/ui/scroll/internal/scroll_view_parts.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// How long an animated change of the content offset takes, seconds.
constexpr double kOffsetAnimationDuration = 0.3;

// The visible scroll views below `view` that scroll to the top.
void collectScrollViewsToTop(const View& view, std::vector<ScrollView*>& found) {
  // Walks depth-first in subview order. A hidden view's whole subtree is skipped because continue
  // also skips the recursion. Scroll views nested inside a found one are still collected.
  for (const auto& sub : view.subviews()) {
    if (sub->isHidden()) continue;
    if (auto* scroll = dynamic_cast<ScrollView*>(sub.get()); scroll && scroll->scrollsToTop()) found.push_back(scroll);
    collectScrollViewsToTop(*sub, found);
  }
}

}  // namespace

// The defaults do nothing, so a delegate overrides only what it needs; scrollViewShouldScrollToTop
// defaults to allowing.
void ScrollViewDelegate::scrollViewDidScroll(ScrollView&) {}
void ScrollViewDelegate::scrollViewWillBeginDragging(ScrollView&) {}
void ScrollViewDelegate::scrollViewWillEndDragging(ScrollView&, Point, Point&) {}
void ScrollViewDelegate::scrollViewDidEndDragging(ScrollView&, bool) {}
void ScrollViewDelegate::scrollViewWillBeginDecelerating(ScrollView&) {}
void ScrollViewDelegate::scrollViewDidEndDecelerating(ScrollView&) {}
void ScrollViewDelegate::scrollViewDidEndScrollingAnimation(ScrollView&) {}
bool ScrollViewDelegate::scrollViewShouldScrollToTop(ScrollView&) { return true; }
void ScrollViewDelegate::scrollViewDidScrollToTop(ScrollView&) {}

// Once ~ScrollView clears view_, the getters give an empty PropertyValue and the setters do
// nothing. Writes go through the public setters, so they stop motion and announce like any other
// caller. A value of the wrong type is ignored.
ScrollView::Observable::Observable(ScrollView& view) : view_(&view) {
  declareProperty(
      "contentOffset", [this] { return view_ ? PropertyValue::of(view_->contentOffset()) : PropertyValue(); },
      [this](const PropertyValue& value) {
        if (auto* offset = value.as<Point>(); offset && view_) view_->setContentOffset(*offset);
      });
  declareProperty(
      "contentSize", [this] { return view_ ? PropertyValue::of(view_->contentSize()) : PropertyValue(); },
      [this](const PropertyValue& value) {
        if (auto* size = value.as<Size>(); size && view_) view_->setContentSize(*size);
      });
  declareProperty(
      "contentInset", [this] { return view_ ? PropertyValue::of(view_->contentInset()) : PropertyValue(); },
      [this](const PropertyValue& value) {
        if (auto* inset = value.as<EdgeInsets>(); inset && view_) view_->setContentInset(*inset);
      });
}

ScrollView::ScrollView(Rect frame) : ScrollView(frame, std::make_shared<Layer>()) {}

ScrollView::ScrollView(Rect frame, std::shared_ptr<Layer> layer)
    : View(frame, std::move(layer)),
      observable_(std::make_shared<Observable>(*this)),
      deceleration_(std::make_unique<Deceleration>()) {
  setClipsToBounds(true);
  installPanRecognizer();
}

ScrollView::~ScrollView() {
  // view_ is cleared so any observer still holding the observable stops reaching this view.
  observable_->view_ = nullptr;
  if (link_) link_->invalidate();
}

ObservableObject& ScrollView::observable() const { return *observable_; }

// The content offset is the bounds origin. Setting it inside announce lets "contentOffset"
// observers see the change. An equal offset returns early, so no notification or delegate call
// follows.
void ScrollView::applyOffset(Point offset) {
  if (offset == contentOffset()) return;
  observable_->announce("contentOffset", [&] {
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
  });
  setNeedsLayout();
  contentOffsetDidChange();
  if (auto delegate = delegate_.lock()) delegate->scrollViewDidScroll(*this);
}

// While dragging, the drag start shifts by the same amount. For example, a drag started at y=100
// with translation -50 shows 150. If the host sets 170, the start becomes 120, so the same
// translation gives 170 and dragging goes on smoothly.
void ScrollView::setContentOffset(Point offset) {
  if (dragging_) {
    // The host moves the content under the finger (an inset change, say): the drag goes on from
    // the moved place.
    Point current = contentOffset();
    dragStartOffset_.x += offset.x - current.x;
    dragStartOffset_.y += offset.y - current.y;
  } else {
    // Stops any deceleration or animation so its next frame does not overwrite the new offset.
    stopScrolling();
  }
  applyOffset(offset);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) return setContentOffset(offset);
  if (offset == contentOffset()) return;
  stopScrolling();
  animationFrom_ = contentOffset();
  animationTo_ = offset;
  animationStart_ = AnimationClock::shared().now();
  // Cleared here because scrollToTop sets it only after this call returns.
  animationIsScrollToTop_ = false;
  motion_ = Motion::Animation;
  startFrames();
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  observable_->announce("contentSize", [&] { contentSize_ = size; });
  setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets inset) {
  if (inset == contentInset_) return;
  observable_->announce("contentInset", [&] { contentInset_ = inset; });
  setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const {
  EdgeInsets inset = adjustedContentInset();
  // For example, a top inset of 20 gives a minimum y of -20, so the content can rest below the
  // inset.
  return {-inset.left, -inset.top};
}

Point ScrollView::maximumContentOffset() const {
  EdgeInsets inset = adjustedContentInset();
  Point minimum = minimumContentOffset();
  Size size = bounds().size;
  // For example, content 1000 high with a bottom inset of 0 in bounds 400 high gives a maximum y
  // of 600. Content 300 high would give -100, which is raised to the minimum of -20, so short
  // content rests at the top.
  return {std::max(minimum.x, contentSize_.width + inset.right - size.width),
          std::max(minimum.y, contentSize_.height + inset.bottom - size.height)};
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
  if (rect.isNull()) return;
  rect = rect.standardized();
  Point offset = contentOffset();
  Size size = bounds().size;
  auto axis = [](double current, double dimension, double low, double high) {
    // A rect larger than the viewport, or starting before the visible part, aligns its start. One
    // ending past the view aligns its end. For example, current y 0, height 400 and rect 500–550
    // give 150.
    if (high - low > dimension || low < current) return low;
    if (high > current + dimension) return high - dimension;
    return current;
  };
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  Point target{std::clamp(axis(offset.x, size.width, rect.minX(), rect.maxX()), minimum.x, maximum.x),
               std::clamp(axis(offset.y, size.height, rect.minY(), rect.maxY()), minimum.y, maximum.y)};
  setContentOffset(target, animated);
}

// Indicators stay visible 0.5 s after this call; areScrollIndicatorsVisible compares the clock
// with flashUntil_.
void ScrollView::flashScrollIndicators() { flashUntil_ = AnimationClock::shared().now() + 0.5; }

bool ScrollView::areScrollIndicatorsVisible() const {
  return tracking_ || dragging_ || decelerating_ || AnimationClock::shared().now() < flashUntil_;
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop_) return false;
  auto delegate = delegate_.lock();
  if (delegate && !delegate->scrollViewShouldScrollToTop(*this)) return false;
  // Only y moves, to the minimum. When already there, motion stops and the delegate is told at
  // once.
  Point top{contentOffset().x, minimumContentOffset().y};
  if (top == contentOffset()) {
    stopScrolling();
    if (delegate) delegate->scrollViewDidScrollToTop(*this);
    return true;
  }
  setContentOffset(top, true);
  // Set after setContentOffset, which clears it, so the end of the animation reports
  // scrollViewDidScrollToTop instead of scrollViewDidEndScrollingAnimation.
  animationIsScrollToTop_ = true;
  return true;
}

bool ScrollView::scrollToTopInWindow(const Window& window) {
  std::vector<ScrollView*> found;
  collectScrollViewsToTop(window, found);
  // Zero or several candidates scroll none and return false.
  if (found.size() != 1) return false;
  return found.front()->scrollToTop();
}

void ScrollView::startFrames() {
  // One display link per view, created on first use and reused. It is paused rather than removed,
  // and its callback holds a weak pointer so it does not keep the view alive.
  if (!link_) {
    std::weak_ptr<View> weak = weak_from_this();
    link_ = AnimationClock::shared().addDisplayLink([weak](const DisplayFrame& frame) {
      if (auto self = weak.lock()) static_cast<ScrollView&>(*self).onFrame(frame.timestamp);
    });
  }
  link_->setPaused(false);
}

void ScrollView::stopScrolling() {
  // Does not touch dragging_ or tracking_, and tells no delegate.
  motion_ = Motion::None;
  decelerating_ = false;
  if (link_) link_->setPaused(true);
}

void ScrollView::onFrame(double timestamp) {
  // A callback may release the view; keep it for the frame.
  std::shared_ptr<View> keep = shared_from_this();
  if (motion_ == Motion::Deceleration) {
    Point offset{deceleration_->x.step(timestamp), deceleration_->y.step(timestamp)};
    applyOffset(offset);
    // Rechecked because scrollViewDidScroll may have stopped or replaced the motion; a replaced
    // motion must not be ended here.
    if (motion_ == Motion::Deceleration && deceleration_->x.finished() && deceleration_->y.finished()) {
      stopScrolling();
      if (auto delegate = delegate_.lock()) delegate->scrollViewDidEndDecelerating(*this);
    }
  } else if (motion_ == Motion::Animation) {
    // Clamping makes a late frame land exactly on animationTo_ and end the animation.
    double progress = std::clamp((timestamp - animationStart_) / kOffsetAnimationDuration, 0.0, 1.0);
    double eased = TimingFunction::named(TimingFunction::Name::EaseInEaseOut).evaluate(progress);
    applyOffset({animationFrom_.x + (animationTo_.x - animationFrom_.x) * eased,
                 animationFrom_.y + (animationTo_.y - animationFrom_.y) * eased});
    if (motion_ == Motion::Animation && progress >= 1) {
      bool toTop = animationIsScrollToTop_;
      stopScrolling();
      if (auto delegate = delegate_.lock()) {
        if (toTop)
          delegate->scrollViewDidScrollToTop(*this);
        else
          delegate->scrollViewDidEndScrollingAnimation(*this);
      }
    }
  } else if (link_) {
    // A frame that arrives with no motion pauses the link.
    link_->setPaused(true);
  }
}

}  // namespace platform::ui
