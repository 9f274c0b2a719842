// Screen-edge pans: which edge a touch starts at, and whether its first movement leaves it.
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"

#include <cmath>

#include "platform/ui/window/window.h"

namespace platform::ui {

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  // True only for the gesture's first fingers: no edge has been chosen yet, and every active touch
  // is new in this event.
  bool first = startEdge_ == kRectEdgeNone && activeTouches().size() == touches.size();
  PanGestureRecognizer::touchesBegan(touches, event);
  // The base pan handles the touches first, so its origin and samples are set even when the edge
  // test below then fails the gesture.
  if (!first || state() != GestureRecognizerState::Possible) return;
  auto window = touches.front()->window();
  if (!window) return setState(GestureRecognizerState::Failed);
  Rect bounds = window->bounds();
  Point p = touches.front()->locationInView(nullptr);
  // Only the first touch is tested, against the edges in the order left, right, top, bottom. In a
  // window 320 wide, a touch at x = 5 is 5 points from the left edge, within 20, so the left edge
  // is chosen.
  if ((edges_ & kRectEdgeLeft) && p.x - bounds.minX() <= kScreenEdgeRegion) startEdge_ = kRectEdgeLeft;
  else if ((edges_ & kRectEdgeRight) && bounds.maxX() - p.x <= kScreenEdgeRegion) startEdge_ = kRectEdgeRight;
  else if ((edges_ & kRectEdgeTop) && p.y - bounds.minY() <= kScreenEdgeRegion) startEdge_ = kRectEdgeTop;
  else if ((edges_ & kRectEdgeBottom) && bounds.maxY() - p.y <= kScreenEdgeRegion) startEdge_ = kRectEdgeBottom;
  if (startEdge_ == kRectEdgeNone) setState(GestureRecognizerState::Failed);
}

PanGestureRecognizer::Readiness ScreenEdgePanGestureRecognizer::readiness(Point moved) const {
  // It waits until the base hysteresis is passed, then demands movement mostly away from the start
  // edge. From the left edge, (12,5) begins since 12 > 5, while (3,11) has length 11.4 but 3 < 11,
  // so it fails.
  if (PanGestureRecognizer::readiness(moved) != Readiness::Begin) return Readiness::Wait;
  switch (startEdge_) {
    case kRectEdgeLeft: return moved.x > std::abs(moved.y) ? Readiness::Begin : Readiness::Fail;
    case kRectEdgeRight: return -moved.x > std::abs(moved.y) ? Readiness::Begin : Readiness::Fail;
    case kRectEdgeTop: return moved.y > std::abs(moved.x) ? Readiness::Begin : Readiness::Fail;
    case kRectEdgeBottom: return -moved.y > std::abs(moved.x) ? Readiness::Begin : Readiness::Fail;
    default: return Readiness::Fail;
  }
}

void ScreenEdgePanGestureRecognizer::reset() {
  PanGestureRecognizer::reset();
  // The start edge is cleared so that the next gesture chooses its edge afresh.
  startEdge_ = kRectEdgeNone;
}

}  // namespace platform::ui
