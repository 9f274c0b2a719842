// A gesture recogniser that follows one touch for the ink: it begins as the finger comes down,
// changes as it moves, and is cancelled when the finger is dragged more than `dragCancelDistance`
// outside its target area (or a second finger comes down). It neither cancels nor delays the
// touches of its view.
//
// Main thread only, as every recogniser.
#pragma once

#include "platform/ui/gesture/gesture_recognizer.h"

class KRVInkGestureRecognizer : public platform::ui::GestureRecognizer {
 public:
  KRVInkGestureRecognizer(const std::shared_ptr<void>& target, Action action);

  // Window coordinates.
  platform::ui::Point touchStartLocation() const { return touchStartLocation_; }
  platform::ui::Point touchCurrentLocation() const { return touchCurrentLocation_; }
  // The start location in `view`'s space.
  platform::ui::Point touchStartLocationInView(const platform::ui::View* view) const;

  bool cancelOnDragOut() const { return cancelOnDragOut_; }
  void setCancelOnDragOut(bool cancel) { cancelOnDragOut_ = cancel; }
  // Points beyond the target area a finger may stray before the touch is cancelled.
  double dragCancelDistance() const { return dragCancelDistance_; }
  void setDragCancelDistance(double distance) { dragCancelDistance_ = distance; }
  // In the view's space; the null rectangle (the default) stands for the view's bounds.
  platform::ui::Rect targetBounds() const { return targetBounds_; }
  void setTargetBounds(platform::ui::Rect bounds) { targetBounds_ = bounds; }
  platform::ui::Rect effectiveTargetBounds() const;
  // Whether the current location lies within the target area grown by dragCancelDistance.
  bool isTouchWithinTargetBounds() const;

  void touchesBegan(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesMoved(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesEnded(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;
  void touchesCancelled(const platform::ui::TouchSet& touches, const platform::ui::Event& event) override;

 private:
  platform::ui::Point touchStartLocation_;
  platform::ui::Point touchCurrentLocation_;
  bool cancelOnDragOut_ = true;
  double dragCancelDistance_ = 20;
  platform::ui::Rect targetBounds_ = platform::ui::Rect::null();
};
