// The transition controller: which animator runs (providers in order, else the slide) and is recorded
// on both screens' states, when the headers get a cross-fade, which gesture steers, and the pop
// gestures each did-show installs and the next one removes.
#include "uikit/Navigation/ZANTransitionController.h"

#include <gtest/gtest.h>

#include "uikit/Navigation/ZANTransitionHeaderCrossfade.h"
#include "uikit/Navigation/tests/ShownNavigationSupport.h"

using navigation_test::Controllers;
using platform::ui::AnimatedTransitioning;
using platform::ui::NavigationController;
using platform::ui::NavigationOperation;
using platform::ui::ViewController;

namespace {

// A plain platform animator: it moves nothing and completes at once.
class PlainAnimator : public AnimatedTransitioning {
 public:
  double transitionDuration(const platform::ui::ContextTransitioning*) const override { return 0; }
  // Completes inside animateTransition itself, so a transition driven by this animator ends as
  // soon as it starts.
  void animateTransition(platform::ui::ContextTransitioning& context) override { context.completeTransition(true); }
};

class ZANTransitionControllerTest : public navigation_test::ShownNavigationTest {
 protected:
  std::shared_ptr<platform::ui::testing::RecordingController> s1 = controller("S1");
  std::shared_ptr<platform::ui::testing::RecordingController> s2 = controller("S2");
  std::shared_ptr<platform::ui::testing::RecordingController> s3 = controller("S3");
};

TEST_F(ZANTransitionControllerTest, TheRootGetsNoPopGestureAndEveryScreenAboveItGetsOne) {
  auto nav = show(s1);
  auto transitions = nav->transitionController();
  ASSERT_NE(transitions->currentState(), nullptr);
  EXPECT_EQ(transitions->currentState()->viewController(), s1);
  EXPECT_TRUE(transitions->currentState()->popGesturesFromTransitionObject().empty());
  // The shown navigation controller may already carry recognisers, so the checks below compare
  // against this count rather than against zero.
  const auto recognizersAtStart = nav->view()->gestureRecognizers().size();

  nav->pushViewController(s2, true);
  settle();
  EXPECT_EQ(transitions->currentState()->viewController(), s2);
  // Only the shown screen's state remains cached after did-show; the previous screen's state is
  // dropped.
  EXPECT_EQ(transitions->cachedStates().size(), 1u) << "S1's state was torn down";
  auto s2Gesture = installedEdgePan(*nav);
  ASSERT_NE(s2Gesture, nullptr);
  EXPECT_EQ(nav->view()->gestureRecognizers().size(), recognizersAtStart + 1);
  EXPECT_EQ(transitions->currentState()->animatedTransition(), nullptr) << "forgotten at did-show";

  nav->pushViewController(s3, true);
  settle();
  auto s3Gesture = installedEdgePan(*nav);
  ASSERT_NE(s3Gesture, nullptr);
  EXPECT_NE(s3Gesture, s2Gesture);
  EXPECT_EQ(s2Gesture->gestureRecognizer()->view(), nullptr) << "S2's recogniser left with its state";
  // The new screen's gesture replaced the old one, so the count is still one above the start.
  EXPECT_EQ(nav->view()->gestureRecognizers().size(), recognizersAtStart + 1);

  nav->popToRootViewController(true);
  settle();
  EXPECT_EQ(transitions->currentState()->viewController(), s1);
  // Back at the root no edge pan is installed and the count returns to where it began.
  EXPECT_EQ(installedEdgePan(*nav), nullptr);
  EXPECT_EQ(nav->view()->gestureRecognizers().size(), recognizersAtStart);
}

TEST_F(ZANTransitionControllerTest, ProvidersAreAskedInOrderForTheMainAnimatorOnly) {
  auto nav = show(s1);
  std::vector<std::string> asked;
  auto provided = ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(NavigationOperation::Push);
  auto transitions = nav->transitionController();
  // Providers are asked in the order they were registered; one that returns null passes the
  // question on to the next.
  transitions->registerAnimatedTransitioningProvider(
      [&](NavigationController&, const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
          NavigationOperation, const std::shared_ptr<void>&) -> std::shared_ptr<AnimatedTransitioning> {
        asked.push_back("first");
        return nullptr;
      });
  transitions->registerAnimatedTransitioningProvider(
      [&](NavigationController&, const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
          NavigationOperation operation, const std::shared_ptr<void>&) -> std::shared_ptr<AnimatedTransitioning> {
        asked.push_back("second");
        EXPECT_EQ(from, s1);
        EXPECT_EQ(to, s2);
        EXPECT_EQ(operation, NavigationOperation::Push);
        return provided;
      });

  nav->pushViewController(s2, true);
  EXPECT_EQ(asked, (std::vector<std::string>{"first", "second"})) << "the header question asks no provider";
  ASSERT_EQ(transitions->cachedStates().size(), 2u);
  // The chosen animator is recorded on both the from and the to screen's state.
  for (const auto& state : transitions->cachedStates()) EXPECT_EQ(state->animatedTransition(), provided);
  turn();
  // When the platform asks for the animator one run-loop turn later, it gets the one already
  // chosen and no provider is consulted again.
  EXPECT_EQ(asked.size(), 2u) << "the platform's question gets the animator already chosen";
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2}));
  EXPECT_NE(installedEdgePan(*nav), nullptr) << "the provided slide's pop gesture";
}

TEST_F(ZANTransitionControllerTest, HeadersGetACrossFadeUnlessTheRunningTransitionMovesThem) {
  auto navigation = NavigationController::withRoot(s1);
  // This transition controller stands alone and is not the navigation controller's own, so each
  // step is driven by direct calls.
  ZANTransitionController transitions;
  const auto header = [&](NavigationOperation operation) {
    return transitions.headerAnimationControllerForOperation(*navigation, operation, nullptr, s1, s2);
  };
  auto beforeAnyShow = std::dynamic_pointer_cast<ZANTransitionHeaderCrossfade>(header(NavigationOperation::Push));
  // Before any did-show there is no current state, yet a cross-fade is still returned, carrying
  // the operation that was asked about.
  ASSERT_NE(beforeAnyShow, nullptr) << "no current state yet";
  EXPECT_EQ(beforeAnyShow->navigationOperation(), NavigationOperation::Push);

  transitions.didShowViewController(*navigation, s1, false);
  EXPECT_NE(std::dynamic_pointer_cast<ZANTransitionHeaderCrossfade>(header(NavigationOperation::Push)), nullptr);
  // With no provider registered the main animator is the default slide, which moves the headers
  // itself.
  transitions.animationControllerForOperation(*navigation, NavigationOperation::Push, nullptr, s1, s2);
  EXPECT_EQ(header(NavigationOperation::Push), nullptr) << "the slide moves the headers itself";

  transitions.registerAnimatedTransitioningProvider(
      [](NavigationController&, const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
         NavigationOperation, const std::shared_ptr<void>&) { return std::make_shared<PlainAnimator>(); });
  // The provider now answers first, so a plain animator replaces the slide.
  auto plain = transitions.animationControllerForOperation(*navigation, NavigationOperation::Pop, nullptr, s1, s2);
  EXPECT_NE(std::dynamic_pointer_cast<PlainAnimator>(plain), nullptr);
  auto fade = std::dynamic_pointer_cast<ZANTransitionHeaderCrossfade>(header(NavigationOperation::Pop));
  ASSERT_NE(fade, nullptr) << "a plain animator leaves the headers to a cross-fade";
  EXPECT_EQ(fade->navigationOperation(), NavigationOperation::Pop);

  // An interactive slide on the current state also moves the headers, so no cross-fade is offered
  // even though the main animator is plain.
  transitions.currentState()->setInteractiveTransition(
      ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(NavigationOperation::Pop));
  EXPECT_EQ(header(NavigationOperation::Pop), nullptr) << "an interactive transition that moves the headers";
}

TEST_F(ZANTransitionControllerTest, NoGestureSteersUntilOneHasBegun) {
  auto nav = show(s1);
  nav->pushViewController(s2, true);
  settle();
  auto pop = ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(NavigationOperation::Pop);
  // After the push has settled, no gesture has begun, so neither the transition controller nor the
  // navigation controller offers an interaction controller for a pop slide.
  EXPECT_EQ(nav->transitionController()->interactionControllerForAnimationController(*nav, pop), nullptr);
  EXPECT_EQ(nav->interactionControllerForAnimationController(*nav, pop), nullptr);
  EXPECT_EQ(pop->associatedInteractiveTransition(), nullptr);
  // A fresh controller has no current state and so no interaction controller.
  EXPECT_EQ(ZANTransitionController().interactionControllerForAnimationController(*nav, pop), nullptr)
      << "no current state";
}

TEST_F(ZANTransitionControllerTest, ADidShowFromAnotherNavigationControllerInstallsNothingOnIt) {
  auto navigation = NavigationController::withRoot(s1);
  navigation->pushViewController(s2, false);
  ZANTransitionController transitions;
  // The main animator is chosen first, so did-show has a slide whose pop gesture it can build.
  transitions.animationControllerForOperation(*navigation, NavigationOperation::Push, nullptr, s1, s2);
  const auto recognizers = navigation->view()->gestureRecognizers().size();
  transitions.didShowViewController(*navigation, s2, true);
  const auto& gestures = transitions.currentState()->popGesturesFromTransitionObject();
  ASSERT_EQ(gestures.size(), 1u);
  // The gesture is built but is not bound to this navigation controller, whose transitions this
  // controller does not run, and its recogniser is on no view.
  EXPECT_EQ(gestures.front()->navigationController(), nullptr);
  EXPECT_EQ(gestures.front()->gestureRecognizer()->view(), nullptr);
  EXPECT_EQ(navigation->view()->gestureRecognizers().size(), recognizers);
}

TEST_F(ZANTransitionControllerTest, ReleasingTheControllerRemovesTheInstalledRecogniser) {
  auto nav = show(s1);
  nav->pushViewController(s2, true);
  settle();
  auto gesture = installedEdgePan(*nav);
  ASSERT_NE(gesture, nullptr);
  auto recognizer = gesture->gestureRecognizer();
  ASSERT_EQ(recognizer->view(), nav->view());
  // Replacing the transition controller releases the old one together with its state, and the
  // installed recogniser leaves the navigation view with it.
  nav->setTransitionController(std::make_shared<ZANTransitionController>());
  EXPECT_EQ(recognizer->view(), nullptr);
}

}  // namespace
