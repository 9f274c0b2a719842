// Swipe to dismiss with injected touches on the animation clock: the card slides, swings and fades
// with the finger, springs back or is thrown off, and the delegate hears of each in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"
#include "uikit/Tables/ZANTableViewAnimations.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;
using platform::ui::Point;
using platform::ui::TouchSequence;

namespace {

class SwipeController : public platform::ui::ViewController, public ZANTableViewDismissDelegate {
 public:
  bool tableViewCanSwipeToDismissAtSection(ZANTableView&, int) override { return allow; }
  void tableViewWillBeginSwipeToDismissAtSection(ZANTableView&, int section) override {
    events.push_back("begin " + std::to_string(section));
  }
  void tableViewDidEndSwipeToDismissAtSection(ZANTableView&, int section) override {
    events.push_back("end " + std::to_string(section));
    // The card is still on its way out.
    cardShownAtEnd = animations->dismissSnapshotView()->superview() != nullptr;
  }
  void tableViewDidCancelSwipeToDismissAtSection(ZANTableView&, int section) override {
    events.push_back("cancel " + std::to_string(section));
  }
  bool allow = true;
  bool cardShownAtEnd = false;
  std::vector<std::string> events;
  std::shared_ptr<ZANTableViewAnimations> animations;
};

class ZANTableViewAnimationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller = std::make_shared<SwipeController>();
    window = showInWindow(controller, {0, 0, 320, 568});
    card.table->setFrame(controller->view()->bounds());
    controller->view()->addSubview(card.table);
    card.show({"First", textRow("a0"), textRow("a1"), "Second", textRow("b0"), textRow("b1")});
    controller->animations = ZANTableViewAnimations::make(controller, card.table);
    controller->animations->setEnableSwipeToDismissSection(true);
    window->layoutIfNeeded();
  }
  void TearDown() override {
    platform::ui::cancelAllTouches();
    window->setHidden(true);
  }

  ZANTableViewAnimations& animations() { return *controller->animations; }
  Point rowCentre(IndexPath path) {
    const Rect r = card.table->rectForRowAtIndexPath(path);
    return {r.midX(), r.midY()};
  }
  // The finger comes down and moves past the pan's threshold (the pan begins).
  void down(Point at) {
    start = at;
    double t = kit_test::clock().now() + 0.01;
    platform::ui::injectTouches(*window, TouchSequence().began(0, at, t).moved(0, {at.x + 20, at.y}, t + 0.02));
  }
  // The finger moves to `dx` from where it came down.
  void moveTo(double dx, double after = 0.05) {
    platform::ui::injectTouches(*window, TouchSequence().moved(0, {start.x + dx, start.y}, kit_test::clock().now() + after));
  }
  // The finger rests at `dx` long enough to lose its velocity, then lifts.
  void restAndLift(double dx) {
    moveTo(dx);
    const double t = kit_test::clock().now() + 0.2;
    platform::ui::injectTouches(*window, TouchSequence().stationary(0, {start.x + dx, start.y}, t).ended(0, {start.x + dx, start.y}, t + 0.01));
  }
  // The finger rests at `from`, then sweeps to `to` in a tenth of a second and lifts there: a
  // release at `to` with a velocity of (to - from) * 10 points a second.
  void sweepAndLift(double from, double to) {
    moveTo(from, 0.3);
    const double t = kit_test::clock().now();
    const double y = start.y;
    platform::ui::injectTouches(*window, TouchSequence()
                                             .moved(0, {start.x + (from + to) / 2, y}, t + 0.05)
                                             .moved(0, {start.x + to, y}, t + 0.1001)
                                             .ended(0, {start.x + to, y}, t + 0.1001));
  }
  // Where the card's left (-1) or right (+1) edge shows, at the height of its centre.
  double cardEdgeX(int side) {
    auto view = animations().dismissSnapshotView();
    return view->center().x + view->transform().apply(Point{side * view->bounds().width() / 2, 0}).x;
  }

  CardTable card;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<SwipeController> controller;
  Point start;
};

TEST_F(ZANTableViewAnimationsTest, TheCardSlidesThenSwingsAndFadesWithTheFinger) {
  down(rowCentre({0, 1}));
  ASSERT_TRUE(animations().dismissSnapshotView());
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0"}));
  EXPECT_EQ(animations().dismissSnapshotView()->superview(), card.table);
  // The section's rows are hidden behind their picture.
  EXPECT_EQ(card.table->cellForRowAtIndexPath({0, 0})->alpha(), 0);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({0, 1})->alpha(), 0);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({1, 0})->alpha(), 1);

  struct Step {
    double t, alpha;
  };
  for (const Step step : {Step{50, 1.0}, Step{105, 0.75}, Step{160, 0.5}, Step{250, 0.5}}) {
    SCOPED_TRACE(step.t);
    moveTo(step.t);
    EXPECT_NEAR(animations().dismissSnapshotView()->alpha(), step.alpha, 1e-9);
  }
  moveTo(50);
  EXPECT_EQ(animations().dismissSnapshotView()->transform(), platform::ui::AffineTransform::translation(50, 0));
  moveTo(-105);
  EXPECT_NEAR(animations().dismissSnapshotView()->alpha(), 0.75, 1e-9);
  EXPECT_LT(animations().dismissSnapshotView()->transform().b, 0);  // swings the other way
}

TEST_F(ZANTableViewAnimationsTest, ReleasedShortOfTheThresholdTheCardSpringsBackThenTheDelegateHearsOfIt) {
  EXPECT_FALSE(card.table->layer()->shouldRasterize());
  down(rowCentre({0, 0}));
  EXPECT_TRUE(card.table->layer()->shouldRasterize());
  restAndLift(100);
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0"}));
  kit_test::wait(0.1);
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0"}));  // still springing back
  kit_test::wait(0.15);
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0", "cancel 0"}));
  EXPECT_EQ(animations().dismissSnapshotView()->superview(), nullptr);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({0, 0})->alpha(), 1);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({0, 1})->alpha(), 1);
  EXPECT_FALSE(card.table->layer()->shouldRasterize());  // the table's own setting is back
}

TEST_F(ZANTableViewAnimationsTest, ACardThrownShortOfTheThresholdSwingsThroughItsMomentumOnARoundedPath) {
  down(rowCentre({0, 0}));
  // Released at 100 points at 600 points a second: 30 points of momentum, short of 160.
  const double before = kit_test::clock().now();
  sweepAndLift(40, 100);
  auto& layer = *animations().dismissSnapshotView()->layer();
  const double released = kit_test::clock().now();
  ASSERT_GT(released, before);
  const auto at = [&] {
    return platform::ui::layerValueAs<platform::ui::Transform3D>(layer.presentationValue("transform"))->m41;
  };
  const double start = at();
  double furthest = start;

  for (int ms = 0; ms < 200; ++ms) {
    kit_test::wait(0.001);
    furthest = std::max(furthest, at());
  }
  // Past the momentum's end (a straight path would turn there), then home.
  EXPECT_GT(furthest, start + 30 + 0.2);
  kit_test::wait(0.1);
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0", "cancel 0"}));
}

TEST_F(ZANTableViewAnimationsTest, AFastReleaseThrowsTheCardOffAndTheDelegateHearsBeforeItLeaves) {
  down(rowCentre({1, 0}));
  sweepAndLift(-200, 100);  // released at 100 with about 3000 points a second: 100 + 150 > 160
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 1", "end 1"}));
  EXPECT_TRUE(controller->cardShownAtEnd);
  kit_test::wait(0.35);
  EXPECT_EQ(animations().dismissSnapshotView()->superview(), nullptr);
  EXPECT_NEAR(animations().dismissSnapshotView()->alpha(), 0, 1e-9);
  EXPECT_GT(cardEdgeX(-1), 160);  // its left edge went past the screen's middle to the right
  EXPECT_FALSE(card.table->layer()->shouldRasterize());
}

TEST_F(ZANTableViewAnimationsTest, ReleasedFarEnoughLeftTheCardIsThrownLeft) {
  down(rowCentre({0, 0}));
  restAndLift(-200);
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 0", "end 0"}));
  kit_test::wait(0.35);
  EXPECT_LT(cardEdgeX(+1), 160);  // its right edge went past the screen's middle to the left
  EXPECT_NEAR(animations().dismissSnapshotView()->alpha(), 0, 1e-9);
}

TEST_F(ZANTableViewAnimationsTest, APanOnASectionHeaderSwipesThatSection) {
  const Rect header = card.table->rectForHeaderInSection(1);
  down({header.midX(), header.midY()});
  EXPECT_EQ(controller->events, (std::vector<std::string>{"begin 1"}));
  EXPECT_EQ(animations().dismissSection(), 1);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({1, 0})->alpha(), 0);
}

TEST_F(ZANTableViewAnimationsTest, APanOnEmptySpaceIsCancelledAndChangesNothing) {
  const Rect last = card.table->rectForSection(1);
  down({160, last.maxY() + 60});
  moveTo(120);
  restAndLift(140);
  kit_test::wait(0.3);
  EXPECT_TRUE(controller->events.empty());
  EXPECT_EQ(animations().dismissSnapshotView(), nullptr);
  EXPECT_EQ(card.table->cellForRowAtIndexPath({0, 0})->alpha(), 1);
}

TEST_F(ZANTableViewAnimationsTest, NothingMovesWhenTheDelegateRefusesOrTheFeatureIsOff) {
  controller->allow = false;
  down(rowCentre({0, 0}));
  restAndLift(200);
  EXPECT_TRUE(controller->events.empty());
  EXPECT_EQ(animations().dismissSnapshotView(), nullptr);

  controller->allow = true;
  animations().setEnableSwipeToDismissSection(false);
  EXPECT_FALSE(animations().panGesture()->isEnabled());
  EXPECT_FALSE(animations().tableViewCanSwipeToDismissAtSection(*card.table, 0));
}

TEST(ZANTableViewAnimationsAlphaTest, TheFadeNeedsAViewWiderThanAHundredPoints) {
  struct Case {
    double width, x, alpha;
  };
  const Case cases[] = {
      {320, 50, 1.0}, {320, 105, 0.75}, {320, -105, 0.75}, {320, 160, 0.5}, {320, 400, 0.5},
      {100, 80, 1.0}, {60, 30, 1.0}, {0, 10, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " wide at " + std::to_string(c.x));
    auto view = std::make_shared<platform::ui::View>(Rect{0, 0, c.width, 100});
    ZANTableViewAnimations animations({}, {}, view);
    const double alpha = animations.dismissalAlphaForTranslationX(c.x);
    EXPECT_FALSE(std::isnan(alpha));
    EXPECT_NEAR(alpha, c.alpha, 1e-9);
  }
}

}  // namespace
