// The popover controller through the platform's custom presentation: its size from the content,
// pointing at the source view or a rectangle in it, the menu form, the timing of presentation and
// dismissal, the tap outside, rotation, and the shim's presentation controller hooks.
#include <gtest/gtest.h>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/presentation_controller.h"
#include "uikit/Dialogs/Popover/ZANPopoverViewController.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::wait;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Content whose view is 200 x 100, the size used when no usable preferred size is given.
class FixedContent : public platform::ui::ViewController {
 public:
  void loadView() override {
    auto view = std::make_shared<platform::ui::View>(Rect{0, 0, 200, 100});
    view->setBackgroundColor(platform::ui::Color::rgba(0.9, 0.95, 1));
    setView(view);
  }
};

class CancelRecorder : public ZANPopoverViewControllerDelegate {
 public:
  // Counts every cancel the popover reports, whether from a tap outside or an escape.
  void popoverViewControllerDidCancel(ZANPopoverViewController&) override { ++cancels; }
  int cancels = 0;
};

class ZANPopoverViewControllerTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The source view sits at {100, 400, 80, 40} in the root view for every test.
    source = std::make_shared<platform::ui::View>(Rect{100, 400, 80, 40});
    window->rootViewController()->view()->addSubview(source);
  }
  void TearDown() override {
    // Any popover still presented is dismissed without animation, so the next test starts with
    // nothing up.
    if (window->rootViewController()->presentedViewController()) {
      window->rootViewController()->dismissViewController(false);
      wait(0.2);
    }
    DialogsTest::TearDown();
  }
  std::shared_ptr<ZANPopoverViewController> popover(Size preferred = {0, 0}) {
    auto content = std::make_shared<FixedContent>();
    content->setPreferredContentSize(preferred);
    auto controller = ZANPopoverViewController::make(content);
    controller->setSourceView(source);
    // Any direction is allowed by default; the tests that need a fixed arrow narrow it to Down.
    controller->setPermittedArrowDirections(ZANPopoverArrowDirectionAny);
    controller->setDelegate(delegate);
    return controller;
  }
  bool present(const std::shared_ptr<ZANPopoverViewController>& controller) {
    // The completion counts in presented, which lets a test tell when the presentation has
    // finished.
    return window->rootViewController()->presentViewController(controller, true, [this] { ++presented; });
  }
  std::shared_ptr<platform::ui::View> source;
  std::shared_ptr<CancelRecorder> delegate = std::make_shared<CancelRecorder>();
  int presented = 0;
};

TEST_F(ZANPopoverViewControllerTest, TheShimMakesThePresentationCustomAndTheContentAChild) {
  auto controller = popover();
  EXPECT_EQ(controller->modalPresentationStyle(), platform::ui::ModalPresentationStyle::Custom);
  EXPECT_EQ(controller->transitioningDelegate(), controller->transitionAnimationShim());
  EXPECT_EQ(controller->contentViewController()->parentViewController(), controller);
  // Asked with no presenting controller, the popover controller supplies no presentation
  // controller.
  EXPECT_FALSE(controller->presentationControllerForPresentingViewController(nullptr));
}

TEST_F(ZANPopoverViewControllerTest, AZeroPreferredSizeIsTakenFromTheContentsView) {
  // A zero in either dimension means the content's view size is used, so {0, 50} gives 200 x 100
  // as well; the popover's preferred size is that content size plus its content insets.
  for (const Size preferred : {Size{0, 0}, Size{0, 50}, Size{150, 80}}) {
    auto controller = popover(preferred);
    ASSERT_TRUE(present(controller));
    wait(0.7);
    const auto insets = controller->popoverView()->contentInsets();
    const Size content = preferred.width == 0 || preferred.height == 0 ? Size{200, 100} : preferred;
    EXPECT_EQ(controller->preferredContentSize(),
              (Size{content.width + insets.left + insets.right, content.height + insets.top + insets.bottom}));
    window->rootViewController()->dismissViewController(false);
    wait(0.2);
  }
}

TEST_F(ZANPopoverViewControllerTest, AZeroSourceRectPointsAtTheWholeSourceViewAnotherIsInItsCoordinates) {
  auto controller = popover();
  controller->setPermittedArrowDirections(ZANPopoverArrowDirectionDown);
  ASSERT_TRUE(present(controller));
  wait(0.7);
  EXPECT_EQ(controller->popoverView()->arrowEdge(), ZANPopoverEdgeBottom);
  // With no source rect, the arrow points at the whole source's top middle: 100 + 40 = 140, at y
  // 400.
  EXPECT_EQ(controller->popoverView()->point(), (Point{140, 400}));
  window->rootViewController()->dismissViewController(false);
  wait(0.2);

  auto inner = popover();
  inner->setPermittedArrowDirections(ZANPopoverArrowDirectionDown);
  inner->setSourceRect({10, 20, 20, 10});
  ASSERT_TRUE(present(inner));
  wait(0.7);
  // The rect {10, 20, 20, 10} is in the source's coordinates: 110 to 130 in the window, so its
  // middle is 120, at y 400 + 20 = 420.
  EXPECT_EQ(inner->popoverView()->point(), (Point{120, 420}));
}

TEST_F(ZANPopoverViewControllerTest, AMenuAnchorSetBeforeLoadingGivesAMenuPlacedByItsCorner) {
  auto controller = popover();
  controller->setMenuAnchor(ZANPopoverAnchorCorner::TopLeft);
  ASSERT_TRUE(present(controller));
  wait(0.7);
  auto menu = std::dynamic_pointer_cast<ZANPopoverMenuView>(controller->popoverView());
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->shouldDisplayArrow());
  EXPECT_EQ(menu->arrowEdge(), ZANPopoverEdgeNone);
  // A TopLeft menu puts its top-left on the source's top-left, {100, 400}, at the content's 200 x
  // 100.
  EXPECT_EQ(menu->frame(), (Rect{100, 400, 200, 100}));
}

TEST_F(ZANPopoverViewControllerTest, PresentationEndsWithTheSpringAndDismissalTakes015Seconds) {
  auto controller = popover();
  ASSERT_TRUE(present(controller));
  // Presentation reports 0.2 seconds, while dismissal reports 0.15.
  EXPECT_EQ(controller->transitionDuration(nullptr), 0.2);
  EXPECT_EQ(controller->popoverView()->superview(), controller->presentationController()->containerView());
  wait(0.3);
  EXPECT_EQ(controller->popoverView()->alpha(), 1) << "the fade is over";
  // At 0.3 seconds the fade is over, but the completion waits for the spring, which is done by
  // 0.7.
  EXPECT_EQ(presented, 0) << "the spring still runs";
  wait(0.4);
  EXPECT_EQ(presented, 1);
  EXPECT_FALSE(controller->innerContainer()) << "no inner container on a current system";

  int dismissed = 0;
  ASSERT_TRUE(window->rootViewController()->dismissViewController(true, [&] { ++dismissed; }));
  EXPECT_EQ(controller->transitionDuration(nullptr), 0.15);
  // Dismissal completes between 0.1 and 0.2 seconds, and the popover leaves its container then.
  wait(0.1);
  EXPECT_EQ(dismissed, 0);
  wait(0.1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(controller->popoverView()->superview());
}

TEST_F(ZANPopoverViewControllerTest, ATapOutsideThePopoverIsACancelATapInsideIsNot) {
  auto controller = popover();
  ASSERT_TRUE(present(controller));
  wait(0.7);
  const Rect frame = controller->popoverView()->frame();
  // A tap in the popover's middle is not a cancel; one at {20, 100}, outside it, is.
  dialogs_test::tapAt(*window, {frame.midX(), frame.midY()});
  EXPECT_EQ(delegate->cancels, 0);
  dialogs_test::tapAt(*window, {20, 100});
  EXPECT_EQ(delegate->cancels, 1);
  // The escape gesture is handled, answers true and counts as a further cancel.
  EXPECT_TRUE(controller->accessibilityPerformEscape());
  EXPECT_EQ(delegate->cancels, 2);
}

TEST_F(ZANPopoverViewControllerTest, DuringARotationThePopoverHidesAndThenPointsAtTheSourceInItsNewPlace) {
  // A flexible left margin makes the source move when the rotation resizes its superview.
  source->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin);
  auto controller = popover();
  controller->setPermittedArrowDirections(ZANPopoverArrowDirectionDown);
  ASSERT_TRUE(present(controller));
  wait(0.7);
  const Point before = controller->popoverView()->point();
  // The rotation is driven through the status bar orientation: the popover is hidden at 0.1
  // seconds and shown again by 0.7.
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
  wait(0.1);
  EXPECT_TRUE(controller->popoverView()->isHidden());
  wait(0.6);
  EXPECT_FALSE(controller->popoverView()->isHidden());
  const Rect sourceNow = source->convertRect(source->bounds(), controller->popoverView()->superview().get());
  EXPECT_NE(controller->popoverView()->point(), before);
  // Afterwards it points at the source's top middle in its new place, measured in the popover's
  // superview coordinates.
  EXPECT_EQ(controller->popoverView()->point(), (Point{sourceNow.midX(), sourceNow.minY()}));
}

// --- The shim with a presentation controller ------------------------------------------------------------

class HookRecorder : public ZANPresentationController {
 public:
  // No controllers are given, since the tests only log the hooks the shim calls.
  HookRecorder(std::vector<std::string>& log, bool removes) : ZANPresentationController(nullptr, nullptr), log_(log), removes_(removes) {}
  bool shouldRemovePresentersView() const override { return removes_; }
  void presentationTransitionWillBegin() override { log_.push_back("presentWill"); }
  void presentationTransitionDidEnd(bool completed) override { log_.push_back(completed ? "presentDid:YES" : "presentDid:NO"); }
  void dismissalTransitionWillBegin() override { log_.push_back("dismissWill"); }
  void dismissalTransitionDidEnd(bool completed) override { log_.push_back(completed ? "dismissDid:YES" : "dismissDid:NO"); }

 private:
  std::vector<std::string>& log_;
  bool removes_;
};

class HookedAnimator : public ZANViewControllerAnimatedTransitioning {
 public:
  explicit HookedAnimator(std::vector<std::string>& log) : log_(log) {}
  std::shared_ptr<ZANPresentationController> presentationControllerForPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>&) override {
    log_.push_back("asked");
    // A new recorder is made every time the animator is asked, which is why "asked" appears once
    // per transition.
    return std::make_shared<HookRecorder>(log_, removes);
  }
  double transitionDuration(const platform::ui::ContextTransitioning*) const override { return 0.25; }
  void animateTransition(platform::ui::ContextTransitioning& context) override {
    log_.push_back("animate");
    // The to-view, if any, is added to the container and the transition completes at once, without
    // animating.
    if (auto to = context.viewForKey(platform::ui::kTransitionContextToViewKey)) context.containerView()->addSubview(to);
    context.completeTransition(true);
  }
  void animationEnded(bool completed) override { log_.push_back(completed ? "ended:YES" : "ended:NO"); }
  bool removes = false;

 private:
  std::vector<std::string>& log_;
};

TEST_F(ZANPopoverViewControllerTest, TheShimCallsThePresentationControllersHooksAroundEachTransition) {
  std::vector<std::string> log;
  auto animator = std::make_shared<HookedAnimator>(log);
  auto presented = std::make_shared<FixedContent>();
  auto shim = ZANPresentationAnimationShim::make(presented, animator);
  EXPECT_EQ(shim->transitionDuration(nullptr), 0.25);
  ASSERT_TRUE(window->rootViewController()->presentViewController(presented, true));
  wait(0.1);
  EXPECT_EQ(shim->sourceViewController(), window->rootViewController());
  // The shim lets go of its presentation controller after each transition and is no longer
  // presenting.
  EXPECT_FALSE(shim->presentationController()) << "dropped after each transition";
  EXPECT_FALSE(shim->isPresenting());
  ASSERT_TRUE(window->rootViewController()->dismissViewController(true));
  wait(0.1);
  // For each transition: the presentation controller is asked for, its will-begin hook runs, the
  // animator runs and ends, and then the did-end hook runs with the same completion.
  EXPECT_EQ(log, (std::vector<std::string>{"asked", "presentWill", "animate", "ended:YES", "presentDid:YES", "asked",
                                           "dismissWill", "animate", "ended:YES", "dismissDid:YES"}));
}

TEST_F(ZANPopoverViewControllerTest, APresentationControllerThatRemovesThePresentersViewHasItRemoved) {
  std::vector<std::string> log;
  auto animator = std::make_shared<HookedAnimator>(log);
  animator->removes = true;
  auto presented = std::make_shared<FixedContent>();
  auto shim = ZANPresentationAnimationShim::make(presented, animator);
  const auto presenterView = window->rootViewController()->view();
  ASSERT_TRUE(window->rootViewController()->presentViewController(presented, true));
  wait(0.1);
  // With shouldRemovePresentersView set, the presenter's view leaves its superview during
  // presentation and the shim keeps no presenting view.
  EXPECT_FALSE(presenterView->superview());
  EXPECT_FALSE(shim->presentingView());
  window->rootViewController()->dismissViewController(false);
  wait(0.1);
  // The presenter's view is put back into the window so later tests find the root view in place.
  window->addSubview(presenterView);
}

}  // namespace
