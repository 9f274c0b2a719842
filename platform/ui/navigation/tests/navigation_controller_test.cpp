/*
 * Exercises the navigation controller in a window from the controller fixtures. Each test starts
 * with A as the root, B built but not pushed, and a delegate that logs willShow and didShow and
 * can hand over an animator and a driver. The fixture log records appearance and containment
 * callbacks in order. take() returns the log and clears it, so each expected Log is the exact
 * sequence since the last take. Time is stepped with turn() and run(seconds); stack changes show
 * only from the next turn.
 */
#include "platform/ui/navigation/navigation_controller.h"

#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/percent_driven_interactive_transition.h"
#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_bar.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/touch/touch_injection.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;
using testing::Log;
using Controllers = std::vector<std::shared_ptr<ViewController>>;

// Records what the navigation controller tells its delegate; may supply an animator and driver.
class RecordingNavigationDelegate : public NavigationControllerDelegate {
 public:
  explicit RecordingNavigationDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void willShowViewController(NavigationController&, const std::shared_ptr<ViewController>& shown, bool) override {
    log_->push_back("willShow " + name(shown));
  }
  void didShowViewController(NavigationController&, const std::shared_ptr<ViewController>& shown, bool) override {
    log_->push_back("didShow " + name(shown));
  }
  // The controller asks for an animator only for animated transitions. operations therefore counts
  // every animated transition the delegate was asked about, even when animator is null and the
  // default slide runs.
  std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController&, NavigationOperation op,
                                                                         const std::shared_ptr<ViewController>&,
                                                                         const std::shared_ptr<ViewController>&) override {
    operations.push_back(op);
    return animator;
  }
  // Asked only when animationControllerForOperation returned an animator.
  std::shared_ptr<InteractiveTransitioning> interactionControllerForAnimationController(
      NavigationController&, const std::shared_ptr<AnimatedTransitioning>&) override {
    return driver;
  }
  std::shared_ptr<AnimatedTransitioning> animator;
  std::shared_ptr<PercentDrivenInteractiveTransition> driver;
  std::vector<NavigationOperation> operations;

 private:
  // Every controller passed here must be a RecordingController from the fixtures.
  static std::string name(const std::shared_ptr<ViewController>& c) {
    return static_cast<testing::RecordingController&>(*c).name();
  }
  std::shared_ptr<Log> log_;
};

// Reads the x of the layer's position as the animation presents it at this moment. A 320-wide view
// at rest gives 160.
double presentedX(const View& view) { return std::get<Point>(*view.layer()->presentationValue("position")).x; }

class NavigationTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    a = controller("A");
    b = controller("B");
    nav = NavigationController::withRoot(a);
    delegate = std::make_shared<RecordingNavigationDelegate>(log);
    nav->setDelegate(delegate);
    window->setRootViewController(nav);
    // Clears the callbacks from A's setup, so each test's log starts empty.
    take();
  }
  // Pushes B over A and lets the transition run to its end.
  void pushB() {
    nav->pushViewController(b, true);
    run(0.4);
    take();
  }
  std::shared_ptr<testing::RecordingController> a, b;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<RecordingNavigationDelegate> delegate;
};

// The stack, the parent and the coordinator change synchronously, while the views change only on
// the next turn. The alongside block sees an animated transition when it starts, and the
// completion sees one that was not cancelled.
TEST_F(NavigationTest, APushChangesTheStackAtOnceAndShowsItOnTheNextTurnInThePlatformsOrder) {
  nav->pushViewController(b, true);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(b->parentViewController(), nav);
  ASSERT_NE(nav->transitionCoordinator(), nullptr) << "callers reach the coordinator right after the call";
  EXPECT_EQ(b->transitionCoordinator(), nav->transitionCoordinator());
  EXPECT_EQ(take(), (Log{"B.willMoveToParent"}));

  bool alongside = false, completed = false;
  nav->transitionCoordinator()->animateAlongsideTransition(
      [&](const TransitionCoordinatorContext& c) { alongside = c.isAnimated(); },
      [&](const TransitionCoordinatorContext& c) { completed = !c.isCancelled(); });
  turn();
  EXPECT_EQ(take(), (Log{"B.viewDidLoad", "willShow B", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(alongside);
  AnimationClock::shared().advance(0.2);
  // Half way through, B's centre is still right of the window's centre at 160, so B is entering
  // from the right.
  EXPECT_GT(presentedX(*b->view()), 160) << "B slides in from the right";
  run(0.2);
  EXPECT_EQ(take(), (Log{"A.didDisappear", "B.didAppear", "B.didMoveToParent", "didShow B"}));
  EXPECT_TRUE(completed);
  EXPECT_EQ(nav->transitionCoordinator(), nullptr);
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->window(), window);
  EXPECT_EQ(b->view()->frame(), window->bounds()) << "extends under the translucent bar";
  EXPECT_EQ(nav->navigationBar()->topItem(), b->navigationItem());
}

// The stack shrinks at once, but B stays a child, marked as moving from its parent, until the
// transition ends. willMoveToNoParent is logged first, and didMoveToNoParent only after B has
// disappeared.
TEST_F(NavigationTest, APopTakesTheTopOffAndItLeavesTheControllerWhenTheTransitionEnds) {
  pushB();
  EXPECT_EQ(nav->popViewController(true), b);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  EXPECT_TRUE(b->isMovingFromParentViewController());
  run(0.4);
  EXPECT_EQ(take(), (Log{"B.willMoveToNoParent", "willShow A", "B.willDisappear", "A.willAppear", "B.didDisappear",
                         "A.didAppear", "B.didMoveToNoParent", "didShow A"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(b->view()->superview(), nullptr);
  EXPECT_EQ(a->view()->frame(), window->bounds());
  EXPECT_EQ(nav->popViewController(true), nullptr) << "the root stays";
}

// Non-animated changes settle with run(0) and no animation time. popToViewController returns what
// it removed, which is empty for a controller not on the stack and when only the root is left.
TEST_F(NavigationTest, PopToAndReplacingTheStackPickTheOperationAndSettleMembership) {
  auto c = controller("C");
  auto d = controller("D");
  nav->setViewControllers({a, b, c}, false);
  run(0);
  EXPECT_EQ(nav->topViewController(), c);
  EXPECT_TRUE(nav->popToViewController(d, false).empty()) << "not on the stack";
  EXPECT_EQ(nav->popToViewController(a, false), (Controllers{b, c}));
  run(0);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  EXPECT_EQ(nav->childViewControllers(), (Controllers{a}));
  EXPECT_TRUE(nav->popToRootViewController(false).empty());

  struct Case {
    Controllers list;
    // A pop when the new top was on the stack before, a push otherwise; none: no transition.
    std::optional<NavigationOperation> expected;
  };
  // Each case starts from the previous stack. {a, b} from {a}: B is new, so a push. {c, b}: the
  // top stays B, so there is no transition and the delegate is not asked. {c}: C was on the shown
  // stack, so a pop. {d, c, a}: A was not on {c}, so a push. {d, a, c}: C was on the shown stack,
  // so a pop.
  for (const Case& k : {Case{{a, b}, NavigationOperation::Push}, Case{{c, b}, std::nullopt},
                        Case{{c}, NavigationOperation::Pop}, Case{{d, c, a}, NavigationOperation::Push},
                        Case{{d, a, c}, NavigationOperation::Pop}}) {
    delegate->operations.clear();
    nav->setViewControllers(k.list, true);
    run(0.4);
    EXPECT_EQ(nav->viewControllers(), k.list);
    // After the transition, the children match the new list: controllers dropped from the stack
    // have left and new ones have joined.
    EXPECT_EQ(nav->childViewControllers().size(), k.list.size());
    if (k.expected)
      EXPECT_EQ(delegate->operations, (std::vector<NavigationOperation>{*k.expected}));
    else
      EXPECT_TRUE(delegate->operations.empty());
    EXPECT_EQ(k.list.back()->view()->window(), window);
  }
}

// Drives the pop by hand. At 40 percent, B's centre is at 160 + 0.4 * 320 = 288. A velocity of -50
// lies between -300 and 300, and 0.4 is under half, so the pop cancels. Cancelling reverses the
// appearance calls and puts B back on the stack as a child, with no didShow.
TEST_F(NavigationTest, AnInteractivePopCancelledAt40PercentRestoresTheFromViewAndTheStack) {
  pushB();
  Rect bFrame = b->view()->frame();
  ASSERT_TRUE(nav->canBeginInteractivePop());
  ASSERT_TRUE(nav->beginInteractivePop());
  // The stack drops B before any view moves.
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  auto coordinator = nav->transitionCoordinator();
  ASSERT_NE(coordinator, nullptr);
  std::optional<bool> sawCancelled;
  coordinator->animateAlongsideTransition({}, [&](const TransitionCoordinatorContext& c) { sawCancelled = c.isCancelled(); });
  turn();
  EXPECT_TRUE(coordinator->isInteractive());
  nav->updateInteractivePop(0.4);
  run(1);
  // After a second of clock time, B still sits at the 40 percent position set by the update.
  EXPECT_NEAR(presentedX(*b->view()), 160 + 0.4 * 320, 1e-6);
  nav->endInteractivePop(-50);  // slow, short of half way: cancelled
  run(0.5);
  EXPECT_EQ(sawCancelled, std::optional<bool>(true));
  EXPECT_EQ(take(), (Log{"B.willMoveToNoParent", "willShow A", "B.willDisappear", "A.willAppear", "A.willDisappear",
                         "A.didDisappear", "B.willAppear", "B.didAppear", "B.didMoveToParent"}))
      << "no didShow for a cancelled pop";
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
  EXPECT_EQ(b->parentViewController(), nav);
  EXPECT_FALSE(b->isMovingFromParentViewController());
  EXPECT_EQ(b->view()->frame(), bFrame);
  EXPECT_NEAR(presentedX(*b->view()), 160, 1e-6);
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_FALSE(nav->isInteractivePopRunning());
  EXPECT_EQ(nav->navigationBar()->topItem(), b->navigationItem());

  // Past half way the pop goes through.
  ASSERT_TRUE(nav->beginInteractivePop());
  turn();
  nav->updateInteractivePop(0.6);
  nav->endInteractivePop(0);
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(a->view()->window(), window);
}

// Feeds real touches through the window. The slow drag stops at x 110 and pauses before release,
// leaving progress at 108 / 320, about a third, so the pop cancels. The fast drag to 280 passes
// half way, so the pop goes through.
TEST_F(NavigationTest, TheEdgePanDrivesThePopAndIsRefusedWhereThePopIsNot) {
  pushB();
  // Released a third of the way across, slowly: the pop is cancelled.
  TouchSequence slow;
  slow.began(0, {2, 200}, 1001);
  for (int i = 1; i <= 6; ++i) slow.moved(0, {2 + 18.0 * i, 200}, 1001 + 0.05 * i);
  slow.stationary(0, {110, 200}, 1001.5).ended(0, {110, 200}, 1001.6);
  injectTouches(*window, slow);
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
  EXPECT_EQ(b->view()->window(), window);

  // Dragged most of the way: popped.
  injectTouches(*window, TouchSequence::drag({2, 200}, {280, 200}, 1003, 0.3, 6, 0.05));
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  EXPECT_EQ(a->view()->window(), window);

  // A top whose item hides its back button cannot be popped by the pan.
  nav->pushViewController(b, false);
  run(0);
  // A hidden back button makes canBeginInteractivePop false. The recognizer's delegate then
  // refuses to begin, and the stack stays.
  b->navigationItem()->setHidesBackButton(true);
  EXPECT_FALSE(nav->canBeginInteractivePop());
  injectTouches(*window, TouchSequence::drag({2, 200}, {280, 200}, 1005, 0.3, 6, 0.05));
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b}));
}

// A push made while B's transition runs changes the stack at once and waits. Both B and C finish
// joining when B's transition completes, and didShow B still comes. Only then does C's transition
// start, from B, on a later turn, and C's view loads in it.
TEST_F(NavigationTest, ChangesMadeWhileATransitionRunsAreShownWhenItEnds) {
  auto c = controller("C");
  nav->pushViewController(b, true);
  turn();
  nav->pushViewController(c, true);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b, c}));
  run(0.4);  // B's push ends; C's starts on the next turn
  run(0.4);
  EXPECT_EQ(take(), (Log{"B.willMoveToParent", "B.viewDidLoad", "willShow B", "A.willDisappear", "B.willAppear",
                         "C.willMoveToParent", "A.didDisappear", "B.didAppear", "B.didMoveToParent",
                         "C.didMoveToParent", "didShow B", "C.viewDidLoad", "willShow C", "B.willDisappear",
                         "C.willAppear", "B.didDisappear", "C.didAppear", "didShow C"}));
  EXPECT_EQ(c->view()->window(), window);
  EXPECT_EQ(b->view()->superview(), nullptr);
}

// A push made during an interactive pop is dropped when the pop cancels. The stack returns to the
// shown {a, b}, C is told it will move to no parent, and its view is never loaded. Two runs let
// the cancel end and any follow-up settle.
TEST_F(NavigationTest, ChangesMadeDuringACancelledPopAreDroppedWithIt) {
  pushB();
  ASSERT_TRUE(nav->beginInteractivePop());
  turn();
  auto c = controller("C");
  nav->pushViewController(c, true);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, c}));
  nav->updateInteractivePop(0.2);
  nav->cancelInteractivePop();
  run(0.5);
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{a, b})) << "the stack is what the screen shows";
  EXPECT_EQ(c->parentViewController(), nullptr);
  EXPECT_EQ(b->view()->window(), window);
  EXPECT_EQ(nav->transitionCoordinator(), nullptr);
  EXPECT_FALSE(c->isViewLoaded()) << "C never showed";
}

// Taps land at item centres converted to window coordinates. A disabled item's tap does nothing.
// The back button pops the stack at once, and its transition ends after the run.
TEST_F(NavigationTest, TapsOnTheBarSendTheItemsActionsAndTheBackButtonPops) {
  int done = 0;
  b->navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(
      BarButtonSystemItem::Done, {}, [&](const std::shared_ptr<BarButtonItem>&) { ++done; }));
  pushB();
  const auto& bar = nav->navigationBar();
  bar->layoutIfNeeded();
  auto centre = [&](const std::shared_ptr<View>& view) {
    return view->convertPoint(Point{view->bounds().midX(), view->bounds().midY()}, nullptr);
  };
  auto doneView = bar->viewForItem(*b->navigationItem()->rightBarButtonItem());
  ASSERT_NE(doneView, nullptr);
  injectTouches(*window, TouchSequence::tap(centre(doneView), 1001));
  EXPECT_EQ(done, 1);
  b->navigationItem()->rightBarButtonItem()->setEnabled(false);
  bar->layoutIfNeeded();
  injectTouches(*window, TouchSequence::tap(centre(bar->viewForItem(*b->navigationItem()->rightBarButtonItem())), 1002));
  EXPECT_EQ(done, 1) << "a disabled item does nothing";

  ASSERT_NE(bar->backButtonView(), nullptr);
  injectTouches(*window, TouchSequence::tap(centre(bar->backButtonView()), 1003));
  EXPECT_EQ(nav->viewControllers(), (Controllers{a}));
  run(0.4);
  EXPECT_EQ(a->view()->window(), window);
}

// The presented navigation controller passes appearance calls to its root R. The presentation
// comes from the window's root, nav, not from A.
TEST_F(NavigationTest, APresentedNavigationControllerPassesItsAppearanceToItsTop) {
  auto r = controller("R");
  auto presentedNav = NavigationController::withRoot(r);
  take();
  ASSERT_TRUE(a->presentViewController(presentedNav, true)) << "A's presentation context is the window's root";
  run(0.4);
  EXPECT_EQ(take(), (Log{"R.viewDidLoad", "A.willDisappear", "R.willAppear", "R.didAppear", "A.didDisappear"}));
  EXPECT_EQ(r->navigationController(), presentedNav);
  EXPECT_EQ(presentedNav->presentingViewController(), nav) << "the window's root presents";
  EXPECT_EQ(r->presentingViewController(), nav);
  ASSERT_TRUE(r->dismissViewController(true));
  run(0.4);
  EXPECT_EQ(take(), (Log{"R.willDisappear", "A.willAppear", "A.didAppear", "R.didDisappear"}));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

// Off screen, a push settles at once, with no coordinator and only containment calls. When a
// window shows the controller, only B, the top, loads and appears.
TEST_F(NavigationTest, OffScreenTheStackChangesWithoutTransitions) {
  auto c = controller("C");
  auto offscreen = NavigationController::withRoot(c);
  offscreen->pushViewController(b, true);
  EXPECT_EQ(offscreen->transitionCoordinator(), nullptr);
  EXPECT_EQ(take(), (Log{"C.willMoveToParent", "C.didMoveToParent", "B.willMoveToParent", "B.didMoveToParent"}));
  auto other = std::make_shared<Window>(Rect{0, 0, 320, 480});
  other->setRootViewController(offscreen);
  other->makeKeyAndVisible();
  EXPECT_EQ(take(), (Log{"B.viewDidLoad", "B.willAppear", "B.didAppear"})) << "only the top appears";
  other->setHidden(true);
}

TEST_F(NavigationTest, TheDelegatesAnimatorAndDriverRunAPush) {
  class Instant : public AnimatedTransitioning {
   public:
    double transitionDuration(const ContextTransitioning*) const override { return 0.5; }
    void animateTransition(ContextTransitioning& context) override {
      auto to = context.viewForKey(kTransitionContextToViewKey);
      context.containerView()->addSubview(to);
      to->setFrame(context.finalFrameForViewController(*context.viewControllerForKey(kTransitionContextToViewControllerKey)));
      to->setAlpha(0);
      ViewAnimation::animate(0.5, [&] { to->setAlpha(1); },
                             [&context](bool) { context.completeTransition(!context.transitionWasCancelled()); });
    }
    void animationEnded(bool completed) override { ended.push_back(completed); }
    std::vector<bool> ended;
  };
  auto animator = std::make_shared<Instant>();
  delegate->animator = animator;
  delegate->driver = std::make_shared<PercentDrivenInteractiveTransition>();
  nav->pushViewController(b, true);
  turn();
  delegate->driver->updateInteractiveTransition(0.5);
  EXPECT_NEAR(std::get<double>(*b->view()->layer()->presentationValue("opacity")), 0.5, 1e-6);
  delegate->driver->finishInteractiveTransition();
  run(0.5);
  EXPECT_EQ(animator->ended, (std::vector<bool>{true}));
  EXPECT_EQ(delegate->operations, (std::vector<NavigationOperation>{NavigationOperation::Push}));
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_EQ(a->view()->superview(), nullptr) << "the system takes the old view away";
}

// Pushing a controller already on this stack, or one held by another navigation controller, fails
// an assertion. With throwing assertions in scope, that surfaces as an exception.
TEST_F(NavigationTest, PushingTheSameControllerTwiceIsAProgrammingError) {
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(nav->pushViewController(a, false), AssertionFailure);
  auto other = NavigationController::withRoot(controller("X"));
  EXPECT_THROW(nav->pushViewController(other->topViewController(), false), AssertionFailure);
}

// With no extended edges, B starts below the bar. Hiding the bar with animation gives B the whole
// window once the animation is done. Showing it again without animation restores the offset at
// once.
TEST_F(NavigationTest, AHiddenBarLeavesTheContentTheWholeView) {
  b->setEdgesForExtendedLayout(kRectEdgeNone);
  pushB();
  const auto& bar = nav->navigationBar();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(b->view()->frame().minY(), bar->frame().maxY()) << "B does not extend under the bar";
  nav->setNavigationBarHidden(true, true);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  run(0.3);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(b->view()->frame(), window->bounds());
  nav->setNavigationBarHidden(false, false);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(b->view()->frame().minY(), bar->frame().maxY());
}

}  // namespace
}  // namespace platform::ui
