// Injected touches on a view with an ink touch controller: ink where the finger came down, none
// for a touch that moves first, condensing on a drag out, and the delegate's choices.
#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/Ink/KRVInkTouchController.h"

using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchSequence;

namespace {

// The delegate records every point it is asked about and every ripple it is told of. When `choose`
// is set, it picks `left` for touches at base-view x below 50 and refuses the rest by returning
// null.
class RecordingDelegate : public KRVInkTouchControllerDelegate {
 public:
  bool respondsToInkViewAtTouchLocation() const override { return choose; }
  std::shared_ptr<KRVInkView> inkTouchControllerInkViewAtTouchLocation(KRVInkTouchController&, Point p) override {
    asked.push_back(p);
    return p.x < 50 ? left : nullptr;
  }
  std::optional<bool> shouldInkTouchControllerProcessInkTouches(KRVInkTouchController&) override { return process; }
  void inkTouchControllerDidProcessInkView(KRVInkTouchController&, KRVInkView&, Point p) override {
    processed.push_back(p);
  }
  bool choose = false;
  bool process = true;
  std::shared_ptr<KRVInkView> left;
  std::vector<Point> asked, processed;
};

class KRVInkTouchControllerTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    // The cell sits at (20, 40) in the window, so a window point maps into the cell by subtracting
    // that origin.
    cell = std::make_shared<platform::ui::View>(Rect{20, 40, 100, 44});
    window->addSubview(cell);
    delegate = std::make_shared<RecordingDelegate>();
  }
  // Turns the main loop until the main queue has run what the touch scheduled before now.
  void settleMainQueue() {
    bool reached = false;
    // The main queue runs blocks in order, so once this block has run, anything the touch queued
    // before it has run too. The assertion fails if the loop gives up first.
    platform::MainQueue::instance()->async([&] { reached = true; });
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return reached; }));
  }
  std::size_t ripples(const std::shared_ptr<KRVInkView>& ink) { return ink->inkLayer().ripples().size(); }

  std::shared_ptr<platform::ui::View> cell;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(KRVInkTouchControllerTest, ATouchSpreadsInkWhereTheFingerCameDownAndLiftingEvaporatesIt) {
  auto controller = KRVInkTouchController::make(cell, platform::ui::Color::black(), delegate);
  auto ink = controller->defaultInkView();
  EXPECT_EQ(controller->inkView(), ink);
  // This delegate does not implement the insert method, so the default ink view becomes the cell's
  // top subview, sized to the cell's bounds.
  EXPECT_EQ(cell->subviews().back(), ink);
  EXPECT_EQ(ink->frame(), (Rect{0, 0, 100, 44}));

  inject(TouchSequence().began(0, {50, 60}, at(0)));
  settleMainQueue();
  ASSERT_EQ(ripples(ink), 1u);
  // Window (50, 60) minus the cell origin (20, 40) gives (30, 20), which is both the ripple's
  // position and the point reported to the delegate.
  EXPECT_EQ(ink->inkLayer().ripples().front()->position(), (Point{30, 20}));
  EXPECT_EQ(delegate->processed, (std::vector<Point>{Point{30, 20}}));
  // Once the ripple has started, the controller no longer waits to respond to this touch.
  EXPECT_FALSE(controller->shouldRespondToTouch());

  inject(TouchSequence().ended(0, {50, 60}, at(0.2)));
  // Lifting evaporates the ripple, which takes it off the list at once.
  EXPECT_EQ(ripples(ink), 0u);
}

TEST_F(KRVInkTouchControllerTest, ATouchThatMovesBeforeItsDelayedInkShowsNone) {
  auto controller = KRVInkTouchController::make(cell, std::nullopt, delegate);
  controller->setDelayResponseToTouch(true);
  auto ink = controller->defaultInkView();
  // The move at 0.05 s comes before the 0.1 s delay runs out, so the delayed start finds the touch
  // no longer answerable and shows no ink.
  inject(TouchSequence().began(0, {50, 60}, at(0)).moved(0, {52, 64}, at(0.05)));
  clock().advance(0.2);
  settleMainQueue();
  EXPECT_EQ(ripples(ink), 0u);
  inject(TouchSequence().ended(0, {52, 64}, at(0.3)));

  // Held still, the delayed ink shows after 0.1 s of the clock, not before.
  inject(TouchSequence().began(0, {50, 60}, at(1)));
  settleMainQueue();
  EXPECT_EQ(ripples(ink), 0u);
  // 0.11 s is past the 0.1 s delay, so the queued start now spreads the ink.
  clock().advance(0.11);
  settleMainQueue();
  EXPECT_EQ(ripples(ink), 1u);
}

TEST_F(KRVInkTouchControllerTest, ADragFarOutsideCancelsAndCondensesTheInkIntoTheFinger) {
  auto controller = KRVInkTouchController::make(cell, std::nullopt, delegate);
  auto ink = controller->defaultInkView();
  inject(TouchSequence().began(0, {50, 60}, at(0)));
  settleMainQueue();
  ASSERT_EQ(ripples(ink), 1u);
  auto ripple = ink->inkLayer().ripples().front();
  inject(TouchSequence().moved(0, {50, 90}, at(0.1)));  // 6 points below: within the 20 allowed
  EXPECT_EQ(controller->gestureRecognizer()->state(), platform::ui::GestureRecognizerState::Changed);
  // The cell's bottom edge is at window y 84, so y 120 is beyond the 20 points allowed and the
  // gesture cancels.
  inject(TouchSequence().moved(0, {50, 120}, at(0.2)));  // 36 points below
  EXPECT_EQ(ripples(ink), 0u);
  EXPECT_TRUE(LayerAnimations::of(*ripple).animationForKey("RippleCondense"));
  // Window y 120 less the cell's y 40 is 80, the finger's place in the ink view.
  EXPECT_EQ(ripple->transform().apply({0, 0}).y + ripple->position().y, 80);  // the finger, in the ink view
  inject(TouchSequence().ended(0, {50, 120}, at(0.3)));
}

TEST_F(KRVInkTouchControllerTest, ASecondFingerCancelsTheInkGesture) {
  auto controller = KRVInkTouchController::make(cell, std::nullopt, delegate);
  // A second finger coming down cancels the gesture before any ink is spread.
  inject(TouchSequence().began(0, {50, 60}, at(0)).began(1, {60, 60}, at(0)));
  settleMainQueue();
  EXPECT_EQ(ripples(controller->defaultInkView()), 0u);
  inject(TouchSequence().ended(0, {50, 60}, at(0.1)).ended(1, {60, 60}, at(0.1)));
}

TEST_F(KRVInkTouchControllerTest, TheDelegateChoosesTheInkViewOrRefusesTheTouch) {
  delegate->choose = true;
  delegate->left = std::make_shared<KRVInkView>(Rect{0, 0, 50, 44}, std::nullopt);
  cell->addSubview(delegate->left);
  auto controller = KRVInkTouchController::make(cell, std::nullopt, delegate);
  // When the delegate chooses the ink view per touch, the default one is never inserted.
  EXPECT_EQ(controller->defaultInkView()->superview(), nullptr);  // not placed when the delegate chooses

  inject(TouchSequence().began(0, {30, 60}, at(0)));
  settleMainQueue();
  EXPECT_EQ(ripples(delegate->left), 1u);
  // The recogniser takes the chosen ink view's bounds as the area the finger may stay within.
  EXPECT_EQ(controller->gestureRecognizer()->targetBounds(), (Rect{0, 0, 50, 44}));
  inject(TouchSequence().ended(0, {30, 60}, at(0.1)));

  // Window x 100 is cell x 80, not below 50, so the delegate returns null: it is asked but no
  // ripple starts.
  inject(TouchSequence().began(0, {100, 60}, at(1)));  // the right half: refused
  settleMainQueue();
  EXPECT_EQ(delegate->asked.size(), 2u);
  EXPECT_EQ(delegate->processed.size(), 1u);
  inject(TouchSequence().ended(0, {100, 60}, at(1.1)));

  delegate->process = false;
  inject(TouchSequence::tap({30, 60}, at(2)));
  settleMainQueue();
  // With processing turned off, the controller does not ask the delegate for an ink view at all.
  EXPECT_EQ(delegate->asked.size(), 2u);
}

TEST_F(KRVInkTouchControllerTest, AControllerThatGoesAwayTakesItsRecogniserWithIt) {
  auto controller = KRVInkTouchController::make(cell, std::nullopt, delegate);
  // The controller adds exactly one recogniser to the cell and removes it when it is destroyed.
  EXPECT_EQ(cell->gestureRecognizers().size(), 1u);
  controller.reset();
  EXPECT_TRUE(cell->gestureRecognizers().empty());
}

}  // namespace
