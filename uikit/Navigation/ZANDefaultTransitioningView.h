// A transitioning view that writes one diagnostic line naming the operation it is told to perform
// ("performTransition:" with the transition, "performTransition" without); nothing else.
//
// Main thread only.
#pragma once

#include "platform/ui/view/view.h"
#include "uikit/Navigation/ZANTransitioning.h"

class ZANDefaultTransitioningView : public platform::ui::View, public ZANTransitioningView {
 public:
  using platform::ui::View::View;

  void performTransition(ZANTransition& transition) override;
  void performTransition() override;
};
