// Screen-edge pans: a pan that starts within kScreenEdgeRegion of one of the chosen edges of the
// window and moves away from it (mostly across the edge: sideways for the left and right edges,
// up or down for the top and bottom). A touch that comes down elsewhere, or first moves along the
// edge, fails the gesture.
//
// Main thread only.
#pragma once

#include "platform/ui/gesture/pan_gesture_recognizer.h"

namespace platform::ui {

// The platform's rectangle-edge values; combine with |.
using RectEdges = unsigned;
inline constexpr RectEdges kRectEdgeNone = 0;
inline constexpr RectEdges kRectEdgeTop = 1;
inline constexpr RectEdges kRectEdgeLeft = 2;
inline constexpr RectEdges kRectEdgeBottom = 4;
inline constexpr RectEdges kRectEdgeRight = 8;
inline constexpr RectEdges kRectEdgeAll = 15;

inline constexpr double kScreenEdgeRegion = 20;  // points from the edge

class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;

  RectEdges edges() const { return edges_; }
  void setEdges(RectEdges edges) { edges_ = edges; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;

 protected:
  Readiness readiness(Point moved) const override;
  void reset() override;

 private:
  RectEdges edges_ = kRectEdgeNone;
  RectEdges startEdge_ = kRectEdgeNone;  // the edge the gesture started at
};

}  // namespace platform::ui
