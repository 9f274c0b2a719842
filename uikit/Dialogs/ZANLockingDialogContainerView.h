// The draggable body of a bottom sheet. It sits at the bottom of its reference area (the screen in
// its superview's coordinates), holds the sheet's content and follows a scroll view somewhere
// inside that content: while the user scrolls, the body first grows or shrinks, and only what that
// cannot absorb scrolls the content. When the finger lifts, or the system cancels the drag, it
// snaps to hidden (0), default (1: half the reference height, or the preferred height) or top (2:
// as tall as the content, at most the reference height). Ending hidden tells the delegate, which
// then closes the sheet.
//
// Main thread only. Made with make(); the caller puts the scroll view (or a view holding it)
// inside the container. The container holds the scroll view strongly and its delegate weakly, and
// follows the scroll view's content offset and pan until stopFollowing() or its release.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/observe/observable_object.h"
#include "platform/ui/scroll/scroll_view.h"

class ZANLockingDialogContainerView;

class ZANLockingDialogContainerViewDelegate {
 public:
  virtual ~ZANLockingDialogContainerViewDelegate() = default;
  virtual void lockingDialogContainerViewDidHide(ZANLockingDialogContainerView& view) = 0;
};

// 0 hidden, 1 default, 2 top.
using ZANLockingDialogPosition = std::int64_t;
inline constexpr ZANLockingDialogPosition ZANLockingDialogPositionHidden = 0;
inline constexpr ZANLockingDialogPosition ZANLockingDialogPositionDefault = 1;
inline constexpr ZANLockingDialogPosition ZANLockingDialogPositionTop = 2;

class ZANLockingDialogContainerView : public platform::ui::View, public platform::ui::KeyValueObserver {
 public:
  using Rect = platform::ui::Rect;

  // A zero frame at the hidden position, following `scrollView` (nullptr: none; then it moves only
  // through setPositon and its size follows the preferred size).
  static std::shared_ptr<ZANLockingDialogContainerView> make(
      const std::shared_ptr<platform::ui::ScrollView>& scrollView);
  ~ZANLockingDialogContainerView() override;

  std::shared_ptr<ZANLockingDialogContainerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANLockingDialogContainerViewDelegate>& delegate) { delegate_ = delegate; }
  ZANLockingDialogPosition position() const { return position_; }
  bool usePreferredHeight() const { return usePreferredHeight_; }
  void setUsePreferredHeight(bool use) { usePreferredHeight_ = use; }
  platform::ui::Size preferredContentSize() const { return preferredContentSize_; }
  // Re-frames the container at its position (nothing when unchanged while in a window).
  void setPreferredContentSize(platform::ui::Size size);
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
  Rect referenceBounds() const { return referenceBounds_; }

  // Moves to a position; on reaching 0 the delegate hears of it once the move has finished.
  // Positions other than 0, 1 and 2 are refused: nothing moves.
  void setPositon(ZANLockingDialogPosition position, bool animated);
  // The frame of a position; nothing for positions other than 0, 1 and 2.
  std::optional<Rect> frameForPositon(ZANLockingDialogPosition position) const;
  // The offset to the snap target for the scroll view's current height; with `update` the position
  // changes to the target's.
  double targetScrollingOffsetShouldUpdatePositon(bool update);

  // The heights the snapping works with: the most the scroll view may show, the default one, 0.
  double maximumHeight() const;
  double middleHeight() const;
  double minimumHeight() const { return 0; }

  // The finger lifted with `velocityY` (points per second), or the system cancelled the drag (at
  // 0): snaps to the chosen position.
  void snapAfterDrag(double velocityY);
  // Grows the container by `offset` (up to the maximum height, down to 0); what that cannot take
  // stays as scrolling. Animated over |offset / (velocity x 1000)| seconds, held to 0.05 to 0.3.
  void scrollWithOffset(double offset, bool animated, double velocity, std::function<void()> completion);

  // Ends following the scroll view's offset and pan (also done when the container is released).
  void stopFollowing();

  void willMoveToSuperview(const std::shared_ptr<platform::ui::View>& newSuperview) override;
  void layoutSubviews() override;
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange& change, const void* context) override;

 private:
  explicit ZANLockingDialogContainerView(std::shared_ptr<platform::ui::ScrollView> scrollView);
  void startFollowing();
  void updateReferenceBoundsFromSuperview(const std::shared_ptr<platform::ui::View>& superview);
  Rect frameForMaximumHeight(double maximum) const;
  // The scroll view's top inside the container, never below 0.
  double scrollViewTop() const;
  void scrollViewContentOffsetDidChange();
  // The resize of scrollWithOffset, at once.
  void applyOffset(double offset);
  std::function<void()> didHideCompletion();

  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  bool manuallySettingContentOffset_ = false;
  platform::ui::Point previousContentOffset_;
  Rect referenceBounds_;
  platform::ui::Size scrollViewReferenceSize_;
  bool usePreferredHeight_ = false;
  std::weak_ptr<ZANLockingDialogContainerViewDelegate> delegate_;
  ZANLockingDialogPosition position_ = ZANLockingDialogPositionHidden;
  platform::ui::Size preferredContentSize_;
  bool following_ = false;
  // The delegate has heard of the current arrival at the hidden position.
  bool hideReported_ = false;
};
