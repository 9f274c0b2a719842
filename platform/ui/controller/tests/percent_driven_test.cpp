/*
 * Checks PercentDrivenInteractiveTransition against a hand-made transition context instead of a
 * real presentation. The driver calls FadeContext::runAnimations, which starts a one-second linear
 * fade of one view. The context records every fraction and every completion it receives, and it
 * completes with the opposite of its cancelled flag. The tests scrub, cancel, finish and overlap
 * transitions. They read what is actually on screen from the layer's presentation value, and they
 * move time only through the fixture's run().
 */
#include "platform/ui/controller/percent_driven_interactive_transition.h"

#include <gtest/gtest.h>

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/tests/controller_fixtures.h"

namespace platform::ui {
namespace {

// A context of one's own: a container and a one-second linear fade of a view in it, reporting the
// outcome it is told.
class FadeContext : public ContextTransitioning {
 public:
  FadeContext() { container->addSubview(faded); }
  std::shared_ptr<View> containerView() const override { return container; }
  bool isAnimated() const override { return true; }
  bool isInteractive() const override { return false; }
  bool transitionWasCancelled() const override { return cancelled; }
  ModalPresentationStyle presentationStyle() const override { return ModalPresentationStyle::Custom; }
  // Keeps every fraction the driver forwards, in order. The first test expects {0, 0.25}, so
  // starting the transition itself reports 0.
  void updateInteractiveTransition(double p) override { updates.push_back(p); }
  void finishInteractiveTransition() override {}
  // Sets the flag that transitionWasCancelled reports and that the fade's completion reads.
  void cancelInteractiveTransition() override { cancelled = true; }
  void completeTransition(bool done) override { completions.push_back(done); }
  std::shared_ptr<ViewController> viewControllerForKey(std::string_view) const override { return nullptr; }
  std::shared_ptr<View> viewForKey(std::string_view) const override { return nullptr; }
  Rect initialFrameForViewController(const ViewController&) const override { return {}; }
  Rect finalFrameForViewController(const ViewController&) const override { return {}; }
  double animationDuration() const override { return 1; }
  void runAnimations() override {
    ++runs;
    // The completion reports !cancelled, so a cancelled scrub ends with completeTransition(false)
    // and a finished one with true.
    ViewAnimation::animate(1, 0, view_animation_option::kCurveLinear, [&] { faded->setAlpha(0); },
                           [this](bool) { completeTransition(!cancelled); });
  }
  // Reads the presentation value, which is the opacity shown at this moment. The model value is
  // already 0 from the animation block.
  double shownAlpha() const { return std::get<double>(*faded->layer()->presentationValue("opacity")); }

  std::shared_ptr<View> container = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::shared_ptr<View> faded = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool cancelled = false;
  int runs = 0;
  std::vector<double> updates;
  std::vector<bool> completions;
};

using PercentDrivenTest = testing::ControllerTest;

TEST_F(PercentDrivenTest, ScrubsTheAnimationsAndEndsThemAsTold) {
  PercentDrivenInteractiveTransition driver;
  FadeContext context;
  driver.startInteractiveTransition(context);
  EXPECT_EQ(driver.duration(), 1);
  driver.updateInteractiveTransition(0.25);
  run(2);
  EXPECT_NEAR(context.shownAlpha(), 0.75, 1e-9);
  EXPECT_TRUE(driver.isDriving());
  driver.cancelInteractiveTransition();
  EXPECT_TRUE(context.cancelled);
  run(1);
  EXPECT_EQ(context.completions, (std::vector<bool>{false}));
  EXPECT_FALSE(driver.isDriving());
  // The cancel adds nothing to the updates, only the start's 0 and the explicit 0.25.
  EXPECT_EQ(context.updates, (std::vector<double>{0, 0.25}));
}

// A fraction above 1 is stored as 1, and NaN is stored as 0, not passed through.
TEST_F(PercentDrivenTest, AFractionOutsideTheRangeIsClamped) {
  PercentDrivenInteractiveTransition driver;
  FadeContext context;
  driver.startInteractiveTransition(context);
  driver.updateInteractiveTransition(3);
  EXPECT_EQ(driver.percentComplete(), 1);
  driver.updateInteractiveTransition(std::nan(""));
  EXPECT_EQ(driver.percentComplete(), 0);
  driver.finishInteractiveTransition();
  // After the NaN reset the fade is back at 0, so finishing has the whole second to run. run(1.5)
  // covers it.
  run(1.5);
  EXPECT_EQ(context.completions, (std::vector<bool>{true}));
}

// The first transition is finished at 0.5 and still has half a second left when the second starts.
// The second transition's animations start at once (runs == 1) instead of waiting for a fraction,
// and after 1.5 s both report completion true.
TEST_F(PercentDrivenTest, ATransitionStartedWhileTheLastStillEndsRunsPlainly) {
  PercentDrivenInteractiveTransition driver;
  FadeContext first, second;
  driver.startInteractiveTransition(first);
  driver.updateInteractiveTransition(0.5);
  driver.finishInteractiveTransition();  // runs on for another half second
  driver.startInteractiveTransition(second);
  EXPECT_EQ(second.runs, 1);
  run(1.5);
  EXPECT_EQ(first.completions, (std::vector<bool>{true}));
  EXPECT_EQ(second.completions, (std::vector<bool>{true})) << "never left hanging";
}

}  // namespace
}  // namespace platform::ui
