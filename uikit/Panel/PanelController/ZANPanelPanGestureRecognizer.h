// The pan that drags the side panel: a plain pan that remembers where its last touch lay and the
// panel's transform when it began, whether it moves the panel, and whether it may start only at the
// leading edge.
//
// Main thread only. Owned by the view it is attached to, as every recogniser; the panel view
// controller fills in the fields as the pan goes.
#pragma once

#include "platform/ui/geometry/affine_transform.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"

// How close to the leading edge an edge-only pan must start, in points.
inline constexpr double kZANPanelEdgePanWidth = 25;

class ZANPanelPanGestureRecognizer : public platform::ui::PanGestureRecognizer {
 public:
  using platform::ui::PanGestureRecognizer::PanGestureRecognizer;

  // Where the last received touch lay, in the panel container's coordinates; zero after a tracked
  // pan ended.
  platform::ui::Point startPoint() const { return startPoint_; }
  void setStartPoint(platform::ui::Point point) { startPoint_ = point; }
  // The panel view's transform when the pan began.
  const platform::ui::AffineTransform& startTransform() const { return startTransform_; }
  void setStartTransform(const platform::ui::AffineTransform& transform) { startTransform_ = transform; }
  // The pan was accepted and moves the panel.
  bool trackingPan() const { return trackingPan_; }
  void setTrackingPan(bool tracking) { trackingPan_ = tracking; }
  // The pan may begin only within kZANPanelEdgePanWidth of the leading edge.
  bool edgeOnly() const { return edgeOnly_; }
  void setEdgeOnly(bool edgeOnly) { edgeOnly_ = edgeOnly; }

 private:
  platform::ui::Point startPoint_;
  platform::ui::AffineTransform startTransform_;
  bool trackingPan_ = false;
  bool edgeOnly_ = false;
};
