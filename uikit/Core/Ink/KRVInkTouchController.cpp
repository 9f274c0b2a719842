// The ink touch controller: from its recogniser's states to the ink view's spread and evaporation.
#include "uikit/Core/Ink/KRVInkTouchController.h"

#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/animation_clock.h"
#include "uikit/Core/KRVColorGroup.h"

using platform::ui::GestureRecognizerState;
using platform::ui::Point;

namespace {
// How long a touch must stay put before its ink shows, with delayResponseToTouch.
constexpr double kDelayedResponse = 0.1;
}  // namespace

std::shared_ptr<KRVInkTouchController> KRVInkTouchController::make(const std::shared_ptr<platform::ui::View>& view,
                                                                   std::optional<platform::ui::Color> inkColor,
                                                                   const std::shared_ptr<Delegate>& delegate) {
  // Construction takes two steps because setUp needs shared_from_this and weak_from_this, which do
  // not work inside the constructor; the Passkey keeps construction going through make.
  auto controller = std::make_shared<KRVInkTouchController>(Passkey{}, view, inkColor, delegate);
  controller->setUp(view);
  return controller;
}

std::shared_ptr<KRVInkTouchController> KRVInkTouchController::make(const std::shared_ptr<platform::ui::View>& view,
                                                                   const KRVColorGroup& backgroundColorGroup,
                                                                   const std::shared_ptr<Delegate>& delegate) {
  return make(view, backgroundColorGroup.buttonInkColor(), delegate);
}

KRVInkTouchController::KRVInkTouchController(Passkey, const std::shared_ptr<platform::ui::View>& view,
                                             std::optional<platform::ui::Color> inkColor,
                                             const std::shared_ptr<Delegate>& delegate)
    : baseView_(view),
      delegate_(delegate),
      defaultInkView_(std::make_shared<KRVInkView>(view ? view->bounds() : platform::ui::Rect{}, inkColor)) {
  defaultInkView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
}

void KRVInkTouchController::setUp(const std::shared_ptr<platform::ui::View>& view) {
  std::weak_ptr<KRVInkTouchController> weak = weak_from_this();
  // The action captures the controller weakly, so the recogniser the controller owns does not keep
  // it alive.
  gestureRecognizer_ = std::make_shared<KRVInkGestureRecognizer>(
      shared_from_this(), [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handleInkGesture(recognizer);
      });
  gestureRecognizer_->setDelegate(weak_from_this());
  // Without a view the recogniser is never attached and inkView_ stays null.
  if (!view) return;
  view->addGestureRecognizer(gestureRecognizer_);
  auto delegate = delegate_.lock();
  // A delegate that supplies ink views per touch leaves the default view uninstalled; inkView_ is
  // then chosen on each Began.
  if (delegate && delegate->respondsToInkViewAtTouchLocation()) return;
  inkView_ = defaultInkView_;
  // The delegate may insert the default view itself; when it declines, or there is no delegate, it
  // becomes a subview of the view.
  if (!delegate || !delegate->inkTouchControllerInsertInkView(*this, defaultInkView_, *view)) view->addSubview(defaultInkView_);
}

KRVInkTouchController::~KRVInkTouchController() {
  if (!gestureRecognizer_) return;
  gestureRecognizer_->setDelegate({});
  gestureRecognizer_->removeTarget(nullptr);
  gestureRecognizer_->setEnabled(false);
  // The view is held weakly, so the recogniser is detached only if the view still exists.
  if (auto view = baseView_.lock()) view->removeGestureRecognizer(*gestureRecognizer_);
}

std::optional<bool> KRVInkTouchController::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer&) {
  auto delegate = delegate_.lock();
  if (!delegate) return true;
  // No delegate, or a delegate with no answer, means the touches are processed.
  return delegate->shouldInkTouchControllerProcessInkTouches(*this).value_or(true);
}

void KRVInkTouchController::cancelInkTouchProcessing() {
  if (inkView_) inkView_->evaporateWithCompletion();
}

void KRVInkTouchController::handleInkGesture(platform::ui::GestureRecognizer& recognizer) {
  auto base = baseView_.lock();
  const Point location = recognizer.locationInView(base.get());
  switch (recognizer.state()) {
    case GestureRecognizerState::Began: {
      auto delegate = delegate_.lock();
      if (delegate && delegate->respondsToInkViewAtTouchLocation()) {
        inkView_ = delegate->inkTouchControllerInkViewAtTouchLocation(*this, location);
        if (!inkView_) {
          // Refused: this touch gets no ink.
          recognizer.setEnabled(false);
          recognizer.setEnabled(true);
          return;
        }
        // The recogniser works in the base view's space, so drag-out cancelling follows the chosen
        // ink view's area.
        gestureRecognizer_->setTargetBounds(inkView_->convertRect(inkView_->bounds(), base.get()));
      }
      // Any move before the scheduled start runs clears this flag, so the touch gets no ink. For
      // example, a Began at (50, 20) followed by a Changed at (50, 21) differs from
      // previousLocation_, so the start later finds the flag false.
      shouldRespondToTouch_ = true;
      auto self = shared_from_this();
      auto held = gestureRecognizer_;
      // The closure holds the controller and the recogniser strongly until it runs. Even with no
      // delay the start is posted asynchronously, so a move delivered first still suppresses it.
      scheduleStart(delayResponseToTouch_ ? kDelayedResponse : 0, [self, held, location] {
        if (!self->inkView_) return;
        // The spread point is read from the recogniser when the start runs, in the ink view's
        // space; the base-view location from Began is what the delegate receives.
        self->spreadInkFromPoint(held->locationInView(self->inkView_.get()), location);
      });
      break;
    }
    case GestureRecognizerState::Changed:
      if (shouldRespondToTouch_ && location != previousLocation_) shouldRespondToTouch_ = false;
      break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Failed:
      // An end is a plain fade, which may also spread the ripple further.
      if (inkView_) inkView_->evaporateWithCompletion();
      shouldRespondToTouch_ = false;
      break;
    case GestureRecognizerState::Cancelled:
      // A cancel condenses the ripple into the finger's position in the ink view.
      if (inkView_) inkView_->evaporateToPoint(recognizer.locationInView(inkView_.get()));
      shouldRespondToTouch_ = false;
      break;
    case GestureRecognizerState::Possible: break;
  }
  // The location is remembered only while a start is still pending; otherwise it resets to (0, 0).
  previousLocation_ = shouldRespondToTouch_ ? location : Point{0, 0};
}

void KRVInkTouchController::scheduleStart(double delay, std::function<void()> start) {
  if (delay <= 0) {
    platform::MainQueue::instance()->async(std::move(start));
    return;
  }
  // On the animation clock, which tests move by hand. The link holds itself (and the start) until it
  // fires once.
  auto& clock = platform::ui::AnimationClock::shared();
  const double due = clock.now() + delay;
  // The link is held through a shared slot so that the closure can reach the link that
  // addDisplayLink returns. The closure and the link keep each other alive until the link fires.
  auto link = std::make_shared<std::shared_ptr<platform::ui::DisplayLink>>();
  *link = clock.addDisplayLink([link, due, start = std::move(start)](const platform::ui::DisplayFrame& frame) {
    // Frames before the due time are ignored, and an emptied slot stops any frame that arrives
    // after the link has fired.
    if (frame.timestamp < due || !*link) return;
    auto fired = std::move(*link);
    // The start is posted to the main queue rather than run inside the frame callback.
    platform::MainQueue::instance()->async(start);
    fired->invalidate();  // releases this closure: nothing of it is used after
  });
}

void KRVInkTouchController::spreadInkFromPoint(Point point, Point touchLocation) {
  // A move or end before the start ran, or the lack of an ink view, skips the spread.
  if (!shouldRespondToTouch_ || !inkView_) return;
  inkView_->spreadFromPoint(point);
  if (auto delegate = delegate_.lock()) delegate->inkTouchControllerDidProcessInkView(*this, *inkView_, touchLocation);
  // Clearing the flag makes each touch spread at most once.
  shouldRespondToTouch_ = false;
}
