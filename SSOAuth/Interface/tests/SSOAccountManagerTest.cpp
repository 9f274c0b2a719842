// The account manager: its list, its title and bar, the details pages it opens, the add-account flow
// and the dialog its failures show, and the list following the accounts of the service.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOAccountScreensFixture.h"
#include "SSOAuth/Interface/tests/SSOInterfaceFlowsRecorder.h"
#include "fetcher/NFKSessionFetcher.h"
#include "SSOAuth/SSOError.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace {

using platform::ui::IndexPath;

class SSOAccountManagerTest : public ssoui_test::AccountScreensTest {
 protected:
  // The manager gets one extension, "links", with a Privacy row. Its flows factory is replaced by
  // the recorder, so starting a flow records it instead of showing sign-in screens.
  std::shared_ptr<SSOAccountManagerViewController> shown(std::size_t accounts, bool showsCancelButton = false) {
    service = serviceWith(accounts);
    manager = SSOAccountManagerViewController::make(service, {extension("links", {"Privacy"})}, showsCancelButton);
    // The factory is swapped before the manager is shown, so no tap can reach the real one.
    manager->setInterfaceFlowsFactory(flows.factory());
    navigation = ZANNavigationController::make(manager, nullptr);
    showRoot(navigation);
    return manager;
  }
  // Only section 0, which holds the account rows followed by the add row.
  void tap(int item) {
    manager->collectionView()->tapItemAtIndexPath(IndexPath::forItem(item, 0));
    manager->collectionView()->deselectItemAtIndexPath(IndexPath::forItem(item, 0), false);
    for (int i = 0; i < 3; ++i) settle();
  }

  std::shared_ptr<SSOService> service;
  std::shared_ptr<SSOAccountManagerViewController> manager;
  std::shared_ptr<ZANNavigationController> navigation;
  ssoui_test::RecordingFlows flows;
};

// Each word's first letter is raised and the rest lowered ("MANAGE" becomes "Manage"). Runs of
// spaces and tabs are kept, é is raised as well, and an empty string stays empty.
TEST(SSOCapitalizedString, CapitalisesEachWordWithoutALocale) {
  EXPECT_EQ(SSOCapitalizedString("manage accounts"), "Manage Accounts");
  EXPECT_EQ(SSOCapitalizedString("MANAGE  your\taccounts"), "Manage  Your\tAccounts");
  EXPECT_EQ(SSOCapitalizedString("élan vital"), "Élan Vital");
  EXPECT_EQ(SSOCapitalizedString(""), "");
}

TEST_F(SSOAccountManagerTest, WithNoAccountsOnlyTheAddRowShowsAndItStartsTheAddAccountFlow) {
  // With no accounts the add row is item 0.
  shown(0);
  EXPECT_EQ(manager->title(), SSOCapitalizedString(SSOLocalizedString(SSOStringIDButtonManageAccounts)));
  EXPECT_EQ(manager->title(), "Manage Accounts");
  EXPECT_EQ(ssoui_test::rowTitles(*manager->model()), SSOLocalizedString(SSOStringIDButtonAddAnotherAccount));
  tap(0);
  // The add flow is recorded as started with a cancel button.
  EXPECT_EQ(flows.flows(), std::vector<std::string>{"addAccount cancel=yes"});
  // The flow is presented from the manager.
  auto delegate = flows.started.at(0).delegate.lock();
  ASSERT_TRUE(delegate);
  EXPECT_EQ(delegate.get(), static_cast<SSOInterfaceControllerDelegate*>(manager.get()));
}

TEST_F(SSOAccountManagerTest, AFailedAddShowsTheDialogThatFitsTheErrorAndACancelShowsNothing) {
  // With one account, item 1 is the add row that every case taps.
  shown(1);
  const struct {
    const char* what;
    std::optional<platform::Error> error;
    std::optional<std::string> subtitle;  // nothing: no dialog
  } cases[] = {
      {"added", std::nullopt, std::nullopt},
      {"cancelled, screens gone", SSOService::errorForCancelWithDismissal(true), std::nullopt},
      {"cancelled, screens up", SSOService::errorForCancelWithDismissal(false), std::nullopt},
      {"HTTP status", platform::Error(kNFKSessionFetcherStatusDomain, 503), SSOLocalizedString(SSOStringIDErrorServer)},
      {"network", platform::Error(platform::kURLErrorDomain, -1009), SSOLocalizedString(SSOStringIDErrorNetworkError)},
      {"other", platform::Error::withDescription("com.zantor.sso", -205, "Another account signed in."),
       std::string("Another account signed in.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so flows() shows only this case's start.
    flows.started.clear();
    tap(1);
    ASSERT_EQ(flows.flows(), std::vector<std::string>{"addAccount cancel=yes"});
    // Success completes with an account and no error. Each failure completes with no account.
    flows.started[0].completion(c.error ? nullptr : accounts_[1], c.error);
    settle();
    const auto alerts = ssoui_test::shownAlerts();
    // A success and both kinds of cancel must show no dialog.
    if (!c.subtitle) {
      EXPECT_TRUE(alerts.empty());
      continue;
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), SSOLocalizedString(SSOStringIDErrorUnableToAddAccount));
    EXPECT_EQ(alerts[0]->subtitle(), c.subtitle);
    // The dialog is dismissed so the next case starts with no alerts shown.
    alerts[0]->dismissWithCancelAction(true);
    settle();
  }
}

TEST_F(SSOAccountManagerTest, AnAccountRowOpensItsDetailsWithTheHostsExtensions) {
  shown(3);
  // Three account rows, each titled "account", come before the add row.
  EXPECT_EQ(ssoui_test::rowTitles(*manager->model()), "account, account, account, " +
                                                          SSOLocalizedString(SSOStringIDButtonAddAnotherAccount));
  auto row = std::dynamic_pointer_cast<SSOIdentityContentViewObject>(manager->model()->itemAtIndexPath(IndexPath::forItem(1, 0)));
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isProfileImageCircular());
  EXPECT_EQ(row->accessibilityTraits(), platform::ui::kAccessibilityTraitButton);
  tap(1);
  auto page = std::dynamic_pointer_cast<SSOAccountDetailsViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  // Item 1 opens orderedIdentities()[1], titled "Ben", with the manager's own extensions. No flow
  // is started.
  EXPECT_EQ(page->identity(), manager->orderedIdentities()[1]);
  EXPECT_EQ(page->extensions(), manager->extensions());
  EXPECT_EQ(page->title(), "Ben");
  EXPECT_TRUE(flows.started.empty());
}

TEST_F(SSOAccountManagerTest, TheListFollowsTheAccountsOfTheService) {
  shown(3);
  // The page for the last account in the manager's order, pushed directly.
  auto page = SSOAccountDetailsViewController::make(service, manager->orderedIdentities()[2], {});
  navigation->pushViewController(page, false);
  for (int i = 0; i < 3; ++i) settle();
  page->removeIdentity();
  // Waits until the manager's list has dropped to two accounts after the removal.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return manager->orderedIdentities().size() == 2; }, 20));
  for (int i = 0; i < 3; ++i) settle();
  // The details page was popped back to the manager.
  EXPECT_EQ(navigation->topViewController(), manager);
  EXPECT_EQ(ssoui_test::nameOf(manager->orderedIdentities()[0]), "ada");
  EXPECT_EQ(ssoui_test::nameOf(manager->orderedIdentities()[1]), "ben");
  // Two account rows plus the add row.
  EXPECT_EQ(manager->model()->numberOfItemsInSection(0), 3);
  // A late answer for the removed account, and for an account that is only equal to a listed one,
  // touch no row.
  manager->refreshProfileForIdentity(accounts_[2]);
  // An account that is only equal to a listed one, made from separate values.
  manager->refreshProfileForIdentity(signedIn("1001", "ada@zmail.com", "another"));
  manager->refreshProfileForIdentity(manager->orderedIdentities()[0]);
  // None of the three refreshes changes the row count.
  EXPECT_EQ(manager->model()->numberOfItemsInSection(0), 3);
}

TEST_F(SSOAccountManagerTest, TheCancelFormHasACloseItemAndNoBackButton) {
  // Passing true for the cancel button gives a close item in place of the back button.
  shown(1, true);
  EXPECT_TRUE(manager->navigationItem()->hidesBackButton());
  ASSERT_TRUE(manager->navigationItem()->leftBarButtonItem());
  auto plain = SSOAccountManagerViewController::make(service, {});
  // plain is never shown, so its view is loaded explicitly before its bar is checked.
  plain->loadViewIfNeeded();
  EXPECT_FALSE(plain->navigationItem()->hidesBackButton());
  EXPECT_FALSE(plain->navigationItem()->leftBarButtonItem());
  // Every section's dividers are inset at the leading edge and the list starts at the top.
  EXPECT_EQ(manager->cellDividerStyleForSection(*manager->collectionView(), 0), KRVCollectionViewCellDividerStyleInsetsLeading);
  // The section's top inset must be 0.
  EXPECT_EQ(manager->insetForSectionAtIndex(*manager->collectionView(), *manager->collectionView()->collectionViewLayout(), 0)
                ->top,
            0);
}

}  // namespace
