// The list controller on a phone: its card and scroll view, its size once it has a parent, and the
// scroll view a bottom sheet follows.
#include <gtest/gtest.h>

#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheetDialogViewController.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

namespace {

class ZANActionSheetDialogViewControllerTest : public dialogs_test::DialogsTest {};

// The optional message becomes the card's title and leaves the subtitle empty. The card uses list
// layout with rows at least 56 high. A null message gives an empty title.
TEST_F(ZANActionSheetDialogViewControllerTest, TheMessageIsTheCardsTitleAndRowsAreAtLeast56High) {
  auto controller = ZANActionSheetDialogViewController::make("Share the note");
  const auto& card = controller->actionSheetView();
  EXPECT_EQ(card->titleLabel()->text(), std::optional<std::string>("Share the note"));
  EXPECT_FALSE(card->subtitleLabel()->text().value_or("").size());
  EXPECT_EQ(card->actionLayoutStyle(), ZANDialogActionLayoutStyleList);
  EXPECT_EQ(card->minimumActionButtonHeight(), kZANActionSheetDefaultButtonHeight);
  EXPECT_EQ(kZANActionSheetDefaultButtonHeight, 56.0);
  EXPECT_FALSE(ZANActionSheetDialogViewController::make(std::nullopt)->actionSheetView()->titleLabel()->text().value_or("").size());
}

// This follows the order of adding a child controller: add it, give its view a frame, put the view
// on screen, and only then call didMoveToParentViewController, which is where the preferred
// content size is worked out. On a phone the card is not fitted to its contents. The preferred
// size equals the card's bounds, which are taller than the three 56-high rows alone, and the card
// sits directly in the controller's view, which is the primary scroll view.
TEST_F(ZANActionSheetDialogViewControllerTest, OnAPhoneTheCardIsNotFittedAndTheScrollViewIsThePrimaryOne) {
  auto controller = ZANActionSheetDialogViewController::make("Message");
  for (int i = 0; i < 3; ++i) controller->actionSheetView()->addTitle("Row", ZANDialogActionStyleDefault, nullptr, [] {});
  auto parent = window->rootViewController();
  parent->addChildViewController(controller);
  controller->view()->setFrame({0, 0, 375, 300});
  parent->view()->addSubview(controller->view());
  controller->didMoveToParentViewController(parent);
  EXPECT_FALSE(controller->actionSheetView()->fitDialogToContents());
  EXPECT_EQ(controller->preferredContentSize(), controller->actionSheetView()->bounds().size);
  EXPECT_GT(controller->preferredContentSize().height, 3 * 56.0);
  auto scroll = controller->navigationPrimaryScrollView();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll, controller->view());
  EXPECT_EQ(controller->actionSheetView()->superview(), scroll);
}

// Twenty rows in a 200-high scroll view: after layout the card keeps the view's 320 width, the
// content size equals the card's frame size and is taller than 200, and sizeThatFits answers
// exactly as the card would.
TEST_F(ZANActionSheetDialogViewControllerTest, AListTallerThanTheScrollViewScrolls) {
  auto card = ZANDialogView::make();
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  card->setFitDialogToContents(false);
  for (int i = 0; i < 20; ++i) card->addTitle("Row", ZANDialogActionStyleDefault, nullptr, [] {});
  auto scroll = ZANDialogContainerScrollView::make({0, 0, 320, 200}, card);
  window->addSubview(scroll);
  scroll->layoutIfNeeded();
  EXPECT_EQ(card->frame().width(), 320);
  EXPECT_EQ(scroll->contentSize(), card->frame().size);
  EXPECT_GT(scroll->contentSize().height, 200);
  EXPECT_EQ(scroll->sizeThatFits({320, 100}), card->sizeThatFits({320, 100}));
}

}  // namespace
