// The records of a transition's transitioning views: for one key, the outgoing view, the copy that
// flies and where it lands (ZANTransitioningViewState); and the landing place an incoming side
// answers: the view it ends in, its centre there, its bounds and transform (ZANTransitioningViewLayout).
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/geometry/affine_transform.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANTransitioning.h"

class ZANTransitioningViewLayout {
 public:
  // The view in which the transitioning view ends.
  std::shared_ptr<platform::ui::View> superview;
  // In the superview's coordinates.
  platform::ui::Point center;
  platform::ui::Rect bounds;
  // Left to subclasses of the transition; the base sets only centre and bounds.
  platform::ui::AffineTransform transform;
};

class ZANTransitioningViewState {
 public:
  ZANTransitioningViewKey key;
  // The outgoing view and its copy that flies.
  std::shared_ptr<platform::ui::View> originalView;
  std::shared_ptr<platform::ui::View> transitioningView;
  std::shared_ptr<ZANTransitioningViewLayout> destinationLayout;
};
