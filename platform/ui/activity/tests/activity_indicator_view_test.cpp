// The spinner shows only while it animates, unless told to stay visible.
#include <gtest/gtest.h>

#include "platform/ui/activity/activity_indicator_view.h"

namespace {

using platform::ui::ActivityIndicatorView;
using platform::ui::ActivityIndicatorViewStyle;

// A Gray spinner starts hidden, shows while it animates, hides again when stopped, and shows while
// stopped once hidesWhenStopped is false.
TEST(ActivityIndicatorViewTest, IsVisibleOnlyWhileAnimatingByDefault) {
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
}

// The frame takes its side from the style: 20 pt for Gray and 37 pt for WhiteLarge.
TEST(ActivityIndicatorViewTest, TakesItsStylesSize) {
  EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorViewStyle::Gray).frame().size.width, 20);
  EXPECT_EQ(ActivityIndicatorView(ActivityIndicatorViewStyle::WhiteLarge).frame().size.width, 37);
}

}  // namespace
