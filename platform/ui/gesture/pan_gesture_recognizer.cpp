// Pans: the moving centre of the fingers, translation and velocity, and when a pan begins and
// ends.
#include "platform/ui/gesture/pan_gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

using Gesture = GestureRecognizerState;

// Averages, in window coordinates, the received touches that are still down. With none down it
// returns the last centre, which also avoids dividing by zero.
Point PanGestureRecognizer::centre() const {
  Point sum;
  std::size_t down = 0;
  for (const auto& touch : receivedTouches()) {
    if (touch->phase() == TouchPhase::Ended || touch->phase() == TouchPhase::Cancelled) continue;
    Point p = touch->locationInView(nullptr);
    sum.x += p.x;
    sum.y += p.y;
    ++down;
  }
  if (down == 0) return lastCentre_;
  return {sum.x / down, sum.y / down};
}

// Shifts the origin by as far as the centre jumped. Example: one finger at (100,100) with its
// origin at (90,100) gives a translation of 10; a second finger at (200,100) moves the centre to
// (150,100), the origin becomes (140,100), and the translation stays 10.
void PanGestureRecognizer::rebase(Point oldCentre) {
  Point now = centre();
  origin_.x += now.x - oldCentre.x;
  origin_.y += now.y - oldCentre.y;
}

void PanGestureRecognizer::record(double time) {
  lastCentre_ = centre();
  samples_.push_back({time, lastCentre_});
  // Keep one sample older than the window, which the velocity starts from. The samples that fall
  // out are dropped in batches, so that a pan with many events does not move the rest each time.
  while (samples_.size() - firstSample_ > 2 && samples_[firstSample_ + 1].time <= time - kPanVelocityWindow)
    ++firstSample_;
  // Compacts only when at least 16 samples are dead and they make up at least half the vector, so
  // each erase moves no more live samples than it drops.
  if (firstSample_ >= 16 && firstSample_ * 2 >= samples_.size()) {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(firstSample_));
    firstSample_ = 0;
  }
}

// Converts both the zero point and the vector's tip, then subtracts them, so any offset between
// the coordinate spaces cancels and only scale and rotation remain. With no view, or once the
// weakly held window is gone, the vector stays in window coordinates.
Point PanGestureRecognizer::toView(Point vector, const View* view) const {
  const Window* window = window_.get();
  if (view == nullptr || !window) return vector;
  Point a = view->convertPointFrom({0, 0}, window);
  Point b = view->convertPointFrom(vector, window);
  return {b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  return toView({lastCentre_.x - origin_.x, lastCentre_.y - origin_.y}, view);
}

// The inverse of translationInView: it converts the view-space vector into window space and places
// the origin that far behind the last centre, so reading the translation back returns
// `translation`.
void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  auto window = window_.lock();
  Point inWindow = translation;
  if (view != nullptr && window) {
    Point a = view->convertPoint({0, 0}, window.get());
    Point b = view->convertPoint(translation, window.get());
    inWindow = {b.x - a.x, b.y - a.y};
  }
  origin_ = {lastCentre_.x - inWindow.x, lastCentre_.y - inWindow.y};
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (samples_.size() - firstSample_ < 2) return {0, 0};
  const Sample& last = samples_.back();
  const Sample* first = &samples_[firstSample_];
  // Picks the latest live sample at or before the start of the window. record keeps one such
  // sample, so with samples at 0.1, 0.15 and 0.2 the velocity spans 0.1 to 0.2, dt = 0.1. If no
  // sample is that old, the oldest live one is used over a shorter span.
  for (std::size_t i = firstSample_; i < samples_.size(); ++i)
    if (samples_[i].time <= last.time - kPanVelocityWindow) first = &samples_[i];
  double dt = last.time - first->time;
  if (dt <= 0) return {0, 0};
  return toView({(last.centre.x - first->centre.x) / dt, (last.centre.y - first->centre.y) / dt}, view);
}

PanGestureRecognizer::Readiness PanGestureRecognizer::readiness(Point moved) const {
  return std::hypot(moved.x, moved.y) > kPanHysteresis ? Readiness::Begin : Readiness::Wait;
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  Point before = lastCentre_;
  bool first = samples_.empty();
  // Fingers found while the active count is above the maximum are ignored. The window is taken
  // only from touches of the gesture's first event, which is detected by its empty samples.
  for (const auto& touch : touches) {
    if (activeTouches().size() > maximumTouches_) ignoreTouch(*touch);
    else if (first) window_ = touch->window();
  }
  if (first) {
    // For the first event, the origin is placed at the centre, so the translation starts at zero.
    // Later fingers rebase the origin instead, keeping the translation that has built up.
    origin_ = lastCentre_ = centre();
  } else {
    rebase(before);
  }
  record(event.timestamp());
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
  // Recorded before the state checks, so the translation and velocity read by a state observer
  // include this move.
  record(event.timestamp());
  Gesture now = state();
  if (now == Gesture::Began || now == Gesture::Changed) {
    setState(Gesture::Changed);
    return;
  }
  // Fewer fingers than the minimum keep the pan waiting in Possible rather than failing it.
  if (now != Gesture::Possible || activeTouches().size() < minimumTouches_) return;
  switch (readiness({lastCentre_.x - origin_.x, lastCentre_.y - origin_.y})) {
    case Readiness::Begin: setState(Gesture::Began); break;
    case Readiness::Fail: setState(Gesture::Failed); break;
    case Readiness::Wait: break;
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  // Where the lifting fingers were is the last centre; the velocity takes their last move in.
  Point before = lastCentre_;
  Point sum;
  TouchSet remaining = activeTouches();
  for (const auto& touch : touches) {
    Point p = touch->locationInView(nullptr);
    sum.x += p.x;
    sum.y += p.y;
  }
  if (remaining.empty()) {
    // centre() skips ended touches, so when every finger lifts, the centre is taken from the
    // lifting touches themselves. The sample is pushed without trimming, so velocity still sees
    // the samples before it.
    lastCentre_ = {sum.x / touches.size(), sum.y / touches.size()};
    samples_.push_back({event.timestamp(), lastCentre_});
  } else {
    record(event.timestamp());
    rebase(before);
  }
  Gesture now = state();
  bool going = now == Gesture::Began || now == Gesture::Changed;
  // A pan that never began fails. One that began ends when the last finger lifts or when fewer
  // than the minimum remain.
  if (remaining.empty() || (going && remaining.size() < minimumTouches_)) {
    setState(going ? Gesture::Ended : Gesture::Failed);
  }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) { setState(Gesture::Cancelled); }

void PanGestureRecognizer::reset() {
  samples_.clear();
  firstSample_ = 0;
  origin_ = lastCentre_ = {};
  window_.reset();
}

}  // namespace platform::ui
