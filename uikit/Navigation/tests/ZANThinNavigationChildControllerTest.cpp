/*
 * Checks how a thin navigation child controller treats a screen that already holds a flexible
 * header view controller. Such a header is found even two levels down. The thin child shares that
 * header instead of adding one, keeps it visible whatever hide call it gets, sends status bar
 * questions to the header's controller and puts the header back in the screen's view after a
 * transition moved it. The fixture tests show a real navigation controller and check two things:
 * the switch that picks thin or thick child controllers, and the choice of header animator when a
 * delegate offers its own.
 */
#include "uikit/Navigation/ZANThinNavigationChildController.h"

#include <gtest/gtest.h>

#include "uikit/Header/ZANHeaderBackItems.h"
#include "uikit/Header/ZANHeaderViewController.h"
#include "uikit/Navigation/ZANNavigationSwitches.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"
#include "uikit/Navigation/tests/ShownNavigationSupport.h"

namespace {

using platform::ui::ViewController;

// A screen that holds a header view controller as its child: the flexible header view controller
// sits two levels down.
std::shared_ptr<ViewController> nestedHeaderScreen() {
  // The wrapper is attached in the platform's containment order: added as a child first, then its
  // view inserted, then told it moved to its parent.
  auto outer = std::make_shared<ViewController>();
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  outer->addChildViewController(wrapper);
  outer->view()->addSubview(wrapper->view());
  wrapper->didMoveToParentViewController(outer);
  return outer;
}

TEST(ZANThinNavigationChildControllerTest, AFlexibleHeaderTwoLevelsDownIsFoundAndNeverHidden) {
  auto screen = nestedHeaderScreen();
  ASSERT_TRUE(ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(screen));
  // The outer screen was given exactly one child, so front() is the header wrapper.
  auto wrapper = std::dynamic_pointer_cast<ZANHeaderViewController>(screen->childViewControllers().front());
  auto child = ZANThinNavigationChildController::make(screen);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->viewController(), screen);
  // The thin child returns the wrapper's own header view, not a new one, so both sides see the
  // same view object.
  EXPECT_EQ(child->headerView(), wrapper->headerView());
  EXPECT_EQ(ZANThinNavigationChildController::flexibleHeaderViewControllerForViewController(screen),
            wrapper->headerViewController());

  // Both the animated and the plain hide call are tried; each must leave the header showing, both
  // in the child's flag and on the view itself.
  child->setHeaderViewHidden(true, true);
  child->setHeaderViewHidden(true);
  EXPECT_FALSE(child->isHeaderViewHidden());
  EXPECT_FALSE(wrapper->headerView()->isHidden());
}

TEST(ZANThinNavigationChildControllerTest, AScreenWithoutAFlexibleHeaderIsNotWrappedThinly) {
  auto plain = std::make_shared<ViewController>();
  // A child that is not a header wrapper does not qualify: only a flexible header view controller
  // lets a screen be wrapped thinly.
  plain->addChildViewController(std::make_shared<ViewController>());
  EXPECT_FALSE(ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(plain));
  // For a screen that fails the check, make gives null rather than a half-built child.
  EXPECT_EQ(ZANThinNavigationChildController::make(plain), nullptr);
  EXPECT_FALSE(ZANThinNavigationChildController::viewControllerCanBeThinlyWrapped(nullptr));
}

TEST(ZANThinNavigationChildControllerTest, StatusBarQuestionsGoToTheFlexibleHeadersController) {
  auto content = std::make_shared<ViewController>();
  auto wrapper = ZANHeaderWrappedViewController(content);
  auto child = ZANThinNavigationChildController::make(wrapper);
  ASSERT_NE(child, nullptr);
  // The style is asked again after each background change, so it follows the header's current
  // colour: a dark background gives light content and white gives the default style.
  wrapper->headerView()->setBackgroundColor(platform::ui::Color::rgba(0.1, 0.1, 0.3));
  EXPECT_EQ(child->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  wrapper->headerView()->setBackgroundColor(platform::ui::Color::white(1));
  EXPECT_EQ(child->preferredStatusBarStyle(), platform::ui::StatusBarStyle::Default);
  EXPECT_EQ(child->prefersStatusBarHidden(), wrapper->headerViewController()->prefersStatusBarHidden());
}

TEST(ZANThinNavigationChildControllerTest, TheHeaderGoesBackToItsPlaceAfterATransitionMovedIt) {
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  auto child = ZANThinNavigationChildController::make(wrapper);
  auto header = child->headerView();
  // Establishes the starting place so the later check shows a move back, not a header that never
  // left.
  ASSERT_EQ(header->superview(), wrapper->view());
  auto elsewhere = std::make_shared<platform::ui::View>();
  // Moving the header under another view stands in for what a transition can do to it.
  elsewhere->addSubview(header);
  child->reparentHeaderIfNeeded();
  EXPECT_EQ(header->superview(), wrapper->view());
}

TEST(ZANThinNavigationChildControllerTest, TheFlexibleHeadersNavigationHeaderStateIsZeroAndItsShadowIsTheOpacity) {
  auto wrapper = ZANHeaderWrappedViewController(std::make_shared<ViewController>());
  auto child = ZANThinNavigationChildController::make(wrapper);
  // The navigation header reached through the thin child is a view onto the wrapper's flexible
  // header, so its calls land on the wrapper's header view.
  auto header = ZANNavigationHeaderForChildController(*child);
  ASSERT_NE(header, nullptr);
  header->setHeaderViewState(kZANNavigationHeaderViewStateContentBeneath);
  // The state set just before does not stick: this header always reports state 0.
  EXPECT_EQ(header->headerViewState(), 0);
  header->setShadowEnabled(false);
  EXPECT_FLOAT_EQ(wrapper->headerView()->visibleShadowOpacity(), 0);
  header->setShadowEnabled(true);
  // Turning the shadow on sets the header's visible shadow opacity to 0.4, and turning it off sets
  // it to 0.
  EXPECT_FLOAT_EQ(wrapper->headerView()->visibleShadowOpacity(), 0.4f);
}

class ZANThinNavigationControllerTest : public navigation_test::ShownNavigationTest {
 protected:
  void TearDown() override {
    // The default is set through a free function, so it is reset here before the base teardown;
    // otherwise a later test would start with it switched on.
    ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(false);
    ShownNavigationTest::TearDown();
  }
};

TEST_F(ZANThinNavigationControllerTest, WithTheSwitchOnScreensWithAFlexibleHeaderGetThinChildControllers) {
  ZANNavigationSetDefaultShouldSpecialCaseZANHeaderViewController(true);
  auto headed = nestedHeaderScreen();
  auto nav = show(std::make_shared<ViewController>());
  // The navigation controller is created after the default was switched on and so reads it as
  // true.
  EXPECT_TRUE(nav->shouldSpecialCaseZANHeaderViewController());
  // The plain root has no flexible header, so even with the switch on it gets a thick child
  // controller.
  EXPECT_NE(std::dynamic_pointer_cast<ZANThickNavigationChildController>(nav->currentChildController()), nullptr);
  nav->pushViewController(headed, false);
  // The push is left to finish before the current child controller is read.
  settle();
  auto thin = std::dynamic_pointer_cast<ZANThinNavigationChildController>(nav->currentChildController());
  ASSERT_NE(thin, nullptr);
  nav->setNavigationBarHidden(true, false);
  // Hiding the bar is refused while a thin child is on top: both the bar flag and the header stay
  // visible.
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_FALSE(thin->headerView()->isHidden());

  // Off (per controller): the same kind of screen gets a thick child controller.
  nav->setShouldSpecialCaseZANHeaderViewController(false);
  nav->pushViewController(nestedHeaderScreen(), false);
  settle();
  EXPECT_NE(std::dynamic_pointer_cast<ZANThickNavigationChildController>(nav->currentChildController()), nullptr);
}

// An outside delegate that always answers a header animator.
class HeaderAnimatorDelegate : public ZANNavigationControllerDelegate {
 public:
  class Animator : public platform::ui::AnimatedTransitioning {
   public:
    double transitionDuration(const platform::ui::ContextTransitioning*) const override { return 0; }
    void animateTransition(platform::ui::ContextTransitioning&) override {}
  };
  std::shared_ptr<platform::ui::AnimatedTransitioning> headerAnimationControllerForOperation(
      platform::ui::NavigationController&, platform::ui::NavigationOperation, const std::shared_ptr<void>&,
      const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) override {
    // Always the same instance, so the tests can compare the answer by pointer.
    return animator;
  }
  std::shared_ptr<Animator> animator = std::make_shared<Animator>();
};

TEST_F(ZANThinNavigationControllerTest, ScreensWithTheirOwnHeadersGetNoHeaderAnimationUnderAForeignAnimator) {
  auto first = nestedHeaderScreen(), second = nestedHeaderScreen();
  auto nav = show(first);
  auto delegate = std::make_shared<HeaderAnimatorDelegate>();
  nav->setDelegate(delegate);
  const auto push = platform::ui::NavigationOperation::Push;
  // The from screen and the operation are fixed; only the destination varies between the checks
  // below.
  auto headerAnimator = [&](const std::shared_ptr<ViewController>& to) {
    return nav->headerAnimationControllerForOperation(*nav, push, nullptr, first, to);
  };
  EXPECT_EQ(headerAnimator(second), delegate->animator) << "switch off: the usual header animation";
  // From here on a destination with its own header gets a header animator only while the main
  // animator is the kit's own.
  nav->setShouldSpecialCaseZANHeaderViewController(true);
  // No animator chosen (a transition without animation): not the kit's.
  EXPECT_EQ(headerAnimator(second), nullptr);
  // A screen without its own header keeps it whatever the animator.
  EXPECT_EQ(headerAnimator(std::make_shared<ViewController>()), delegate->animator);
  // Under the kit's own slide the header animation stays.
  ASSERT_NE(dynamic_cast<ZANTransition*>(nav->animationControllerForOperation(*nav, push, nullptr, first, second).get()),
            nullptr);
  EXPECT_EQ(headerAnimator(second), delegate->animator);
}

}  // namespace
