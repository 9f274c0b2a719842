// The scroll view's pan recogniser: a pan on the scroll view (or on its content) drags it, its
// release velocity starts the deceleration, and a finger that comes down on a moving scroll view
// stops it where it is.
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/scroll/scroll_view.h"

namespace platform::ui {

// A pan whose first touch catches a decelerating or animating scroll view.
class ScrollView::PanRecognizer : public PanGestureRecognizer {
 public:
  void touchesBegan(const TouchSet& touches, const Event& event) override {
    if (auto* scroll = dynamic_cast<ScrollView*>(view().get()); scroll && scroll->motion_ != Motion::None)
      scroll->stopScrolling();
    PanGestureRecognizer::touchesBegan(touches, event);
  }
};

void ScrollView::installPanRecognizer() {
  pan_ = std::make_shared<PanRecognizer>();
  pan_->addTarget(nullptr, [](GestureRecognizer& recognizer) {
    auto view = recognizer.view();
    auto* scroll = dynamic_cast<ScrollView*>(view.get());
    if (!scroll) return;
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    // Translations and velocities in the superview's space, which scrolling does not move.
    auto reference = scroll->superview();
    switch (pan.state()) {
      case GestureRecognizerState::Began:
        if (scroll->beginDragging()) scroll->dragTo(pan.translationInView(reference.get()));
        break;
      case GestureRecognizerState::Changed:
        scroll->dragTo(pan.translationInView(reference.get()));
        break;
      case GestureRecognizerState::Ended:
        scroll->endDragging(pan.velocityInView(reference.get()));
        break;
      case GestureRecognizerState::Cancelled:
      case GestureRecognizerState::Failed:
        scroll->cancelDragging();
        break;
      case GestureRecognizerState::Possible:
        break;
    }
  });
  addGestureRecognizer(pan_);
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() const { return pan_; }

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == pan_.get()) return scrollEnabled_ && (canScrollHorizontally() || canScrollVertically());
  return View::gestureRecognizerShouldBegin(recognizer);
}

}  // namespace platform::ui
