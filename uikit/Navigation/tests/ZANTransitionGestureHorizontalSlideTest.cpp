// The edge-pan pop on a shown navigation controller, driven by injected touches on the animation
// clock: progress by the fraction of the width moved, the finish-or-cancel rule on release from
// either edge, the top screen's hidden back button, and scroll views that wait for the edge pan.
#include "uikit/Navigation/ZANTransitionGestureHorizontalSlide.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Navigation/tests/ShownNavigationSupport.h"

using navigation_test::Controllers;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::Rect;
using platform::ui::testing::RecordingController;

namespace {

// A screen that brings a right-edge pan of its own for the pops of the transition that brought it in,
// and installs its recogniser itself.
class RightEdgeScreen : public RecordingController, public ZANTransitioning {
 public:
  using RecordingController::RecordingController;
  std::optional<ZANTransitionGestures> interactivePopTransitionGesturesForTransition(ZANTransitionProtocol&) override {
    return ZANTransitionGestures{rightEdge};
  }
  std::shared_ptr<ZANTransitionGestureHorizontalSlide> rightEdge = std::make_shared<ZANTransitionGestureHorizontalSlide>(1);
};

class EdgePanTest : public navigation_test::ShownNavigationTest {
 protected:
  // S1 with S2 pushed over it, animated, so that S2 can be popped by the edge pan.
  std::shared_ptr<ZANNavigationController> twoScreens(std::shared_ptr<platform::ui::ViewController> second = nullptr) {
    s2 = second ? second : controller("S2");
    auto nav = show(s1);
    nav->pushViewController(s2, true);
    settle();
    return nav;
  }
  std::shared_ptr<RecordingController> s1 = controller("S1");
  std::shared_ptr<platform::ui::ViewController> s2;
};

TEST_F(EdgePanTest, TheProgressIsTheFractionOfTheWidthMovedAndStopsAtOne) {
  auto nav = twoScreens();
  ASSERT_EQ(nav->view()->bounds().size.width, 320);
  auto gesture = installedEdgePan(*nav);
  ASSERT_NE(gesture, nullptr);
  EXPECT_EQ(gesture->gestureRecognizer()->view(), nav->view());
  EXPECT_EQ(gesture->navigationController(), nav);

  edgePan(5, 80, 0, false);
  ASSERT_NE(gesture->slideTransition(), nullptr) << "the pop's slide is the one the finger steers";
  EXPECT_TRUE(gesture->slideTransition()->isPop());
  EXPECT_DOUBLE_EQ(gesture->slideTransition()->percentComplete(), 0.25);
  EXPECT_DOUBLE_EQ(nav->transitionCoordinator()->percentComplete(), 0.25);
  EXPECT_EQ(nav->operationContext(), kZANTransitionGestureHorizontalSlideOperationContext);

  platform::ui::TouchSequence further;
  further.moved(0, {505, 200}, now() + 0.05);  // 500 points from where the finger came down
  platform::ui::injectTouches(*window, further);
  EXPECT_DOUBLE_EQ(gesture->slideTransition()->percentComplete(), 1);
  liftFinger(505);
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
}

struct Release {
  const char* name;
  double dragged;   // points, from where the finger came down
  double velocity;  // points per second at the lift
  bool finishes;
};

void PrintTo(const Release& value, std::ostream* out) { *out << value.name; }

class EdgePanReleaseTest : public EdgePanTest, public ::testing::WithParamInterface<Release> {};

TEST_P(EdgePanReleaseTest, FromTheLeftEdgeTheReleaseFinishesOrCancelsByVelocityThenProgress) {
  const Release& release = GetParam();
  auto nav = twoScreens();
  edgePan(5, release.dragged, release.velocity);
  EXPECT_TRUE(nav->shouldQueueTransition()) << "the pop runs to its end or back on the clock";
  settle();
  EXPECT_EQ(nav->viewControllers(), release.finishes ? Controllers{s1} : (Controllers{s1, s2}));
  EXPECT_EQ(nav->childControllers().size(), release.finishes ? 1u : 2u);
  EXPECT_FALSE(nav->shouldQueueTransition());
  // The screen shown now can be popped by an edge pan exactly when it is not the root.
  EXPECT_EQ(installedEdgePan(*nav) != nullptr, !release.finishes);
}

INSTANTIATE_TEST_SUITE_P(Releases, EdgePanReleaseTest,
                         ::testing::Values(Release{"slowBelowAThird", 80, 50, false},
                                           Release{"onwardsFast", 80, 150, true},
                                           Release{"backFast", 120, -400, false},
                                           Release{"backSlowPastAThird", 120, -200, true},
                                           Release{"stillPastAThird", 120, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdgePanTest, FromTheRightEdgeTheSignsTurnRound) {
  for (const auto& [velocity, finishes] : std::vector<std::pair<double, bool>>{{-150, true}, {350, false}}) {
    SCOPED_TRACE(velocity);
    auto screen = std::make_shared<RightEdgeScreen>("S2", log);
    auto nav = twoScreens(screen);
    // The screen installs its own gesture's recogniser; the transition controller tells it its controller.
    nav->view()->addGestureRecognizer(screen->rightEdge->gestureRecognizer());
    EXPECT_EQ(screen->rightEdge->navigationController(), nav);
    edgePan(315, -100, velocity);
    settle();
    EXPECT_EQ(nav->viewControllers(), finishes ? Controllers{s1} : (Controllers{s1, s2}));
    window->setRootViewController(nullptr);
    settle();
  }
}

TEST_F(EdgePanTest, ATopScreenThatHidesItsBackButtonCannotBePopped) {
  auto nav = twoScreens();
  s2->navigationItem()->setHidesBackButton(true);
  auto gesture = installedEdgePan(*nav);
  ASSERT_NE(gesture, nullptr);
  edgePan(5, 200, 500);
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2}));
  EXPECT_EQ(gesture->slideTransition(), nullptr);

  s2->navigationItem()->setHidesBackButton(false);
  edgePan(5, 200, 500);
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
}

TEST_F(EdgePanTest, AScrollViewsPanWaitsForTheEdgePanToFail) {
  auto scroller = std::make_shared<platform::ui::ScrollView>(Rect{0, 0, 320, 480});
  scroller->setContentSize({960, 480});
  auto screen = controller("S2");
  screen->view()->addSubview(scroller);
  auto nav = twoScreens(screen);
  auto gesture = installedEdgePan(*nav);
  ASSERT_NE(gesture, nullptr);
  auto& edge = *gesture->gestureRecognizer();
  EXPECT_EQ(gesture->shouldBeRequiredToFailBy(edge, *scroller->panGestureRecognizer()), std::optional<bool>(true));
  auto plainPan = std::make_shared<platform::ui::PanGestureRecognizer>();
  screen->view()->addGestureRecognizer(plainPan);
  EXPECT_EQ(gesture->shouldBeRequiredToFailBy(edge, *plainPan), std::optional<bool>(false))
      << "a pan that is not a scroll view's does not wait";
  screen->view()->removeGestureRecognizer(*plainPan);

  std::vector<GestureRecognizerState> scrollStates;
  auto owner = std::make_shared<int>(0);
  scroller->panGestureRecognizer()->addTarget(owner, [&](GestureRecognizer& r) { scrollStates.push_back(r.state()); });
  edgePan(5, 200, 500);
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
  EXPECT_TRUE(scrollStates.empty()) << "the scroll view never began";
  EXPECT_EQ(scroller->contentOffset().x, 0);
}

TEST_F(EdgePanTest, AGestureWhoseControllerIsGoneStartsNothing) {
  auto gesture = std::make_shared<ZANTransitionGestureHorizontalSlide>(0);
  auto recognizer = gesture->gestureRecognizer();
  EXPECT_EQ(recognizer, gesture->gestureRecognizer()) << "made once";
  EXPECT_EQ(gesture->gestureRecognizerShouldBegin(*recognizer), std::optional<bool>(false));
  EXPECT_FALSE(gesture->shouldBeginInteractiveTransition());
  EXPECT_EQ(gesture->interactionControllerForAnimationController(
                ZANTransitionHorizontalSlide::horizontalSlideTransitionForOperation(platform::ui::NavigationOperation::Pop)),
            gesture->slideTransition())
      << "a slide is steered";
  EXPECT_EQ(gesture->interactionControllerForAnimationController(nullptr), nullptr) << "anything else is not";

  // Released with its screen: its recogniser leaves the view it was on.
  auto host = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 480});
  host->addGestureRecognizer(recognizer);
  gesture.reset();
  EXPECT_TRUE(host->gestureRecognizers().empty());
}

}  // namespace
