// The header animator's transition context: flags without a coordinator, the frames and keys it
// answers, and a completion closure that runs once.
#include "uikit/Navigation/ZANTransitionContext.h"

#include <gtest/gtest.h>

#include "platform/ui/view/view.h"

using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewController;

TEST(ZANTransitionContextTest, WithoutACoordinatorItAnswersFromItsScreensAndContainer) {
  auto from = std::make_shared<ViewController>();
  auto to = std::make_shared<ViewController>();
  auto container = std::make_shared<View>(Rect{0, 0, 320, 480});
  ZANTransitionContext context(from, to, container);
  EXPECT_FALSE(context.isAnimated());
  EXPECT_FALSE(context.isInteractive());
  EXPECT_FALSE(context.transitionWasCancelled());
  EXPECT_EQ(context.presentationStyle(), platform::ui::ModalPresentationStyle::Custom);
  EXPECT_EQ(context.initialFrameForViewController(*from), container->bounds());
  EXPECT_EQ(context.initialFrameForViewController(*to), Rect{});
  // With a 320 by 480 container, the to screen ends at {0, 0, 320, 480}, while the from screen has
  // no final frame and answers an empty Rect.
  EXPECT_EQ(context.finalFrameForViewController(*to), container->bounds());
  EXPECT_EQ(context.finalFrameForViewController(*from), Rect{});
  EXPECT_EQ(context.viewControllerForKey(platform::ui::kTransitionContextFromViewControllerKey), from);
  EXPECT_EQ(context.viewControllerForKey(platform::ui::kTransitionContextToViewControllerKey), to);
  // Only the two standard controller keys are known; any other key answers null.
  EXPECT_EQ(context.viewControllerForKey("other"), nullptr);
  EXPECT_EQ(context.viewForKey(platform::ui::kTransitionContextToViewKey), to->view());
  EXPECT_EQ(context.viewForKey("other"), nullptr);
}

TEST(ZANTransitionContextTest, TheCompletionRunsAtMostOnce) {
  ZANTransitionContext context(nullptr, nullptr, nullptr);
  // A completion that arrives before any closure is set is dropped, not saved: the closure set
  // next hears only what comes after it.
  context.completeTransition(true);  // no closure: nothing happens
  std::vector<bool> heard;
  context.setAnimationCompletionBlock([&](bool completed) { heard.push_back(completed); });
  context.completeTransition(false);
  // The second call is ignored because the closure has already run once.
  context.completeTransition(true);
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_FALSE(context.isAnimated()) << "no from screen, no coordinator";
}
