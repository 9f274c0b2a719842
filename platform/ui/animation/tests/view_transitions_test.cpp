/*
 * Checks ViewAnimation::transitionFromView and the delete system animation on the manual clock. A
 * container holds three subviews in the order below, from, above; the view `to` starts outside it.
 * The tests check where the new view lands in the subview order, which views end hidden or
 * detached, the progress of the container's transition, and that each completion runs once with
 * finished set to true.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;
namespace option = view_animation_option;

class ViewTransitionsTest : public ManualClockTest {
 protected:
  std::shared_ptr<View> container = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::shared_ptr<View> below = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::shared_ptr<View> from = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::shared_ptr<View> above = std::make_shared<View>(Rect{0, 0, 10, 10});
  // Not added in SetUp; each test either adds it itself or expects transitionFromView to insert
  // it.
  std::shared_ptr<View> to = std::make_shared<View>(Rect{0, 0, 10, 10});

  void SetUp() override {
    ManualClockTest::SetUp();
    for (const auto& view : {below, from, above}) container->addSubview(view);
  }
  // The opacity the view's layer presents at the current clock time.
  double presentedOpacity(const View& view) { return std::get<double>(*view.layer()->presentationValue("opacity")); }
};

TEST_F(ViewTransitionsTest, TheNewViewTakesTheOldOnesPlaceUnderACrossDissolveOfTheSuperview) {
  std::vector<bool> completions;
  ViewAnimation::transitionFromView(*from, to, 0.4, option::kTransitionCrossDissolve | option::kCurveLinear,
                                    [&](bool finished) { completions.push_back(finished); });
  // `to` takes the index of `from`, between `below` and `above`.
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{below, to, above}));
  EXPECT_EQ(from->superview(), nullptr);
  // The cross-dissolve runs on the container's layer, not on either swapped view.
  auto& animations = LayerAnimations::of(*container->layer());
  clock().advance(0.1);
  // 0.1 s of a 0.4 s transition gives progress 0.25.
  EXPECT_NEAR(*animations.transitionProgress("transition"), 0.25, 1e-9);
  EXPECT_TRUE(completions.empty());
  clock().advance(0.3 + clock().frameInterval());
  EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewTransitionsTest, ShowHideTransitionsLeaveBothViewsInPlace) {
  container->addSubview(to);
  to->setHidden(true);
  bool completed = false;
  ViewAnimation::transitionFromView(*from, to, 0.2, option::kTransitionCrossDissolve | option::kShowHideTransitionViews,
                                    [&](bool finished) { completed = finished; });
  // With kShowHideTransitionViews no view is added or removed; only hidden flags change.
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{below, from, above, to}));
  EXPECT_TRUE(from->isHidden());
  EXPECT_FALSE(to->isHidden());
  clock().advance(0.2 + clock().frameInterval());
  EXPECT_TRUE(completed);
}

TEST_F(ViewTransitionsTest, AViewWithoutASuperviewIsNotSwappedButTheCompletionRuns) {
  auto loose = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool completed = false;
  ViewAnimation::transitionFromView(*loose, to, 0.4, option::kTransitionCrossDissolve,
                                    [&](bool finished) { completed = finished; });
  // `loose` has no superview, so `to` is inserted nowhere.
  EXPECT_EQ(to->superview(), nullptr);
  clock().advance(clock().frameInterval());
  // The completion still runs at the next frame, reporting finished.
  EXPECT_TRUE(completed);
}

TEST_F(ViewTransitionsTest, TheDeleteAnimationFadesTheViewsOutThenRemovesThemBeforeTheCompletion) {
  from->setAlpha(0.8);
  std::vector<bool> completions;
  bool removedBeforeCompletion = false;
  // Deletes `from` and `above`, while the block changes `below` in parallel, with a linear curve.
  ViewAnimation::performSystemAnimation(
      SystemAnimation::Delete, {from, above}, option::kCurveLinear, [&] { below->setAlpha(0.5); },
      [&](bool finished) {
        removedBeforeCompletion = !from->superview() && !above->superview();
        completions.push_back(finished);
      });
  const double half = ViewAnimation::kSystemAnimationDuration / 2;
  clock().advance(half);
  // `from` fades linearly from its alpha of 0.8 to 0, so halfway it shows 0.4; `above`, at 1,
  // shows 0.5.
  EXPECT_NEAR(presentedOpacity(*from), 0.4, 1e-9);
  EXPECT_NEAR(presentedOpacity(*above), 0.5, 1e-9);
  // `below` goes linearly from 1 to 0.5, so halfway it shows 0.75.
  EXPECT_NEAR(presentedOpacity(*below), 0.75, 1e-9);  // the parallel animation runs alongside
  // Views are removed only at the end, not during the fade.
  EXPECT_EQ(from->superview(), container);
  clock().advance(half + clock().frameInterval());
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_TRUE(removedBeforeCompletion);
  EXPECT_EQ(container->subviews(), (std::vector<std::shared_ptr<View>>{below}));
  // A removed view keeps its own alpha, ready to be shown again.
  EXPECT_EQ(from->alpha(), 0.8);
  // `above` had alpha 1 and gets it back after removal.
  EXPECT_EQ(above->alpha(), 1);
  EXPECT_EQ(below->alpha(), 0.5);
}

}  // namespace
}  // namespace platform::ui
