// The account details page: its rows from the extensions, the routing of taps to the extension that
// built each section, the removal confirmation and leaving the page, and the removal's outcomes.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountErrorDialog.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOAccountScreensFixture.h"
#include "fetcher/NFKSessionFetcher.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace {

using platform::ui::IndexPath;
using Log = std::vector<std::string>;

// Each test starts with a service of three signed-in accounts, listed in display order.
class SSOAccountDetailsTest : public ssoui_test::AccountScreensTest {
 protected:
  void SetUp() override {
    AccountScreensTest::SetUp();
    service = serviceWith(3);
    // accounts[0] is the default account for pushed(); its page is titled "Ada".
    accounts = service->identitiesSortedForDisplay();
  }
  // The page pushed over a plain root in a navigation controller.
  std::shared_ptr<SSOAccountDetailsViewController> pushed(SSOAccountManagerExtensions extensions,
                                                          const ssoui_test::Identity& identity = nullptr) {
    // A fresh root each call, so the page is always one push above it and a pop returns there.
    root = std::make_shared<platform::ui::ViewController>();
    navigation = ZANNavigationController::make(root, nullptr);
    showRoot(navigation);
    auto page = SSOAccountDetailsViewController::make(service, identity ? identity : accounts[0], std::move(extensions));
    navigation->pushViewController(page, false);
    // Several settle() passes let the push finish before the page is inspected. The appearance log
    // checked later depends on this.
    for (int i = 0; i < 3; ++i) settle();
    return page;
  }
  void tap(SSOAccountDetailsViewController& page, int item, int section) {
    page.collectionView()->tapItemAtIndexPath(IndexPath::forItem(item, section));
    // Deselecting after the tap means a later tap on the same item starts from an unselected cell.
    page.collectionView()->deselectItemAtIndexPath(IndexPath::forItem(item, section), false);
    settle();
  }
  void confirm(const std::shared_ptr<ZANAlertView>& alert) {
    // The confirmation's action is the button its automation identifier names.
    ASSERT_TRUE(alert && alert->dialogView());
    // Only the first button whose identifier matches is pressed. ASSERT_TRUE above returns early
    // when there is no alert.
    for (const auto& action : alert->dialogView()->actions())
      if (action.button->accessibilityIdentifier() == std::string("kSSOAccessibilityIdentifierConfirmationRemoveButton"))
        return action.button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Reached only when no action's button carries the identifier.
    ADD_FAILURE() << "no remove button in the confirmation";
  }

  std::shared_ptr<SSOService> service;
  std::vector<ssoui_test::Identity> accounts;
  std::shared_ptr<platform::ui::ViewController> root;
  std::shared_ptr<ZANNavigationController> navigation;
};

TEST_F(SSOAccountDetailsTest, WithNoExtensionsOnlyTheRemoveRowShowsAndItsTapAsksForConfirmation) {
  auto page = pushed({});
  EXPECT_EQ(page->title(), "Ada");
  ASSERT_TRUE(page->model());
  // With no extensions the model has a single section holding only the remove row.
  EXPECT_EQ(ssoui_test::rowTitles(*page->model()), SSOLocalizedString(SSOStringIDButtonRemove));
  auto remove = std::dynamic_pointer_cast<ZANTextContentViewObject>(page->model()->itemAtIndexPath(IndexPath::forItem(0, 0)));
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->accessibilityIdentifier(), "kSSOAccessibilityIdentifierRemoveAccountButton");
  EXPECT_TRUE(remove->accessibilityTraits() & platform::ui::kAccessibilityTraitButton);

  // The tap only opens the confirmation, which the page keeps as alertView(). The shield stays
  // down.
  tap(*page, 0, 0);
  const auto alerts = ssoui_test::shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], page->alertView());
  EXPECT_EQ(alerts[0]->title(), "Remove the account from ada@zmail.com?");
  EXPECT_EQ(alerts[0]->subtitle(), SSOLocalizedFormat(SSOStringIDRemoveAccountConfirmationMessageV3, "Vell"));
  EXPECT_EQ(alerts[0]->accessibilityIdentifier(), "kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert");
  EXPECT_EQ(page->removeShieldView(), nullptr);
}

TEST_F(SSOAccountDetailsTest, EachTapReachesTheExtensionThatBuiltItsSection) {
  // extension() takes a name and row titles. "empty" has no rows and adds no section.
  auto empty = extension("empty", {});
  auto links = extension("links", {"Privacy", "Terms"});
  links->withoutAction = {"Terms"};
  // The empty title yields no row object, so Storage becomes section 1's second item.
  auto settings = extension("settings", {"Sync", "", "Storage"});
  auto page = pushed({empty, links, settings});
  // "empty" builds nothing, so section 0 maps to extension 1 (links), section 1 to extension 2
  // (settings), and section 2 holds Remove with no extension.
  EXPECT_EQ(ssoui_test::rowTitles(*page->model()), "Privacy, Terms | Sync, Storage | Remove");
  EXPECT_EQ(page->extensionIndexForSection(0), 1u);
  EXPECT_EQ(page->extensionIndexForSection(1), 2u);
  EXPECT_EQ(page->extensionIndexForSection(2), std::nullopt);

  const struct {
    int section, item;
    Log expected;
  } taps[] = {
      {0, 0, {"links tapped Privacy with Privacy for ada"}},
      {0, 1, {}},  // a row without an action does nothing
      {1, 0, {"settings tapped Sync with Sync for ada"}},
      // The second item of the section is the extension's third row: its second left no object.
      {1, 1, {"settings tapped Storage with Storage for ada"}},
  };
  // Each tap starts from a cleared log and must open no dialog.
  for (const auto& t : taps) {
    SCOPED_TRACE(std::to_string(t.section) + "," + std::to_string(t.item));
    log.clear();
    tap(*page, t.item, t.section);
    EXPECT_EQ(log, t.expected);
    EXPECT_TRUE(ssoui_test::shownAlerts().empty());
  }

  // The extension shows fewer rows now, but has not asked for a rebuild: a row it no longer has
  // does nothing.
  settings->rows = {"Sync"};
  log.clear();
  // Item 1 of section 1 still exists in the model. The tap is dropped because settings no longer
  // has that row.
  tap(*page, 1, 1);
  EXPECT_EQ(log, Log{});
  // After the rebuild the first extension has rows too, and the sections follow.
  empty->rows = {"Help"};
  page->extensionContentNeedsUpdate();
  // With Help present the sections shift: 0 empty, 1 links, 2 settings, 3 Remove.
  EXPECT_EQ(ssoui_test::rowTitles(*page->model()), "Help | Privacy, Terms | Sync | Remove");
  tap(*page, 0, 0);
  // Item 0 of section 2 is now Sync from settings.
  tap(*page, 0, 2);
  EXPECT_EQ(log, (Log{"empty tapped Help with Help for ada", "settings tapped Sync with Sync for ada"}));
}

TEST_F(SSOAccountDetailsTest, LeavingThePageWhileConfirmingCancelsTheConfirmationAndTellsTheExtensions) {
  auto listening = extension("listening", {"Row"});
  // Only extensions that answer appearance get the appear and disappear calls, so "silent" never
  // logs.
  listening->answersAppearance = true;
  auto silent = extension("silent", {"Row"});
  auto page = pushed({listening, silent});
  EXPECT_EQ(log, Log{"listening will appear"});
  log.clear();
  page->confirmRemoveIdentity();
  ASSERT_EQ(ssoui_test::shownAlerts().size(), 1u);
  // Popping while the confirmation is up must take the alert down with the page.
  navigation->popViewController(false);
  for (int i = 0; i < 3; ++i) settle();
  EXPECT_TRUE(ssoui_test::shownAlerts().empty());
  EXPECT_EQ(page->alertView(), nullptr);
  EXPECT_EQ(log, Log{"listening will disappear"});
  // Nothing was removed.
  EXPECT_EQ(provider_->requestsTo(accountprovider::kRevocationPath).size(), 0u);
  EXPECT_EQ(service->identitiesSortedForDisplay().size(), 3u);
}

TEST_F(SSOAccountDetailsTest, ASuccessfulRemovalPopsThePage) {
  // The second account, so the pop can be checked against the other two remaining.
  auto page = pushed({}, accounts[1]);
  page->confirmRemoveIdentity();
  settle();
  confirm(page->alertView());
  // The shield covers the page while the account is forgotten (the confirmation's action runs as
  // the dialog leaves).
  for (int i = 0; i < 40 && !page->removeShieldView(); ++i) kit_test::wait(0.05);
  ASSERT_TRUE(page->removeShieldView());
  EXPECT_EQ(page->removeShieldView()->captionLabel()->text(), SSOLocalizedString(SSOStringIDMessageRemovingAccount));
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return !page->removeShieldView(); }, 20));
  // Exactly one revocation request was sent for the removal.
  EXPECT_EQ(provider_->requestsTo(accountprovider::kRevocationPath).size(), 1u);
  for (int i = 0; i < 3; ++i) settle();
  // The removed account's page is popped, leaving the root on top.
  EXPECT_EQ(navigation->topViewController(), root);
  EXPECT_EQ(service->identitiesSortedForDisplay().size(), 2u);
  EXPECT_TRUE(ssoui_test::shownAlerts().empty());
}

TEST_F(SSOAccountDetailsTest, ARootPageThatCannotPopIsDismissedAfterARemoval) {
  root = std::make_shared<platform::ui::ViewController>();
  showRoot(root);
  // The trailing true makes the page the presented stack's root, and it is expected to get a left
  // bar item.
  auto page = SSOAccountDetailsViewController::make(service, accounts[2], {}, true);
  auto presented = ZANNavigationController::make(page, nullptr);
  ASSERT_TRUE(root->presentViewController(presented, false));
  for (int i = 0; i < 3; ++i) settle();
  EXPECT_TRUE(page->navigationItem()->leftBarButtonItem());
  // removeIdentity skips the confirmation and starts the removal directly.
  page->removeIdentity();
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return !page->removeShieldView(); }, 20));
  for (int i = 0; i < 4; ++i) settle();
  // The page cannot pop itself, so the whole presented navigation controller is dismissed.
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(service->identitiesSortedForDisplay().size(), 2u);
}

TEST_F(SSOAccountDetailsTest, AFailedRemovalShowsTheErrorDialogAndKeepsThePageAndTheAccount) {
  // Every revocation now fails with a server error.
  setBehaviour([](accountprovider::Behaviour& b) { b.revocationFailure = accountprovider::CannedFailure::ServerError; });
  auto page = pushed({}, accounts[1]);
  page->removeIdentity();
  // The single revocation request checked at the end shows the second call sent nothing.
  page->removeIdentity();  // a second removal while one runs is ignored
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return !page->removeShieldView(); }, 20));
  settle();
  const auto alerts = ssoui_test::shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], page->alertView());
  EXPECT_EQ(alerts[0]->title(), SSOLocalizedString(SSOStringIDErrorUnableToSignOut));
  EXPECT_EQ(alerts[0]->subtitle(), SSOLocalizedString(SSOStringIDErrorServer));
  // After the failure the page stays on top and all three accounts remain.
  EXPECT_EQ(navigation->topViewController(), page);
  EXPECT_EQ(service->identitiesSortedForDisplay().size(), 3u);
  EXPECT_EQ(provider_->requestsTo(accountprovider::kRevocationPath).size(), 1u);
}

TEST(SSOAccountErrorDialog, TheSubtitleSaysWhatWentWrongAndNeverFailsOnAnOddError) {
  platform::InfoDictionary oddInfo;
  // The description slot holds a number, so the subtitle must fall back to the generic wording
  // built from the domain and code.
  oddInfo[platform::kLocalizedDescriptionKey] = 42;  // a description that is not a text
  const struct {
    const char* what;
    platform::Error error;
    std::string subtitle;
  } cases[] = {
      {"HTTP status", platform::Error(kNFKSessionFetcherStatusDomain, 500), SSOLocalizedString(SSOStringIDErrorServer)},
      {"URL loading", platform::Error(platform::kURLErrorDomain, -1009), SSOLocalizedString(SSOStringIDErrorNetworkError)},
      {"described", platform::Error::withDescription("com.zantor.sso", -206, "The provider sent nonsense."),
       "The provider sent nonsense."},
      {"odd description", platform::Error("com.example", 7, oddInfo),
       "The operation couldn't be completed. (com.example error 7.)"},
      {"empty domain", platform::Error("", 0), "The operation couldn't be completed. ( error 0.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SSOErrorDialogSubtitle(c.error), c.subtitle);
  }
}

}  // namespace
