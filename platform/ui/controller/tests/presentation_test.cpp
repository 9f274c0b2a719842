/*
 * Checks modal presentation and dismissal of view controllers through the log that
 * RecordingController writes. The tests cover the order of the appearance calls, the presenting
 * and presented links, how long the transition coordinator lives, and whether the presenter's view
 * leaves the window for each modal style. They also cover refused requests, dismissing a stack,
 * dismissals and presentations driven by hand, over-current-context presentation, and a delegate's
 * own presentation controller and animator. Every test starts with A as the window's root and an
 * empty log. Time moves only through run(), so mid-animation states can be sampled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "platform/ui/controller/presentation_controller.h"
#include "platform/ui/controller/tests/controller_fixtures.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;
using testing::Log;

// Returns the y of the layer's presentation position, which is where the view is drawn
// mid-animation. A full-screen view at rest in the 480-point window has its centre at y 240, as
// the cancelled dismissal below checks.
double presentedY(const View& view) { return std::get<Point>(*view.layer()->presentationValue("position")).y; }

class PresentationTest : public ControllerTest {
 protected:
  // take() throws away A's own load and appear entries, so each test's first take() holds only
  // what the test caused.
  void SetUp() override {
    ControllerTest::SetUp();
    a = controller("A");
    window->setRootViewController(a);
    take();
  }
  std::shared_ptr<testing::RecordingController> a;
};

TEST_F(PresentationTest, PresentingAndDismissingFullScreenRunTheCallsInThePlatformsOrder) {
  auto b = controller("B");
  bool presented = false;
  ASSERT_TRUE(a->presentViewController(b, true, [&] { presented = true; }));
  // B loads before anything is called on A. The will-calls come at once, A's before B's, and the
  // did-calls wait for the animation to end.
  EXPECT_EQ(take(), (Log{"B.viewDidLoad", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(b->isBeingPresented());
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  ASSERT_NE(a->transitionCoordinator(), nullptr);
  // After 0.15 s the completion has not run and the centre is still below 240. The full rise ends
  // within 0.15 + 0.2 s.
  run(0.15);
  EXPECT_FALSE(presented);
  EXPECT_GT(presentedY(*b->view()), 240);  // still rising from below
  run(0.2);
  // The did-calls run in the opposite order from the will-calls: B first, then A.
  EXPECT_EQ(take(), (Log{"B.didAppear", "A.didDisappear"}));
  EXPECT_TRUE(presented);
  EXPECT_FALSE(b->isBeingPresented());
  EXPECT_EQ(a->transitionCoordinator(), nullptr);
  EXPECT_EQ(a->view()->window(), nullptr) << "a full-screen presentation takes the presenter's view off the screen";
  EXPECT_EQ(b->view()->window(), window);
  // Converting to nullptr gives window coordinates, so the presented view covers the whole 320x480
  // window.
  EXPECT_EQ(b->view()->convertRect(b->view()->bounds(), nullptr), window->bounds());

  bool dismissed = false;
  ASSERT_TRUE(b->dismissViewController(true, [&] { dismissed = true; }));
  // Dismissal mirrors presentation: the one leaving gets its will-call first, then the one coming
  // back.
  EXPECT_EQ(take(), (Log{"B.willDisappear", "A.willAppear"}));
  EXPECT_TRUE(b->isBeingDismissed());
  auto child = controller("C");
  // A child added during the dismissal also reports isBeingDismissed. The take() that follows
  // drops whatever the child's containment logged.
  b->addChildViewController(child);
  EXPECT_TRUE(child->isBeingDismissed()) << "so is what lives in it";
  take();
  // A's view is put back in the window as soon as the dismissal starts, so it is visible under B
  // as B leaves.
  EXPECT_EQ(a->view()->window(), window) << "the presenter's view is back under the one going away";
  run(0.35);
  EXPECT_EQ(take(), (Log{"A.didAppear", "B.didDisappear"}));
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentingViewController(), nullptr);
  EXPECT_EQ(b->view()->window(), nullptr);
  EXPECT_EQ(a->view()->frame(), window->bounds());
  // Only one subview of the window is left once the presentation has ended.
  EXPECT_EQ(window->subviews().size(), 1u) << "the presentation's container has gone";
}

// Notes what isBeingPresented and isBeingDismissed say in each appearance call.
class FlagController : public ViewController {
 public:
  // Each call is stored with the flags as they stood during that call.
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override {
    note("didAppear");
    // std::exchange clears onDidAppear before calling it, so the hook runs once even if the call
    // it makes leads to this controller appearing again.
    if (onDidAppear) std::exchange(onDidAppear, nullptr)();
  }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  std::vector<std::string> seen;
  std::function<void()> onDidAppear;

 private:
  void note(const std::string& call) {
    seen.push_back(call + (isBeingPresented() ? " presented" : "") + (isBeingDismissed() ? " dismissed" : ""));
  }
};

TEST_F(PresentationTest, BeingPresentedAndDismissedHoldThroughTheDidCalls) {
  // Runs both with and without animation. run(0.5) is longer than the presentation's animation, so
  // each phase has ended before the next step.
  for (bool animated : {true, false}) {
    auto b = std::make_shared<FlagController>();
    // Starts at true so that the later check also fails if the completion never runs.
    bool completionSawPresenting = true;
    ASSERT_TRUE(a->presentViewController(b, animated, [&] { completionSawPresenting = b->isBeingPresented(); }));
    run(0.5);
    ASSERT_TRUE(b->dismissViewController(animated));
    run(0.5);
    EXPECT_EQ(b->seen, (std::vector<std::string>{"willAppear presented", "didAppear presented",
                                                 "willDisappear dismissed", "didDisappear dismissed"}))
        << animated;
    EXPECT_FALSE(completionSawPresenting) << "the completion runs after the presentation has ended";
    EXPECT_FALSE(b->isBeingPresented());
    EXPECT_FALSE(b->isBeingDismissed());
  }
}

// A present call made inside B's viewDidAppear returns true and C becomes B's presented
// controller. So by the time didAppear runs, the first presentation no longer blocks a new one.
TEST_F(PresentationTest, AControllerCanPresentAnotherFromItsDidAppear) {
  auto b = std::make_shared<FlagController>();
  auto c = controller("C");
  bool presentedNext = false;
  b->onDidAppear = [&] { presentedNext = b->presentViewController(c, false); };
  ASSERT_TRUE(a->presentViewController(b, false));
  run(0.5);
  EXPECT_TRUE(presentedNext);
  EXPECT_EQ(b->presentedViewController(), c);
}

TEST_F(PresentationTest, StylesThatKeepThePresenterOnScreenSendItNothing) {
  struct Case {
    ModalPresentationStyle style;
    bool presenterLeaves;
  };
  // With no tablet idiom set, FormSheet takes the presenter off the screen just as FullScreen
  // does. OverFullScreen and Custom leave A in the window and send it no appearance calls at all.
  for (Case c : {Case{ModalPresentationStyle::FullScreen, true}, Case{ModalPresentationStyle::OverFullScreen, false},
                 Case{ModalPresentationStyle::Custom, false}, Case{ModalPresentationStyle::FormSheet, true}}) {
    // The style is traced by its enum value, so a failure shows which case failed.
    SCOPED_TRACE(static_cast<int>(c.style));
    auto b = controller("B");
    b->setModalPresentationStyle(c.style);
    ASSERT_TRUE(a->presentViewController(b, false));
    run(0);
    Log expected = c.presenterLeaves
                       ? Log{"B.viewDidLoad", "A.willDisappear", "B.willAppear", "B.didAppear", "A.didDisappear"}
                       : Log{"B.viewDidLoad", "B.willAppear", "B.didAppear"};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(a->view()->window() != nullptr, !c.presenterLeaves);
    // Dismissing through the presenter A works for every style. In every case A's view ends up
    // back in the window.
    ASSERT_TRUE(a->dismissViewController(false));
    run(0);
    expected = c.presenterLeaves ? Log{"B.willDisappear", "A.willAppear", "A.didAppear", "B.didDisappear"}
                                 : Log{"B.willDisappear", "B.didDisappear"};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(a->view()->window(), window);
  }
}

TEST_F(PresentationTest, AFormSheetOnATabletIsACentredBoxOverThePresenter) {
  // The idiom is set on the shared Interface and reset at the end. The bigger window becomes key,
  // so root presents from there. A zero preferred width falls back to 540x620, centred at (242,
  // 74). A preferred size of 400x300 is centred at ((1024 - 400) / 2, (768 - 300) / 2) = (312,
  // 234).
  Interface::shared().setIdiom(UserInterfaceIdiom::Pad);
  auto big = std::make_shared<Window>(Rect{0, 0, 1024, 768});
  auto root = controller("R");
  big->setRootViewController(root);
  big->makeKeyAndVisible();
  for (Size preferred : {Size{}, Size{400, 300}}) {
    auto sheet = controller("S");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    sheet->setPreferredContentSize(preferred);
    take();
    ASSERT_TRUE(root->presentViewController(sheet, false));
    run(0);
    Size size = preferred.width > 0 ? preferred : Size{540, 620};
    EXPECT_EQ(sheet->view()->convertRect(sheet->view()->bounds(), nullptr),
              (Rect{(1024 - size.width) / 2, (768 - size.height) / 2, size.width, size.height}));
    EXPECT_EQ(take(), (Log{"S.viewDidLoad", "S.willAppear", "S.didAppear"})) << "the presenter stays on screen";
    EXPECT_EQ(root->view()->window(), big);
    ASSERT_TRUE(root->dismissViewController(false));
    run(0);
  }
  big->setHidden(true);
  Interface::shared().reset();
}

// Every refused request returns false and never calls its completion, which the final check on
// called confirms.
TEST_F(PresentationTest, PresentationsThatCannotHappenAreRefusedWithoutCompletion) {
  auto b = controller("B");
  bool called = false;
  auto mark = [&] { called = true; };
  EXPECT_FALSE(a->presentViewController(nullptr, false, mark));
  EXPECT_FALSE(a->presentViewController(a, false, mark));
  EXPECT_FALSE(a->dismissViewController(false, mark)) << "nothing presented";

  auto offscreen = controller("O");
  EXPECT_FALSE(offscreen->presentViewController(b, false, mark)) << "the presenter is in no window";

  auto child = controller("C");
  a->addChildViewController(child);
  // A controller that is already some other controller's child is refused even by a presenter
  // other than its parent.
  EXPECT_FALSE(offscreen->presentViewController(child, false, mark)) << "a child cannot be presented";

  // The animated presentation is still running during the next two calls, so both are refused.
  // run(0.4) lets it end before the checks that follow.
  ASSERT_TRUE(a->presentViewController(b, true));
  EXPECT_FALSE(a->presentViewController(controller("D"), false, mark)) << "a transition is running";
  EXPECT_FALSE(b->dismissViewController(false, mark)) << "a transition is running";
  run(0.4);
  EXPECT_FALSE(a->presentViewController(b, false, mark)) << "already presented";
  EXPECT_FALSE(a->presentViewController(controller("E"), false, mark)) << "A presents B already";
  auto other = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto root = controller("R");
  other->setRootViewController(root);
  EXPECT_FALSE(b->presentViewController(root, false, mark)) << "a window's root is on screen already";
  EXPECT_FALSE(called);
}

// A dismisses from the bottom of the stack A → B → C. C leaves at once with both of its calls, and
// B, which was covered, gets no calls. Then A comes back after the animation, and the single
// completion runs once within 0.4 s.
TEST_F(PresentationTest, PresentingFromAPresentedControllerStacksAndDismissingTheBottomTakesAll) {
  auto b = controller("B");
  auto c = controller("C");
  ASSERT_TRUE(a->presentViewController(b, false));
  run(0);
  ASSERT_TRUE(b->presentViewController(c, false));
  run(0);
  take();
  EXPECT_EQ(c->presentingViewController(), b);
  bool done = false;
  ASSERT_TRUE(a->dismissViewController(true, [&] { done = true; }));
  run(0.4);
  EXPECT_TRUE(done);
  EXPECT_EQ(take(), (Log{"C.willDisappear", "C.didDisappear", "A.willAppear", "A.didAppear"}))
      << "the controller on top goes at once; B, covered by it, neither appears nor disappears again";
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentedViewController(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u);
}

// A transitioning delegate whose dismissal is driven by hand.
class DrivenDismissal : public TransitioningDelegate {
 public:
  // Supplies a driver only for dismissal, so presenting with this delegate runs normally and only
  // the dismissal waits for hand-driven fractions.
  std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<AnimatedTransitioning>&) override {
    return driver;
  }
  std::shared_ptr<PercentDrivenInteractiveTransition> driver = std::make_shared<PercentDrivenInteractiveTransition>();
};

// At 0.4 the view has slid 0.4 of the 480-point height below its resting centre: 240 + 192 = 432.
// The extra second of run(1) leaves it there.
TEST_F(PresentationTest, AnInteractiveDismissalCancelledAt40PercentRestoresTheFromViewAndReportsCancelled) {
  auto b = controller("B");
  auto delegate = std::make_shared<DrivenDismissal>();
  b->setTransitioningDelegate(delegate);
  ASSERT_TRUE(a->presentViewController(b, false));
  run(0);
  take();
  Rect restingFrame = b->view()->frame();

  bool dismissed = false;
  ASSERT_TRUE(b->dismissViewController(true, [&] { dismissed = true; }));
  auto coordinator = b->transitionCoordinator();
  ASSERT_NE(coordinator, nullptr);
  EXPECT_TRUE(coordinator->isInteractive());
  std::vector<bool> interactionChanges;
  std::optional<bool> completionSawCancelled;
  // The interaction-change callback fires once, at the cancel, and already sees isCancelled true.
  // The completion from animateAlongsideTransition sees the same thing after the slide back.
  coordinator->notifyWhenInteractionChanges(
      [&](const TransitionCoordinatorContext& context) { interactionChanges.push_back(context.isCancelled()); });
  coordinator->animateAlongsideTransition(
      {}, [&](const TransitionCoordinatorContext& context) { completionSawCancelled = context.isCancelled(); });

  delegate->driver->updateInteractiveTransition(0.4);
  run(1);  // the finger rests: time passing moves nothing
  EXPECT_NEAR(presentedY(*b->view()), 240 + 0.4 * 480, 1e-6) << "the view follows the finger, not the clock";
  EXPECT_NEAR(coordinator->percentComplete(), 0.4, 1e-12);

  delegate->driver->cancelInteractiveTransition();
  EXPECT_EQ(interactionChanges, (std::vector<bool>{true}));
  // After the cancel the view slides back within 0.5 s.
  run(0.5);
  EXPECT_EQ(completionSawCancelled, std::optional<bool>(true));
  EXPECT_FALSE(dismissed) << "a cancelled dismissal does not complete";
  // The cancelled dismissal is undone with the opposite calls. A gets willDisappear/didDisappear,
  // and B gets willAppear/didAppear without ever getting didDisappear.
  EXPECT_EQ(take(), (Log{"B.willDisappear", "A.willAppear", "A.willDisappear", "A.didDisappear", "B.willAppear",
                         "B.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_FALSE(b->isBeingDismissed());
  EXPECT_EQ(b->view()->window(), window);
  EXPECT_EQ(b->view()->frame(), restingFrame);
  EXPECT_NEAR(presentedY(*b->view()), 240, 1e-6);
  EXPECT_EQ(a->view()->window(), nullptr) << "the presenter's view leaves again";
  EXPECT_EQ(a->transitionCoordinator(), nullptr);

  // The same dismissal finished past the middle goes through.
  ASSERT_TRUE(b->dismissViewController(true, [&] { dismissed = true; }));
  delegate->driver->updateInteractiveTransition(0.6);
  delegate->driver->finishInteractiveTransition();
  run(0.5);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(a->view()->window(), window);
}

// A transitioning delegate whose presentation is driven by hand.
class DrivenPresentation : public TransitioningDelegate {
 public:
  std::shared_ptr<InteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<AnimatedTransitioning>&) override {
    return driver;
  }
  std::shared_ptr<PercentDrivenInteractiveTransition> driver = std::make_shared<PercentDrivenInteractiveTransition>();
};

TEST_F(PresentationTest, ACancelledInteractivePresentationLeavesThePresenterAsItWas) {
  auto b = controller("B");
  auto delegate = std::make_shared<DrivenPresentation>();
  b->setTransitioningDelegate(delegate);
  bool presented = false;
  // Calls made before the transition starts are kept for it.
  delegate->driver->updateInteractiveTransition(0.3);
  ASSERT_TRUE(a->presentViewController(b, true, [&] { presented = true; }));
  EXPECT_NEAR(presentedY(*b->view()), 240 + 0.7 * 480, 1e-6);
  delegate->driver->cancelInteractiveTransition();
  run(0.5);
  EXPECT_FALSE(presented);
  // B gets willDisappear/didDisappear without ever getting didAppear, and A gets
  // willAppear/didAppear to undo its earlier willDisappear.
  EXPECT_EQ(take(), (Log{"B.viewDidLoad", "A.willDisappear", "B.willAppear", "B.willDisappear", "B.didDisappear",
                         "A.willAppear", "A.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(b->presentingViewController(), nullptr);
  EXPECT_EQ(b->presentationController(), nullptr);
  EXPECT_EQ(b->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(a->view()->window(), window);
  // And a new presentation goes through.
  b->setTransitioningDelegate(nullptr);
  ASSERT_TRUE(a->presentViewController(b, false, [&] { presented = true; }));
  run(0);
  EXPECT_TRUE(presented);
}

// inner presents, but pane is the nearest controller above it that defines the presentation
// context. So pane becomes the presenter, B covers only pane's frame {0, 100, 320, 200}, and pane
// stays in the window.
TEST_F(PresentationTest, OverCurrentContextCoversTheControllerThatDefinesTheContext) {
  auto pane = controller("P");
  a->addChildViewController(pane);
  pane->view()->setFrame(Rect{0, 100, 320, 200});
  a->view()->addSubview(pane->view());
  // Follows the containment order: add the child, add its view, then tell it it has moved.
  pane->didMoveToParentViewController(a);
  pane->setDefinesPresentationContext(true);
  auto inner = controller("I");
  pane->addChildViewController(inner);
  pane->view()->addSubview(inner->view());
  inner->didMoveToParentViewController(pane);
  take();

  auto b = controller("B");
  b->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
  ASSERT_TRUE(inner->presentViewController(b, false));
  run(0);
  EXPECT_EQ(b->presentingViewController(), pane);
  EXPECT_EQ(inner->presentedViewController(), b) << "a child sees what its context presents";
  EXPECT_EQ(b->view()->convertRect(b->view()->bounds(), nullptr), (Rect{0, 100, 320, 200}));
  EXPECT_EQ(pane->view()->window(), window);
  ASSERT_TRUE(b->dismissViewController(false));
  run(0);
  EXPECT_EQ(pane->presentedViewController(), nullptr);
}

// A custom presentation: the presented view takes the lower half and its own animator runs.
class HalfSheet : public PresentationController {
 public:
  using PresentationController::PresentationController;
  // In the 320x480 container this gives {0, 240, 320, 240}, the lower half.
  Rect frameOfPresentedViewInContainerView() const override {
    Rect b = containerView()->bounds();
    return Rect{0, b.height() / 2, b.width(), b.height() / 2};
  }
  void presentationTransitionWillBegin() override { events.emplace_back("presentationWillBegin"); }
  void presentationTransitionDidEnd(bool completed) override {
    events.push_back(completed ? "presentationDidEnd" : "presentationCancelled");
  }
  void dismissalTransitionWillBegin() override { events.emplace_back("dismissalWillBegin"); }
  void dismissalTransitionDidEnd(bool completed) override {
    events.push_back(completed ? "dismissalDidEnd" : "dismissalCancelled");
  }
  std::vector<std::string> events;
};

class Fade : public AnimatedTransitioning {
 public:
  double transitionDuration(const ContextTransitioning*) const override { return 0.2; }
  // On presentation, the to-view is added at its final frame with alpha 0 and faded in. When there
  // is no to-view, as in this custom dismissal, the from-view is faded out instead. Completion
  // passes on whether the context was cancelled.
  void animateTransition(ContextTransitioning& context) override {
    auto to = context.viewControllerForKey(kTransitionContextToViewControllerKey);
    auto toView = context.viewForKey(kTransitionContextToViewKey);
    // Records whether the context offered a from-view at all. The custom presentation test expects
    // none.
    sawFromView = context.viewForKey(kTransitionContextFromViewKey) != nullptr;
    if (toView) {
      context.containerView()->addSubview(toView);
      toView->setFrame(context.finalFrameForViewController(*to));
      toView->setAlpha(0);
    }
    auto fromView = context.viewForKey(kTransitionContextFromViewKey);
    ViewAnimation::animate(0.2, [&] {
      if (toView) toView->setAlpha(1);
      if (fromView && !toView) fromView->setAlpha(0);
    }, [&context](bool) { context.completeTransition(!context.transitionWasCancelled()); });
  }
  // Stores one outcome for each transition this animator ran.
  void animationEnded(bool completed) override { ended.push_back(completed); }
  bool sawFromView = false;
  std::vector<bool> ended;
};

class CustomDelegate : public TransitioningDelegate {
 public:
  std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                         const std::shared_ptr<ViewController>&,
                                                                         const std::shared_ptr<ViewController>&) override {
    return animator;
  }
  std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
    return animator;
  }
  std::shared_ptr<PresentationController> presentationControllerForPresented(
      const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
      const std::shared_ptr<ViewController>&) override {
    // Kept in sheet so the test can compare it with the presented controller's
    // presentationController() and read its events.
    sheet = std::make_shared<HalfSheet>(presented, presenting);
    return sheet;
  }
  std::shared_ptr<Fade> animator = std::make_shared<Fade>();
  std::shared_ptr<HalfSheet> sheet;
};

TEST_F(PresentationTest, ACustomPresentationUsesTheDelegatesPresentationControllerAndAnimator) {
  auto b = controller("B");
  auto delegate = std::make_shared<CustomDelegate>();
  b->setModalPresentationStyle(ModalPresentationStyle::Custom);
  b->setTransitioningDelegate(delegate);
  ASSERT_TRUE(a->presentViewController(b, true));
  ASSERT_NE(delegate->sheet, nullptr);
  EXPECT_EQ(b->presentationController(), delegate->sheet);
  EXPECT_FALSE(delegate->animator->sawFromView) << "the presenter's view stays where it is";
  run(0.3);
  EXPECT_EQ(delegate->sheet->events, (std::vector<std::string>{"presentationWillBegin", "presentationDidEnd"}));
  EXPECT_EQ(b->view()->frame(), (Rect{0, 240, 320, 240}));
  EXPECT_EQ(b->view()->superview(), delegate->sheet->containerView());
  EXPECT_EQ(a->view()->window(), window);
  // nextResponder returns a raw pointer, so the comparison is with a.get().
  EXPECT_EQ(b->nextResponder(), a.get()) << "a presented controller passes events to its presenter";

  // The container's layout puts the presented view back where the presentation controller wants it.
  b->view()->setFrame(Rect{0, 0, 10, 10});
  // Layout of the presentation's container view puts the presented view back at
  // frameOfPresentedViewInContainerView.
  delegate->sheet->containerView()->setNeedsLayout();
  delegate->sheet->containerView()->layoutIfNeeded();
  EXPECT_EQ(b->view()->frame(), (Rect{0, 240, 320, 240}));

  ASSERT_TRUE(a->dismissViewController(true));
  run(0.3);
  EXPECT_EQ(delegate->sheet->events, (std::vector<std::string>{"presentationWillBegin", "presentationDidEnd",
                                                               "dismissalWillBegin", "dismissalDidEnd"}));
  // The same Fade instance served both transitions, and each ended completed.
  EXPECT_EQ(delegate->animator->ended, (std::vector<bool>{true, true}));
  EXPECT_EQ(b->presentationController(), nullptr);
}

TEST_F(PresentationTest, AnimationsAlongsideAPresentationRunWithIt) {
  auto b = controller("B");
  auto badge = std::make_shared<View>(Rect{0, 0, 10, 10});
  a->view()->addSubview(badge);
  ASSERT_TRUE(a->presentViewController(b, true));
  bool completed = false;
  // The alongside animation is given to A's coordinator while the presentation runs. The badge's
  // fade shares the presentation's timing: at 0.15 s it is partly faded, and after a further 0.2 s
  // the completion has seen the transition not cancelled.
  ASSERT_TRUE(a->transitionCoordinator()->animateAlongsideTransition(
      [&](const TransitionCoordinatorContext& context) {
        EXPECT_TRUE(context.isAnimated());
        badge->setAlpha(0);
      },
      [&](const TransitionCoordinatorContext& context) { completed = !context.isCancelled(); }));
  run(0.15);
  double shown = std::get<double>(*badge->layer()->presentationValue("opacity"));
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 1);
  run(0.2);
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace platform::ui
