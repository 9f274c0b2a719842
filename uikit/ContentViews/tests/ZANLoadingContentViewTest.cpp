// The loading row: its height, its spinner following the row's visibility and updates, its
// identifier and its indifference to selection.
#include "uikit/ContentViews/ZANLoadingContentView.h"

#include <gtest/gtest.h>

#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Rect;

namespace {

// The 88 holds for width 320 and for width 0 alike, so the height depends only on padding and the
// indicator. With 10 points on top and 6 at the bottom the height is 40, which leaves 24 for the
// indicator; the default vertical padding therefore adds up to 64.
TEST(ZANLoadingContentView, TheRowIsThePaddingAndTheIndicatorHighWhateverTheWidth) {
  auto object = ZANLoadingContentViewObject::loadingContentViewObject();
  EXPECT_EQ(object->elementKind(), kZANContentViewElementKindItem);
  EXPECT_EQ(*object->contentViewClass().heightForObject(*object, 320), 88);
  EXPECT_EQ(*object->contentViewClass().heightForObject(*object, 0), 88);
  object->setPadding({10, 50, 6, 50});
  EXPECT_EQ(*object->contentViewClass().heightForObject(*object, 768), 40);
}

// A new view starts animating. Hiding it twice must not restart the spinner, and showing it again
// does restart it.
TEST(ZANLoadingContentView, HidingStopsTheSpinnerAndShowingRestartsIt) {
  auto view = ZANLoadingContentView::make({0, 0, 320, 88});
  const auto& spinner = view->activityIndicator();
  EXPECT_TRUE(spinner->isAnimating());
  view->setHidden(true);
  EXPECT_TRUE(view->isHidden());
  EXPECT_FALSE(spinner->isAnimating());
  view->setHidden(true);
  EXPECT_FALSE(spinner->isAnimating());
  view->setHidden(false);
  EXPECT_FALSE(view->isHidden());
  EXPECT_TRUE(spinner->isAnimating());

  // An update restarts a spinner that was stopped some other way, so a reused loading row always
  // spins.
  spinner->stopAnimatingImmediately();
  view->updateViewWithObject(ZANLoadingContentViewObject::loadingContentViewObject());
  EXPECT_TRUE(spinner->isAnimating());
}

TEST(ZANLoadingContentView, TheSpinnerIsCentredAndTheRowIsNeverSelected) {
  auto view = ZANLoadingContentView::make({0, 0, 320, 88});
  view->layoutIfNeeded();
  const Rect spinner = view->activityIndicator()->frame();
  // Both offsets are floored, so when the leftover space is odd the extra point goes below and to
  // the right of the spinner.
  EXPECT_EQ(spinner.minX(), std::floor((320 - spinner.width()) / 2));
  EXPECT_EQ(spinner.minY(), std::floor((88 - spinner.height()) / 2));
  // Both setters are ignored, so the loading row never shows as selected or highlighted.
  view->setSelected(true);
  view->setHighlighted(true);
  EXPECT_FALSE(view->isSelected());
  EXPECT_FALSE(view->isHighlighted());
}

TEST(ZANLoadingContentView, TheIdentifierIsTheAutomationOneUnlessTheObjectSaysOtherwise) {
  auto view = ZANLoadingContentView::make({0, 0, 320, 88});
  EXPECT_EQ(view->accessibilityIdentifier(), kZANLoadingContentViewAutomationIdentifier);
  EXPECT_TRUE(view->isAccessibilityElement());
  auto object = ZANLoadingContentViewObject::loadingContentViewObject();
  object->setAccessibilityIdentifier("more_accounts_loading");
  view->updateViewWithObject(object);
  EXPECT_EQ(view->accessibilityIdentifier(), "more_accounts_loading");
  view->prepareForReuse();  // keeps everything
  EXPECT_EQ(view->object(), object);
  // An object without its own identifier clears the identifier rather than restoring the
  // automation one the view got at creation.
  view->updateViewWithObject(ZANLoadingContentViewObject::loadingContentViewObject());
  EXPECT_EQ(view->accessibilityIdentifier(), std::nullopt);
}

}  // namespace
