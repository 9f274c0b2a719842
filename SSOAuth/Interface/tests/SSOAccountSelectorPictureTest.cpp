// Pictures of the account selector at scale 2: pushed with three accounts (one the owner's filter
// made unselectable, with its annotation), as a bottom sheet with no accounts, in remove mode, in
// multiple selection with switches, and with the shield of a pending removal over it.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace {

class SSOAccountSelectorPictureTest : private ssoui_test::PictureScreen, public ssoui_test::SelectorTest {
 protected:
  // Three accounts with their photos loaded; Ben is not allowed here.
  std::shared_ptr<SSOService> threeAccounts() {
    auto service = serviceWithPictures(3);
    owner_->verdicts["ben"] = {kSSOAccountFilterVerdictUnselectable, std::string("Not allowed in Vell")};
    return service;
  }
  // The single-selection selector over three accounts, Ada chosen, pushed in a navigation controller.
  std::shared_ptr<SSOAccountSelectorViewController> pushedOverThreeAccounts() {
    auto service = threeAccounts();
    listed_ = service->identitiesSortedForDisplay();
    return inNavigation(
        SSOAccountSelectorViewController::make(service, true, true, 30, false, std::nullopt, listed_[0], owner_));
  }
  std::shared_ptr<SSOAccountSelectorViewController> inNavigation(const std::shared_ptr<SSOAccountSelectorViewController>& selector) {
    show(ZANNavigationController::make(selector, nullptr));
    return selector;
  }
  void show(const std::shared_ptr<platform::ui::ViewController>& root) {
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    window_->setRootViewController(root);
    for (int i = 0; i < 4; ++i) settle();
  }
  std::vector<ssoui_test::Identity> listed_;

  void check(const char* name) {
    for (int i = 0; i < 2; ++i) settle();
    auto picture = platform::ui::pictureOfView(*window_, 2);
    ASSERT_TRUE(picture.ok());
    kit_test::checkAgainstReference(picture.value(), name, "tests/references");
  }
};

TEST_F(SSOAccountSelectorPictureTest, PushedWithThreeAccountsOneUnselectable) {
  pushedOverThreeAccounts();
  check("selector_pushed.png");
}

TEST_F(SSOAccountSelectorPictureTest, ABottomSheetWithNoAccounts) {
  auto service = serviceWith(0);
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  auto selector = SSOAccountSelectorViewController::make(service, false, nullptr, owner_);
  auto sheet = ZANBottomSheetController::make(selector);
  sheet->setUsePreferredHeight(true);
  ASSERT_TRUE(root->presentViewController(sheet, false));
  for (int i = 0; i < 4; ++i) settle();
  EXPECT_EQ(layout(*selector), "+M | S");
  EXPECT_EQ(selector->addAccountIndexPath(), platform::ui::IndexPath::forItem(0, 0));
  check("selector_sheet_no_accounts.png");
}

TEST_F(SSOAccountSelectorPictureTest, RemoveMode) {
  auto selector = pushedOverThreeAccounts();
  selector->toggleRemove();
  check("selector_remove_mode.png");
}

TEST_F(SSOAccountSelectorPictureTest, MultipleSelectionWithSwitches) {
  auto service = threeAccounts();
  const auto accounts = service->identitiesSortedForDisplay();
  inNavigation(SSOAccountSelectorViewController::makeForMultipleSelection(service, true, 30, true, std::nullopt,
                                                                          {accounts[0], accounts[1]}, owner_));
  check("selector_multiple.png");
}

TEST_F(SSOAccountSelectorPictureTest, TheShieldOfAPendingRemoval) {
  auto selector = pushedOverThreeAccounts();
  selector->toggleRemove();
  selector->removeIdentity(listed_[2]);
  check("selector_removal_shield.png");
}

}  // namespace
