/*
 * Tests transactions. A completion block waits for every animation added inside its transaction.
 * Animations added without a duration or curve take the transaction's values. Nested transactions
 * inherit settings, and the outer one completes after the inner. Implicit actions start from the
 * value being shown unless actions are disabled. The fixture's clock starts at 1000 s, and
 * completions are delivered only when it advances, never from within commit.
 */
#include <gtest/gtest.h>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/transaction.h"

namespace platform::ui {
namespace {

using testing::ManualClockTest;
using testing::TestLayer;

class TransactionTest : public ManualClockTest {};

TEST_F(TransactionTest, CompletionFiresOnceAfterItsLongestAnimation) {
  TestLayer layer;
  int completions = 0;
  double firedAt = 0;
  Transaction::begin();
  Transaction::setCompletionBlock([&] {
    ++completions;
    firedAt = clock().now();
  });
  for (double duration : {0.3, 0.9, 0.5}) {
    BasicAnimation animation("position.x");
    animation.setToValue(100.0);
    animation.setDuration(duration);
    layer.addAnimation(animation, "move" + std::to_string(duration));
  }
  Transaction::commit();
  // The longest of the three animations ends at 0.9 s, so nothing fires at 0.85 s and one
  // completion fires by 0.95 s.
  clock().advance(0.85);
  EXPECT_EQ(completions, 0);
  clock().advance(0.1);
  EXPECT_EQ(completions, 1);
  // The completion fires at 1000.9 s at the earliest and no later than one frame after it.
  EXPECT_GE(firedAt, 1000.9);
  EXPECT_LT(firedAt, 1000.9 + clock().frameInterval() + 1e-9);
  // A later advance must not run the completion a second time.
  clock().advance(2);
  EXPECT_EQ(completions, 1);
}

TEST_F(TransactionTest, AnimationsWithoutDurationOrCurveTakeTheTransactions) {
  TestLayer layer;
  Transaction::begin();
  Transaction::setAnimationDuration(2);
  Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::EaseIn));
  BasicAnimation animation("opacity");
  animation.setFromValue(0.0);
  animation.setToValue(1.0);
  layer.addAnimation(animation, "fade");
  Transaction::commit();
  auto stored = layer.animationForKey("fade");
  // The stored copy carries the 2 s and ease-in taken from the enclosing transaction.
  EXPECT_EQ(stored->duration(), 2);
  EXPECT_EQ(stored->timingFunction(), TimingFunction::named(TimingFunction::Name::EaseIn));
}

TEST_F(TransactionTest, CompletionOfATransactionWithoutAnimationsRunsAtTheNextFrame) {
  bool fired = false;
  Transaction::begin();
  Transaction::setCompletionBlock([&] { fired = true; });
  Transaction::commit();
  EXPECT_FALSE(fired);  // never from inside commit
  clock().advance(0);
  EXPECT_TRUE(fired);
}

TEST_F(TransactionTest, NestedTransactionsInheritSettingsAndTheOuterWaitsForTheInner) {
  TestLayer layer;
  std::vector<std::string> order;
  Transaction::begin();
  Transaction::setAnimationDuration(1);
  Transaction::setCompletionBlock([&] { order.push_back("outer"); });
  Transaction::begin();
  EXPECT_EQ(Transaction::animationDuration(), 1);  // inherited
  Transaction::setCompletionBlock([&] { order.push_back("inner"); });
  layer.setOpacity(0);  // implicit action, 1 s
  Transaction::commit();
  Transaction::setAnimationDuration(0.2);
  layer.setPosition({10, 10});  // implicit action, 0.2 s
  Transaction::commit();
  // Once every transaction is committed, the duration is back to its 0.25 s default.
  EXPECT_EQ(Transaction::animationDuration(), 0.25);  // outside: the default
  clock().advance(0.5);
  EXPECT_TRUE(order.empty());
  // At 1.1 s the 1 s opacity change is over, so the inner completion runs, followed by the outer
  // one that waited for it.
  clock().advance(0.6);
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(TransactionTest, ImplicitActionsAnimateFromTheShownValueUnlessDisabled) {
  TestLayer layer;
  layer.setOpacity(0);  // in the implicit transaction: 0.25 s from 1
  EXPECT_EQ(layer.opacity(), 0);  // the model value changes at once
  clock().advance(0.125);
  EXPECT_NEAR(layer.presentedOpacity(), 0.5, 1e-9);
  // A change while that runs starts from what shows (0.5), not from the model.
  Transaction::begin();
  Transaction::setAnimationDuration(1);
  layer.setOpacity(1);
  Transaction::commit();
  clock().advance(0.5);
  // The second change runs from the 0.5 being shown to 1 over 1 s, so at 0.5 s it shows 0.75.
  EXPECT_NEAR(layer.presentedOpacity(), 0.75, 1e-9);

  Transaction::begin();
  Transaction::setDisableActions(true);
  layer.setPosition({5, 5});
  Transaction::commit();
  EXPECT_EQ(layer.presentedPosition(), (Point{5, 5}));
  // With actions disabled, the new position shows at once and no position animation is added.
  EXPECT_EQ(layer.animationForKey("position"), nullptr);

  TestLayer viewLayer(/*viewBacked=*/true);
  viewLayer.setOpacity(0);
  EXPECT_FALSE(viewLayer.hasAnimations());  // a view's layer does not animate outside view animations
}

TEST_F(TransactionTest, ACompletionWaitsForAnimationsThatWereRemovedOrWhoseLayerWentAway) {
  int completions = 0;
  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++completions; });
  {
    TestLayer shortLived;
    shortLived.setOpacity(0);
  }
  TestLayer layer;
  layer.setOpacity(0);
  Transaction::commit();
  // The remaining animation is removed, and the other layer is already gone, yet the completion
  // still runs exactly once at the next frame.
  layer.removeAllAnimations();
  clock().advance(0);
  EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace platform::ui
