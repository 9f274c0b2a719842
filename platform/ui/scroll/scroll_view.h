// Scroll views: a view whose bounds' origin (the content offset) moves over content larger than
// itself. Dragging moves the content with the finger, rubber-banding past the edges; releasing with
// a velocity decelerates on the animation clock, stopping on a page boundary when paging, and
// bounces back from an edge it overshot.
//
// Main thread only. A scroll view holds its delegate weakly. Its content offset, content size and
// content inset can be observed with key-value observing through observable() (keys
// "contentOffset", "contentSize" and "contentInset", values of type Point, Size and EdgeInsets);
// every change made through the scroll view (a setter, a drag, a deceleration frame, an animation
// frame) is announced synchronously. The observers get this face, not the view, as the object.
//
// Drags come from a pan (the scroll view's pan recogniser) or from the programmatic drag API
// below, which takes the pan's translation and release velocity: the two are one path.
#pragma once

#include <memory>

#include "platform/ui/observe/observable_object.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class DisplayLink;
class PanGestureRecognizer;
class ScrollView;
class Window;

// How much of its speed a decelerating scroll view keeps per millisecond.
inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

// Every method is optional; the defaults do nothing (and allow scrolling to the top).
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // After every change of the content offset, by anyone.
  virtual void scrollViewDidScroll(ScrollView& scrollView);
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView);
  // When the finger lifts. `velocity` is in points per millisecond (positive: content offset
  // growing); `targetContentOffset` is where the scroll view will come to rest, and may be changed.
  virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset);
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate);
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView);
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView);
  // After an animated setContentOffset or scrollRectToVisible ends.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView);
  virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView);
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView);
};

class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});
  // A scroll view backed by `layer` instead of a plain Layer (a text view draws with its own).
  ScrollView(Rect frame, std::shared_ptr<Layer> layer);
  ~ScrollView() override;

  // --- Content -------------------------------------------------------------------------------
  Point contentOffset() const { return bounds().origin; }
  // Moves the content at once, stopping any animation or deceleration (not a drag), and tells the
  // observers and the delegate. Any offset is taken, also one outside the content.
  void setContentOffset(Point offset);
  // Animated: moves there in 0.3 s on the animation clock, then tells the delegate
  // scrollViewDidEndScrollingAnimation. An offset equal to the current one does nothing.
  void setContentOffset(Point offset, bool animated);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets inset);
  // The inset scrolling respects: the content inset (views here have no safe area to add).
  EdgeInsets adjustedContentInset() const { return contentInset_; }
  EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
  void setScrollIndicatorInsets(EdgeInsets insets) { scrollIndicatorInsets_ = insets; }
  // The smallest and largest offsets the content rests at (each axis: -inset to content + inset -
  // bounds, never below the smallest).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // Scrolls the least needed to show `rect` (content coordinates), clamped to the resting range.
  void scrollRectToVisible(Rect rect, bool animated);

  // --- Behaviour -----------------------------------------------------------------------------
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  // Bounce (and drag) along an axis even when the content fits in it.
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool always) { alwaysBounceHorizontal_ = always; }
  // A drag moves along the axis it started on only.
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool enabled) { directionalLock_ = enabled; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool can) { canCancelContentTouches_ = can; }

  // --- Indicators ----------------------------------------------------------------------------
  // Headless: indicators are not drawn, but whether they would show is kept.
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  // Shows the indicators for a moment (0.5 s of the animation clock).
  void flashScrollIndicators();
  // Whether an indicator would be on screen now: while dragging, decelerating or after a flash.
  bool areScrollIndicatorsVisible() const;

  // --- State ---------------------------------------------------------------------------------
  // A finger is on the content (from the start of a drag until it lifts).
  bool isTracking() const { return tracking_; }
  // The content follows a finger.
  bool isDragging() const { return dragging_; }
  // Moving on after the finger lifted.
  bool isDecelerating() const { return decelerating_; }

  std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The key-value observable face of this scroll view.
  ObservableObject& observable() const;

  // --- Dragging ------------------------------------------------------------------------------
  // The pan that drags the scroll view; it begins only while scrolling is on and there is room to
  // scroll (or the view always bounces). Others may add targets to it or require it to fail.
  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

  // A drag starts: stops any deceleration or animation where it is. Refused (false) while
  // scrolling is disabled.
  bool beginDragging();
  // The finger has moved by `translation` from where the drag began (points, screen direction:
  // moving the finger up, a negative y, scrolls the content up and grows the offset).
  void dragTo(Point translation);
  // The finger lifts with `velocity` (points per second, the finger's direction, as a pan gives).
  void endDragging(Point velocity);
  // The drag is cancelled (the pan was cancelled): as a release without velocity.
  void cancelDragging() { endDragging({0, 0}); }

  // Stops every motion where it is (no delegate call for the interrupted motion).
  void stopScrolling();

  // --- Scrolling to the top ------------------------------------------------------------------
  // Scrolls to the top, animated, when scrollsToTop is on and the delegate allows it; the
  // delegate hears scrollViewDidScrollToTop when it is there. False when refused.
  bool scrollToTop();
  // What tapping the status bar does: the one scroll view of the window with scrollsToTop on
  // scrolls to the top; with none or several, nothing happens (false).
  static bool scrollToTopInWindow(const Window& window);

 protected:
  // Called after every change of the content offset, before the delegate hears of it. Tables and
  // collections lay out their visible cells from here.
  virtual void contentOffsetDidChange() {}

 private:
  class Observable;
  class PanRecognizer;
  enum class Motion { None, Deceleration, Animation };

  void installPanRecognizer();
  void applyOffset(Point offset);
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  Point pagedTarget(Point velocity) const;
  void startFrames();
  void onFrame(double timestamp);
  void finishMotion();

  std::shared_ptr<Observable> observable_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets scrollIndicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool directionalLock_ = false;
  bool scrollsToTop_ = true;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  double decelerationRate_ = kScrollViewDecelerationRateNormal;
  double flashUntil_ = 0;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  Point dragStartOffset_;
  enum class Lock { Undecided, Horizontal, Vertical, Free } lock_ = Lock::Undecided;

  Motion motion_ = Motion::None;
  struct Deceleration;  // the two axes' motions, internal/scroll_physics.h
  std::unique_ptr<Deceleration> deceleration_;
  // Animated offset changes: from, to, start time; scrolling to the top reports on arrival.
  Point animationFrom_, animationTo_;
  double animationStart_ = 0;
  bool animationIsScrollToTop_ = false;
  std::shared_ptr<DisplayLink> link_;
  std::shared_ptr<PanGestureRecognizer> pan_;
};

}  // namespace platform::ui
