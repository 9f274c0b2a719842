// The kit's navigation controller: stack calls queued behind a running transition and run in order,
// a cancelled edge-pan pop that restores the child controllers and drops the queue, replacing the
// stack, the delegate, deferred and timed completion of a transition off screen, the header standing
// in for the bar, the orientations, and the status bar style kept on the controller's own copy
// (also for a form sheet on a tablet).
#include "uikit/Navigation/ZANNavigationController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/window/interface.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Navigation/ZANNavigationControllerDelegate.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationHeaderView.h"
#include "uikit/Navigation/ZANNavigationSwitches.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"
#include "uikit/Navigation/tests/ShownNavigationSupport.h"

using platform::ui::NavigationController;
using platform::ui::ViewController;
using platform::ui::testing::Log;
using platform::ui::testing::RecordingController;
using Controllers = std::vector<std::shared_ptr<ViewController>>;

namespace {

// Hears what the navigation controller passes on.
class OutsideDelegate : public platform::ui::NavigationControllerDelegate {
 public:
  // Writes into the fixture's log, from which shows() keeps only these lines.
  explicit OutsideDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void willShowViewController(NavigationController&, const std::shared_ptr<ViewController>& shown, bool) override {
    log_->push_back("willShow " + name(shown));
  }
  void didShowViewController(NavigationController&, const std::shared_ptr<ViewController>& shown, bool) override {
    log_->push_back("didShow " + name(shown));
  }

 private:
  // Every shown controller must be a RecordingController for this cast to hold; a StyledScreen is
  // one.
  static std::string name(const std::shared_ptr<ViewController>& c) { return static_cast<RecordingController&>(*c).name(); }
  std::shared_ptr<Log> log_;
};

// Supplies a header animator that records what it is asked to do.
class HeaderAnimatingDelegate : public ZANNavigationControllerDelegate {
 public:
  // Takes no time; animateTransition logs whether the context had a container, and animationEnded
  // logs the outcome.
  class Animator : public platform::ui::AnimatedTransitioning {
   public:
    explicit Animator(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    double transitionDuration(const platform::ui::ContextTransitioning*) const override { return 0; }
    void animateTransition(platform::ui::ContextTransitioning& context) override {
      log_->push_back(std::string("animate ") + (context.containerView() ? "in container" : "nowhere"));
    }
    void animationEnded(bool completed) override { log_->push_back(completed ? "ended" : "cancelled"); }

   private:
    std::shared_ptr<Log> log_;
  };
  std::shared_ptr<platform::ui::AnimatedTransitioning> headerAnimationControllerForOperation(
      NavigationController&, platform::ui::NavigationOperation operation, const std::shared_ptr<void>& context,
      const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) override {
    // The operation is kept as the enum's integer value, with the call's context object, in call
    // order; each call returns a new animator writing into the same log.
    operations.push_back(static_cast<int>(operation));
    contexts.push_back(context);
    return std::make_shared<Animator>(log);
  }
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::vector<int> operations;
  std::vector<std::shared_ptr<void>> contexts;
};

// A screen with a style of its own.
class StyledScreen : public RecordingController, public ZANNavigationCustomization {
 public:
  using RecordingController::RecordingController;
  // nullptr unless the test sets a style.
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::optional<std::shared_ptr<platform::ui::View>> navigationBannerView() const override {
    // An unset banner answers nullopt, never an engaged nullptr.
    if (!banner) return std::nullopt;
    return banner;
  }
  std::shared_ptr<ZANNavigationStyle> style;
  std::shared_ptr<platform::ui::View> banner;
};

Controllers screensOf(const ZANNavigationController& nav) {
  Controllers screens;
  // The screens the child controllers wrap, in order, to check that they agree with
  // viewControllers().
  for (const auto& child : nav.childControllers()) screens.push_back(child->viewController());
  return screens;
}

// Counts the announcements of one key.
class AnnouncementCounter : public platform::ui::KeyValueObserver {
 public:
  void observeValue(const std::string&, platform::ui::ObservableObject&, const platform::ui::KeyValueChange&,
                    const void*) override {
    // Counts every announcement it hears whatever the key; the test registers it for one key only.
    ++count;
  }
  int count = 0;
};

// A header animator that animates a probe view over `duration` seconds.
class TimedHeaderAnimator : public platform::ui::AnimatedTransitioning {
 public:
  explicit TimedHeaderAnimator(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  // 0.3 rounded through a float, about 0.30000001 s; the test's waits of 0.2 s and then 0.15 s
  // fall either side of it.
  double transitionDuration(const platform::ui::ContextTransitioning*) const override { return double(0.3f); }
  void animateTransition(platform::ui::ContextTransitioning&) override {
    log_->push_back("animate");
    // Flips the probe's alpha between 1 and 0.5, so each call makes a change that can be animated.
    probe->setAlpha(probe->alpha() == 1 ? 0.5 : 1);
  }
  void animationEnded(bool completed) override { log_->push_back(completed ? "ended" : "cancelled"); }
  std::shared_ptr<platform::ui::View> probe = std::make_shared<platform::ui::View>();

 private:
  std::shared_ptr<Log> log_;
};

class TimedHeaderDelegate : public ZANNavigationControllerDelegate {
 public:
  std::shared_ptr<platform::ui::AnimatedTransitioning> headerAnimationControllerForOperation(
      NavigationController&, platform::ui::NavigationOperation, const std::shared_ptr<void>&,
      const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&) override {
    // The same animator every time, so its log gathers every transition in order.
    return animator;
  }
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<TimedHeaderAnimator> animator = std::make_shared<TimedHeaderAnimator>(log);
};

// Answers the orientation questions.
class OrientingDelegate : public ZANNavigationControllerDelegate {
 public:
  std::optional<platform::ui::InterfaceOrientationMask> navigationControllerSupportedInterfaceOrientations(
      NavigationController&) override {
    // These answers take the place of the controller's own, as the orientation test checks.
    return platform::ui::kInterfaceOrientationMaskPortrait;
  }
  std::optional<platform::ui::InterfaceOrientation> navigationControllerPreferredInterfaceOrientationForPresentation(
      NavigationController&) override {
    return platform::ui::InterfaceOrientation::LandscapeLeft;
  }
};

class ZANNavigationControllerTest : public navigation_test::ShownNavigationTest {
 protected:
  void SetUp() override {
    ShownNavigationTest::SetUp();
    s1 = controller("S1");
    s2 = controller("S2");
    s3 = controller("S3");
    // The outside delegate writes into the fixture's log.
    delegate = std::make_shared<OutsideDelegate>(log);
  }
  void TearDown() override {
    // The defer switch is reset after each test, as it is not held by any one controller, so a
    // test that turns it on does not change the next.
    ZANNavigationSetDefersTransitionLogic(false);
    ShownNavigationTest::TearDown();
  }
  // The controller with S1, on screen.
  std::shared_ptr<ZANNavigationController> shown() {
    auto nav = ZANNavigationController::make(s1, nullptr);
    // The delegate is set before showing, and take() then drops what the first appearance logged,
    // so each test starts with an empty log.
    nav->setDelegate(delegate);
    window->setRootViewController(nav);
    run(0.5);
    take();
    return nav;
  }
  Log shows() {
    Log heard;
    for (const auto& line : take()) {
      // rfind with position 0 is a starts-with test: only willShow and didShow lines are kept.
      if (line.rfind("willShow", 0) == 0 || line.rfind("didShow", 0) == 0) heard.push_back(line);
    }
    return heard;
  }
  std::shared_ptr<RecordingController> s1, s2, s3;
  std::shared_ptr<OutsideDelegate> delegate;
};

TEST_F(ZANNavigationControllerTest, CallsDuringATransitionRunInOrderOnePerFinishedTransition) {
  auto nav = shown();
  // The animated push starts a transition; the push and pop after it are queued behind it.
  nav->pushViewController(s2, true);
  EXPECT_TRUE(nav->shouldQueueTransition());
  nav->pushViewController(s3, true);
  // Nothing has been popped yet, and viewControllers() shows only the running push.
  EXPECT_EQ(nav->popViewController(true), nullptr) << "a queued pop answers nothing";
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2}));

  // Three seconds give the three animated transitions time to run one after another.
  for (int i = 0; i < 6; ++i) run(0.5);
  // Each queued call ran only after the one before it finished: S2 in, S3 in, then the pop back to
  // S2.
  EXPECT_EQ(shows(), (Log{"willShow S2", "didShow S2", "willShow S3", "didShow S3", "willShow S2", "didShow S2"}));
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2}));
  EXPECT_EQ(screensOf(*nav), (Controllers{s1, s2}));
  EXPECT_FALSE(nav->shouldQueueTransition());
}

TEST_F(ZANNavigationControllerTest, ACancelledInteractivePopRestoresTheChildControllersAndDropsTheQueue) {
  auto nav = shown();
  nav->pushViewController(s2, true);
  settle();
  take();
  auto before = nav->childControllers();

  // From x 5 to 45 with no speed at the end; while the pop is under way the stack shows S1 only
  // and stack calls queue.
  edgePan(5, 40, 0, false);  // the finger stays down an eighth of the way across
  EXPECT_EQ(screensOf(*nav), (Controllers{s1}));
  EXPECT_TRUE(nav->shouldQueueTransition());
  nav->pushViewController(s3, true);
  liftFinger(45);  // slowly, below a third: the pop is cancelled
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2}));
  // The same child controller objects, not just the same screens, are put back.
  EXPECT_EQ(nav->childControllers(), before) << "the same child controllers, in order";
  EXPECT_FALSE(nav->shouldQueueTransition());
  EXPECT_EQ(shows(), (Log{"willShow S1"})) << "no did-show for a cancelled pop";
  settle();
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2})) << "the queued push was dropped";
  EXPECT_EQ(s3->parentViewController(), nullptr);
  // After the cancellation the edge pan is installed again for S2.
  EXPECT_NE(installedEdgePan(*nav), nullptr) << "S2 can still be popped by the edge pan";
}

TEST_F(ZANNavigationControllerTest, PoppingTheRootDoesNothingAlsoFromTheQueue) {
  auto nav = shown();
  // At the root a pop answers nullptr and starts no transition, and escape answers false.
  EXPECT_EQ(nav->popViewController(true), nullptr);
  EXPECT_FALSE(nav->shouldQueueTransition());
  EXPECT_FALSE(nav->accessibilityPerformEscape());

  nav->pushViewController(s2, true);
  // Both pops queue behind the push: the first takes S2 off, the second meets the root and does
  // nothing.
  nav->popViewController(true);
  nav->popViewController(true);
  for (int i = 0; i < 4; ++i) run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
  EXPECT_EQ(screensOf(*nav), (Controllers{s1}));
}

TEST_F(ZANNavigationControllerTest, EscapePopsAnimatedFromTwoScreens) {
  auto nav = shown();
  // A push without animation, then escape pops with animation, hence the two runs after it.
  nav->pushViewController(s2, false);
  run(0.5);
  EXPECT_TRUE(nav->accessibilityPerformEscape());
  for (int i = 0; i < 2; ++i) run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
  EXPECT_EQ(screensOf(*nav), (Controllers{s1}));
}

TEST_F(ZANNavigationControllerTest, AQueueLeftWhenTheControllerGoesIsDroppedWithoutRunning) {
  std::weak_ptr<ZANNavigationController> gone;
  {
    auto nav = shown();
    gone = nav;
    nav->pushViewController(s2, true);
    nav->pushViewController(s3, true);
    // Taking the controller out of the window and ending the scope leaves it with no owner while
    // two pushes wait.
    window->setRootViewController(nullptr);
  }
  for (int i = 0; i < 4; ++i) run(0.5);
  // The queue kept no hold on the controller.
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(s3->parentViewController(), nullptr) << "the queued push never ran";
}

TEST_F(ZANNavigationControllerTest, ReplacingTheStackGivesEveryScreenAChildControllerInOrder) {
  auto nav = shown();
  // The nullptr is dropped and so is the second S2: the first occurrence keeps its place, giving
  // S1, S2, S3.
  nav->setViewControllers({s1, nullptr, s2, s3, s2}, true);
  run(0.5);
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1, s2, s3}));
  EXPECT_EQ(screensOf(*nav), (Controllers{s1, s2, s3}));
  // Depth counts from 1: only the screens above the first get a back button.
  EXPECT_TRUE(nav->headerViewForViewController(s1) != nullptr);
  for (const auto& [screen, backButtons] :
       std::vector<std::pair<std::shared_ptr<ViewController>, std::size_t>>{{s1, 0}, {s2, 1}, {s3, 1}}) {
    auto header = std::dynamic_pointer_cast<ZANNavigationHeaderView>(nav->headerViewForViewController(screen));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->leftBarViews().size(), backButtons);
  }
  // A controller outside the stack has no header.
  EXPECT_EQ(nav->headerViewForViewController(controller("stranger")), nullptr);
}

TEST_F(ZANNavigationControllerTest, TheControllerIsItsOwnDelegateAndHoldsTheOutsideOneWeakly) {
  auto nav = shown();
  // The controller answers as its own delegate and keeps the outside one apart.
  EXPECT_EQ(nav->delegate().get(), static_cast<platform::ui::NavigationControllerDelegate*>(nav.get()));
  EXPECT_EQ(nav->externalDelegate(), delegate);
  // Setting itself as the delegate clears the outside delegate.
  nav->setDelegate(nav);
  EXPECT_EQ(nav->externalDelegate(), nullptr) << "never itself";
  nav->setDelegate(delegate);
  // That dropped the only strong reference, so the outside delegate is held weakly.
  delegate.reset();
  EXPECT_EQ(nav->externalDelegate(), nullptr);
}

TEST_F(ZANNavigationControllerTest, OffScreenANonAnimatedPushCompletesAtOnceOrAtTheNextCallWhenDeferred) {
  // Never put in a window.
  auto nav = ZANNavigationController::make(s1, nullptr);
  nav->setDelegate(delegate);
  take();
  // Off screen a push without animation completes before it returns: both lines are logged at
  // once.
  nav->pushViewController(s2, false);
  EXPECT_EQ(shows(), (Log{"willShow S2", "didShow S2"}));
  EXPECT_FALSE(nav->shouldQueueTransition());

  // With deferral on, the completion is held until the next stack call, and calls report that they
  // would queue meanwhile.
  ZANNavigationSetDefersTransitionLogic(true);
  nav->pushViewController(s3, false);
  EXPECT_EQ(shows(), Log{}) << "held back";
  EXPECT_TRUE(nav->shouldQueueTransition());
  EXPECT_EQ(nav->popViewController(false), s3) << "the held completion runs first, then the pop";
  EXPECT_EQ(shows(), (Log{"willShow S3", "didShow S3"})) << "the pop's own completion is held in turn";
  EXPECT_EQ(screensOf(*nav), (Controllers{s1, s2}));
}

TEST_F(ZANNavigationControllerTest, ReplacingTheStackNamesTheOperationToTheHeaderAnimator) {
  auto nav = ZANNavigationController::make(s1, nullptr);
  auto headers = std::make_shared<HeaderAnimatingDelegate>();
  nav->setDelegate(headers);
  nav->pushViewController(s2, false);
  // The records of the first push are cleared, leaving one entry per replacement below.
  headers->operations.clear();
  headers->log->clear();
  nav->setViewControllers({s1, s2}, false);  // the top stays
  nav->setViewControllers({s2, s3}, false);  // the top stays on the stack, below the new one
  nav->setViewControllers({s1}, false);      // the top leaves the stack
  // One operation per replacement, in call order, also when the top stays; each animator ran in a
  // container and ended completed before the next call.
  EXPECT_EQ(headers->operations, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(*headers->log, (Log{"animate in container", "ended", "animate in container", "ended",
                                "animate in container", "ended"}));
  // The context object is compared by pointer identity.
  auto context = std::make_shared<int>(7);
  nav->pushViewController(s3, false, context);
  EXPECT_EQ(headers->contexts.back(), context) << "the call's object reaches the animator's question";
  EXPECT_EQ(nav->operationContext(), nullptr) << "and is let go when the transition ends";
}

TEST_F(ZANNavigationControllerTest, TheTopHeaderStandsInForTheBarWhichNeverShows) {
  auto nav = shown();
  EXPECT_FALSE(nav->isNavigationBarHidden());
  // The current child's header hides in place of the bar, and isNavigationBarHidden reports it.
  nav->setNavigationBarHidden(true);
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_TRUE(nav->currentChildController()->isHeaderViewHidden());
  // The qualified call asks the platform's own bar state past the override.
  EXPECT_TRUE(nav->NavigationController::isNavigationBarHidden()) << "the platform's bar stays hidden";
  nav->setNavigationBarHidden(false, false);
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_TRUE(nav->NavigationController::isNavigationBarHidden());
}

TEST_F(ZANNavigationControllerTest, RightItemSettersAnnounceOnceAndTheHeaderMirrorsThem) {
  auto nav = shown();
  auto item = s1->navigationItem();
  auto header = std::dynamic_pointer_cast<ZANNavigationHeaderView>(nav->headerViewForViewController(s1));
  ASSERT_NE(header, nullptr);
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    // A fresh counter each pass, observing only around the setter, so exactly that one call is
    // counted, with or without animation.
    auto counter = std::make_shared<AnnouncementCounter>();
    item->addObserver(counter, "rightBarButtonItem", platform::ui::ObservingOptions::New);
    item->setRightBarButtonItem(platform::ui::BarButtonItem::withTitle("Done", platform::ui::BarButtonItemStyle::Plain),
                                animated);
    item->removeObserver(*counter, "rightBarButtonItem");
    EXPECT_EQ(counter->count, 1);
    // The header shows the new item after a run.
    run(0.5);
    EXPECT_EQ(header->rightBarViews().size(), 1u);
  }
}

TEST_F(ZANNavigationControllerTest, TheTopScreenUpdatesTheStyleAndTheBannerOnlyWhenItNamesThem) {
  auto nav = shown();
  auto before = nav->navigationStyle();
  // Under a plain top screen, which names no style, neither request changes the controller's
  // style.
  nav->setNeedsNavigationStyleUpdate();
  nav->setNeedsBannerViewUpdate();
  EXPECT_EQ(nav->navigationStyle(), before) << "a plain screen names no style";

  auto screen = std::make_shared<StyledScreen>("styled", log);
  // A copy, so the screen's style is an object of its own, compared by pointer below.
  screen->style = ZANNavigationStyle::defaultStyle()->copy();
  nav->pushViewController(screen, false);
  run(0.5);
  auto header = std::dynamic_pointer_cast<ZANNavigationHeaderView>(nav->headerViewForViewController(screen));
  ASSERT_NE(header, nullptr);
  nav->setNeedsBannerViewUpdate();
  // The request leaves the header with no banner while the screen names none.
  EXPECT_EQ(header->bannerView(), nullptr) << "no banner named";
  screen->banner = navigation_test::fixedSizeView(320, 40);
  nav->setNeedsBannerViewUpdate();
  EXPECT_EQ(header->bannerView(), screen->banner);
  nav->setNeedsNavigationStyleUpdate();
  EXPECT_EQ(nav->navigationStyle(), screen->style);
}

TEST_F(ZANNavigationControllerTest, ATopScreenWithoutAStyleOfItsOwnLeavesTheControllersStyleForLaterScreens) {
  // The controller is given a style with a maximum header height of 152.
  auto tall = ZANNavigationStyle::defaultStyle()->copy();
  tall->setHeaderMaximumHeight(152);
  // A StyledScreen with no style set answers nullptr.
  auto plain = std::make_shared<StyledScreen>("plain", log);  // answers no style
  auto nav = ZANNavigationController::make(plain, tall);
  window->setRootViewController(nav);
  settle();
  const auto before = nav->navigationStyle();
  nav->setNeedsNavigationStyleUpdate();
  ASSERT_NE(nav->navigationStyle(), nullptr);
  EXPECT_EQ(nav->navigationStyle(), before);
  nav->pushViewController(s2, false);
  settle();
  auto child = std::dynamic_pointer_cast<ZANThickNavigationChildController>(nav->currentChildController());
  ASSERT_NE(child, nullptr);
  // The plain screen pushed later gets the controller's style, with its 152.
  EXPECT_EQ(child->style()->headerMaximumHeight(), 152) << "not the default style's 76";
}

TEST_F(ZANNavigationControllerTest, AStylelessScreenInAFormSheetOnATabletAppearsWithTheControllersStyle) {
  // The device's idiom is read once per process: the tablet runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::ui::Interface::shared().setIdiom(platform::ui::UserInterfaceIdiom::Pad);
        auto presenter = controller("presenter");
        window->setRootViewController(presenter);
        run(0.5);
        auto plain = std::make_shared<StyledScreen>("plain", log);
        auto nav = ZANNavigationController::make(plain, nullptr);
        nav->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
        nav->setNeedsNavigationStyleUpdate();
        presenter->presentViewController(nav, false, nullptr);  // appears: the status bar is not integrated
        for (int i = 0; i < 3; ++i) run(0.5);
        int faults = 0;
        if (!nav->navigationStyle()) faults |= 1;
        else if (nav->navigationStyle()->statusBarBehavior() != 1) faults |= 2;
        std::_Exit(faults);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ZANNavigationControllerTest, AScreenThatCannotIntegrateTheStatusBarChangesOnlyTheControllersOwnStyle) {
  // For each behaviour a fresh screen and caller style; the controller copies the caller's style.
  for (std::int64_t behavior : {0, 1, 2}) {
    SCOPED_TRACE(behavior);
    auto screen = std::make_shared<StyledScreen>("styled", log);
    screen->style = ZANNavigationStyle::defaultStyle()->copy();
    screen->style->setStatusBarBehavior(behavior);
    auto callers = ZANNavigationStyle::defaultStyle()->copy();
    auto nav = ZANNavigationController::make(screen, callers);
    EXPECT_NE(nav->navigationStyle(), callers) << "copied";
    // Only behaviour 0 can integrate, and never under a plain platform navigation controller.
    EXPECT_EQ(ZANNavigationCanIntegrateStatusBar(screen, nav), behavior == 0);
    EXPECT_FALSE(ZANNavigationCanIntegrateStatusBar(screen, NavigationController::withRoot(nullptr)));
    window->setRootViewController(nav);
    run(0.5);
    // Once shown, the controller's own copy gets 0 when the screen's behaviour is 0 and 1
    // otherwise; the caller's and the screen's styles keep theirs.
    EXPECT_EQ(nav->navigationStyle()->statusBarBehavior(), behavior == 0 ? 0 : 1);
    EXPECT_EQ(callers->statusBarBehavior(), 0) << "the caller's style is never changed";
    EXPECT_EQ(screen->style->statusBarBehavior(), behavior);
    // Removed before the next pass, so each behaviour starts with an empty window.
    window->setRootViewController(nullptr);
  }
}

TEST_F(ZANNavigationControllerTest, OffScreenAnAnimatedChangeEndsWithItsTimedHeaderAnimation) {
  auto nav = ZANNavigationController::make(s1, nullptr);
  auto headers = std::make_shared<TimedHeaderDelegate>();
  nav->setDelegate(headers);
  // Off screen there is no transition coordinator, so the change lasts as long as the header
  // animator's duration.
  nav->pushViewController(s2, true);
  EXPECT_EQ(*headers->log, Log{"animate"});
  EXPECT_TRUE(nav->shouldQueueTransition()) << "no coordinator: a timed animation of the header animator's 0.3 s";
  EXPECT_EQ(nav->popViewController(true), nullptr) << "queued behind it";
  // At 0.2 s the animation has not ended; by 0.35 s it has, and the queued pop's header animation
  // has begun.
  kit_test::wait(0.2);
  EXPECT_EQ(*headers->log, Log{"animate"});
  kit_test::wait(0.15);
  EXPECT_EQ(*headers->log, (Log{"animate", "ended", "animate"})) << "then the queued pop runs";
  // Long enough for the pop's own 0.3 s animation to end.
  kit_test::wait(0.4);
  EXPECT_EQ(nav->viewControllers(), (Controllers{s1}));
  EXPECT_FALSE(nav->shouldQueueTransition());
}

TEST_F(ZANNavigationControllerTest, TheOrientationsAreTheOutsideDelegatesElseAllFourAndTheKeyWindows) {
  auto nav = shown();
  EXPECT_EQ(nav->supportedInterfaceOrientations(), 30u) << "all four, whatever the device";
  // The preferred orientation follows the status bar orientation set on the shared interface; it
  // is set back to portrait after the check.
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeRight);
  EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), platform::ui::InterfaceOrientation::LandscapeRight);
  platform::ui::Interface::shared().setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
  auto orienting = std::make_shared<OrientingDelegate>();
  nav->setDelegate(orienting);
  // With a delegate that answers, both answers are its own.
  EXPECT_EQ(nav->supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
  EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), platform::ui::InterfaceOrientation::LandscapeLeft);
}

TEST_F(ZANNavigationControllerTest, AFormSheetOnATabletCannotIntegrateTheStatusBar) {
  // The device's idiom is read once per process: the tablet runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::ui::Interface::shared().setIdiom(platform::ui::UserInterfaceIdiom::Pad);
        auto presenter = controller("presenter");
        window->setRootViewController(presenter);
        run(0.5);
        auto nav = ZANNavigationController::make(s1, nullptr);
        nav->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
        int faults = 0;
        if (!ZANIsPad()) faults |= 1;
        if (!ZANNavigationCanIntegrateStatusBar(s1, nav)) faults |= 2;  // not presented yet
        presenter->presentViewController(nav, false, nullptr);
        for (int i = 0; i < 3; ++i) run(0.5);
        if (ZANNavigationCanIntegrateStatusBar(s1, nav)) faults |= 4;
        if (nav->navigationStyle()->statusBarBehavior() != 1) faults |= 8;
        std::_Exit(faults);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ZANNavigationControllerTest, AFormSheetOnAPhoneIntegratesTheStatusBar) {
  auto presenter = controller("presenter");
  window->setRootViewController(presenter);
  run(0.5);
  auto nav = ZANNavigationController::make(s1, nullptr);
  nav->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FormSheet);
  presenter->presentViewController(nav, false, nullptr);
  settle();
  // The presentation must have taken hold before the integration is checked.
  ASSERT_EQ(s1->presentingViewController(), presenter);
  EXPECT_TRUE(ZANNavigationCanIntegrateStatusBar(s1, nav));
  EXPECT_EQ(nav->navigationStyle()->statusBarBehavior(), 0);
  // Dismissed and settled so the window holds only the presenter when the test ends.
  presenter->dismissViewController(false, nullptr);
  settle();
}

}  // namespace
