// A gesture that can start a navigation transition interactively: the transition controller asks it
// whether it has begun and which object steers the transition now starting, installs its recogniser
// and tells it which navigation controller it works for.
//
// Main thread only. The navigation controller is held weakly.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/gesture/gesture_recognizer.h"

class ZANNavigationController;

class ZANTransitionGesture : public platform::ui::GestureRecognizerDelegate {
 public:
  // The gesture has begun and wants to steer the transition now starting.
  virtual bool shouldBeginInteractiveTransition() const = 0;
  // The object that steers `animator`, or nullptr when the gesture cannot steer it.
  virtual std::shared_ptr<platform::ui::InteractiveTransitioning> interactionControllerForAnimationController(
      const std::shared_ptr<platform::ui::AnimatedTransitioning>& animator) = 0;
  // The platform recogniser to install.
  virtual std::shared_ptr<platform::ui::GestureRecognizer> gestureRecognizer() = 0;
  virtual std::shared_ptr<ZANNavigationController> navigationController() const = 0;
  virtual void setNavigationController(const std::shared_ptr<ZANNavigationController>& navigationController) = 0;
};
