// The account selector in a bottom sheet, as the sign-in flow shows it: the sheet follows the
// selector's list, so a drag up takes it to its top and a drag down closes it, which ends the flow
// as a cancel.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "platform/ui/touch/touch_injection.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

namespace {

class SSOAccountSelectorBottomSheetTest : private ssoui_test::PictureScreen, public ssoui_test::InterfaceControllerTest {
 protected:
  // A finger drags the sheet's list by `dy` points (negative: up) from 40 points below its top.
  void dragSheet(const ZANLockingDialogContainerView& sheet, double dy) {
    const auto frame = sheet.convertRect(sheet.bounds(), nullptr);
    const platform::ui::Point from{frame.midX(), frame.minY() + 40};
    platform::ui::injectTouches(*window_, platform::ui::TouchSequence::drag(from, {from.x, from.y + dy},
                                                                             kit_test::clock().now() + 0.01, 0.3, 12, 0.1));
  }
};

TEST_F(SSOAccountSelectorBottomSheetTest, TheSheetAroundTheSelectorDragsToItsTopAndClosesWhenDraggedDown) {
  startCase();
  host_->appearance = kSSOAccountSelectorAppearanceBottomSheet;
  controllerWith(3);
  controller_->startSignIn(signInRecorder());
  settle();
  ASSERT_TRUE(selector());
  auto sheet = controller_->bottomSheetController();
  ASSERT_TRUE(sheet);
  auto body = sheet->lockingView();
  EXPECT_EQ(body->scrollView(), selector()->collectionView()) << "the sheet follows the selector's list";
  ASSERT_EQ(body->position(), ZANLockingDialogPositionDefault);

  dragSheet(*body, -150);
  settle();
  EXPECT_EQ(body->position(), ZANLockingDialogPositionTop);
  EXPECT_EQ(body->frame(), *body->frameForPositon(ZANLockingDialogPositionTop));
  EXPECT_TRUE(outcome_->calls.empty()) << "a drag chooses no account";

  dragSheet(*body, 200);
  expectFlowEnded("(none, -204)");
  EXPECT_EQ(body->position(), ZANLockingDialogPositionHidden);
  sheet.reset();  // the sheet holds the selector
  body.reset();
  expectReleased();
}

}  // namespace
