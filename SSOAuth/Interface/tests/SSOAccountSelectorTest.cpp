// The account selector's behaviour: its titles, switching, the owner's filter, remove mode and
// removals, leaving the screen, refreshes and their profile fetches.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentView.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/SSOInvalidGrant.h"
#include "SSOAuth/SSOError.h"
#include "platform/base/json_value.h"
#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/navigation/navigation_controller.h"

namespace {

using platform::ui::IndexPath;
using ssoui_test::Identity;
using ssoui_test::RecordingOwner;
using Log = std::vector<std::string>;

// Every test starts from a service with three accounts sorted for display, and row i of the first
// section is accounts[i]. pushed() shows a single-choice selector with accounts[0] chosen, and
// multiple() shows a multiple-choice one with accounts[0] already selected.
class SSOAccountSelectorTest : public ssoui_test::SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    service_ = serviceWith(3);
    accounts = service_->identitiesSortedForDisplay();
    // Stops the test here if the service did not produce three accounts, since the row indexes
    // below assume three.
    ASSERT_EQ(accounts.size(), 3u);
  }
  std::shared_ptr<SSOAccountSelectorViewController> pushed(bool requiresSignIn = false) {
    // The selector is built with accounts[0] as the current choice and owner_ as the owner that
    // records each call.
    auto selector =
        SSOAccountSelectorViewController::make(service_, true, true, 30, requiresSignIn, std::nullopt, accounts[0], owner_);
    show(selector);
    return selector;
  }
  std::shared_ptr<SSOAccountSelectorViewController> multiple() {
    auto selector = SSOAccountSelectorViewController::makeForMultipleSelection(service_, true, 30, false, std::nullopt,
                                                                              {accounts[0]}, owner_);
    show(selector);
    return selector;
  }
  // The owner's log is cleared first, so after the tap it holds only the calls this tap caused;
  // settle() lets the tap's queued work run before the log is read.
  void tap(SSOAccountSelectorViewController& selector, int item, int section = 0) {
    owner_->log.clear();
    selector.collectionView()->tapItemAtIndexPath(IndexPath::forItem(item, section));
    settle();
  }
  // Counts every request the provider has recorded to the people path. The count only grows, so
  // tests compare it before and after an action.
  std::size_t peopleRequests() { return provider_->requestsTo(accountprovider::kPeoplePath).size(); }

  std::shared_ptr<SSOService> service_;
  std::vector<Identity> accounts;
};

TEST_F(SSOAccountSelectorTest, AMultipleSelectionHeaderTitleDefaultsToString7WithTheShortName) {
  // A missing title and an empty title both fall back to the default header text.
  for (const std::optional<std::string>& given : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto selector = SSOAccountSelectorViewController::makeForMultipleSelection(service_, true, 30, false, given, {}, owner_);
    EXPECT_EQ(selector->accountsHeaderTitle(), "Choose the accounts to use with Vell");
    EXPECT_EQ(selector->title(), SSOLocalizedString(SSOStringIDMultipleSelectionTitle));
    EXPECT_TRUE(selector->showsCancelButton());
  }
  auto titled = SSOAccountSelectorViewController::makeForMultipleSelection(service_, true, 30, false,
                                                                          std::string("Pick some"), {}, owner_);
  EXPECT_EQ(titled->accountsHeaderTitle(), "Pick some");
  // The two-argument form gives a bottom sheet with no title that does not autorotate.
  auto sheet = SSOAccountSelectorViewController::make(service_, false, nullptr, owner_);
  EXPECT_EQ(sheet->appearance(), kSSOAccountSelectorAppearanceBottomSheet);
  EXPECT_EQ(sheet->title(), std::nullopt);
  EXPECT_FALSE(sheet->shouldAutorotate());
}

TEST_F(SSOAccountSelectorTest, TheChosenAccountClosesAsACancelExceptWhileASwitchIsConfirmed) {
  // With no canned answer the owner holds on to the switch completion, so the test answers it
  // itself later.
  owner_->switchAnswer.reset();
  auto selector = pushed();
  // Tapping another account asks the owner to switch. The selector shows the new account as chosen
  // and signing in while it waits for the answer.
  tap(*selector, 1);
  EXPECT_EQ(owner_->log, Log{"switch ada to ben"});
  EXPECT_TRUE(selector->isSigningIn());
  EXPECT_EQ(selector->signedInIdentity(), accounts[1]);
  // While the owner confirms, the new choice ignores taps.
  tap(*selector, 1);
  EXPECT_EQ(owner_->log, Log{});
  // The owner reports a failed switch: the previous account is chosen again.
  ASSERT_EQ(owner_->switchCompletions.size(), 1u);
  // A failed switch brings back the previous account; the later second answer leaves that state
  // alone.
  owner_->switchCompletions[0](false);
  owner_->switchCompletions[0](true);  // a second answer changes nothing
  EXPECT_FALSE(selector->isSigningIn());
  EXPECT_EQ(selector->signedInIdentity(), accounts[0]);
  // A tap on the account that is already chosen closes the selector as a cancel, not as a switch.
  tap(*selector, 0);
  EXPECT_EQ(owner_->log, Log{"cancel ada"});
}

TEST_F(SSOAccountSelectorTest, AnAccountTheFilterMadeUnselectableIgnoresTapsAndShowsItsAnnotation) {
  // The owner's filter marks the second account unselectable and gives it an annotation.
  owner_->verdicts["ben"] = {kSSOAccountFilterVerdictUnselectable, std::string("Not for work")};
  for (bool isMultiple : {false, true}) {
    SCOPED_TRACE(isMultiple);
    auto selector = isMultiple ? multiple() : pushed();
    // canSelectIdentityForRow also returns false for a row past the end, such as 7 with only three
    // accounts.
    EXPECT_FALSE(selector->canSelectIdentityForRow(1));
    EXPECT_TRUE(selector->canSelectIdentityForRow(0));
    EXPECT_FALSE(selector->canSelectIdentityForRow(7));
    tap(*selector, 1);
    EXPECT_EQ(owner_->log, Log{});
    // The multiple-choice selector keeps its preselected first account; the single-choice one
    // reports no selection after the ignored tap.
    EXPECT_EQ(RecordingOwner::names(selector->selectedIdentities()), isMultiple ? "[ada]" : "[]");
    auto cell = selector->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(1, 0));
    ASSERT_TRUE(cell);
    // The row view is found by type among the cell's content subviews, since the cell shows it as
    // one of them.
    std::shared_ptr<SSOAccountSelectorIdentityContentView> row;
    for (const auto& view : cell->contentView()->subviews())
      if ((row = std::dynamic_pointer_cast<SSOAccountSelectorIdentityContentView>(view))) break;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subDetailTextLabel()->text(), "Not for work");
    if (isMultiple) {
      // In the multiple-choice form the unselectable account's switch is both off and disabled.
      EXPECT_FALSE(row->selectedSwitch()->isEnabled());
      EXPECT_FALSE(row->selectedSwitch()->isOn());
    }
  }
}

TEST_F(SSOAccountSelectorTest, CancelDuringARemovalTellsTheOwnerAndStaysInRemoveMode) {
  auto selector = pushed();
  const auto manage = selector->navigationItem()->rightBarButtonItem();
  ASSERT_EQ(manage, selector->manageButton());
  // The manage item turns on remove mode, becomes the Cancel item and clears the left bar items.
  manage->sendAction();
  EXPECT_TRUE(selector->isRemoving());
  EXPECT_EQ(manage->title(), SSOLocalizedString(SSOStringIDButtonCancel));
  EXPECT_TRUE(selector->navigationItem()->leftBarButtonItems().empty());

  // Calls the delegate method directly, as a tap on the second row's remove button would.
  selector->accountSelectorIdentityContentViewDidTapRemove(
      *std::static_pointer_cast<SSOAccountSelectorIdentityContentViewObject>(selector->model()->itemAtIndexPath(IndexPath::forItem(1, 0))));
  ASSERT_EQ(owner_->alerts.size(), 1u);
  EXPECT_EQ(owner_->alerts[0]->title(), "ben@zmail.com");
  EXPECT_EQ(owner_->alerts[0]->accessibilityIdentifier(), "kSSOAccessibilityIdentifierRemoveAccountConfirmationAlert");
  // Confirming starts the removal; a further removal asked for while it is pending adds nothing to
  // the log.
  selector->removeIdentityDidConfirm(*owner_->alerts[0]);
  selector->removeIdentity(accounts[2]);  // a second removal while one is pending is ignored
  EXPECT_EQ(owner_->log, (Log{"alert", "remove ben"}));
  // While the removal runs, a shield with the removing caption covers the screen and the manage
  // item is disabled.
  ASSERT_TRUE(selector->removeShieldView());
  EXPECT_EQ(selector->removeShieldView()->captionLabel()->text(), SSOLocalizedString(SSOStringIDMessageRemovingAccount));
  EXPECT_FALSE(manage->isEnabled());

  owner_->log.clear();
  manage->setEnabled(true);  // the Cancel item as the user reaches it
  manage->sendAction();
  // Cancelling a pending removal tells the owner, drops the shield and the pending account, and
  // stays in remove mode.
  EXPECT_EQ(owner_->log, Log{"removalCancelled"});
  EXPECT_TRUE(selector->isRemoving());
  EXPECT_FALSE(selector->removeShieldView());
  EXPECT_FALSE(selector->identityPendingRemoval());
  // The abandoned removal's late answer changes nothing.
  owner_->removals[0](std::nullopt);
  settle();
  EXPECT_TRUE(selector->isRemoving());
  // All three accounts are still listed, because the late answer for the cancelled removal was not
  // applied.
  EXPECT_EQ(selector->orderedIdentities().size(), 3u);
}

// In remove mode a tap on a row does nothing, except with the screen reader running, where the row
// stands for its remove button (which the reader cannot reach on its own) and asks to confirm.
TEST_F(SSOAccountSelectorTest, ARowTappedInRemoveModeAsksToConfirmOnlyWithTheScreenReaderRunning) {
  // The accessibility bus is shared, so the test turns the reader back off once the loop ends.
  auto& bus = platform::ui::AccessibilityBus::shared();
  for (bool readerRunning : {false, true}) {
    SCOPED_TRACE(readerRunning);
    bus.setVoiceOverRunning(readerRunning);
    owner_->alerts.clear();
    auto selector = pushed();
    selector->toggleRemove();
    tap(*selector, 1);
    if (readerRunning) {
      EXPECT_EQ(owner_->log, Log{"alert"});
      ASSERT_EQ(owner_->alerts.size(), 1u);
      EXPECT_EQ(owner_->alerts[0]->title(), "ben@zmail.com");
    } else {
      EXPECT_EQ(owner_->log, Log{});
    }
    EXPECT_TRUE(selector->isRemoving());
    // Even with the reader running, the tap only asks to confirm; nothing is pending until the
    // alert is confirmed.
    EXPECT_FALSE(selector->identityPendingRemoval());
  }
  bus.setVoiceOverRunning(false);
}

TEST_F(SSOAccountSelectorTest, ARemovalsAnswerCountsOnceOnTheMainQueue) {
  struct Case {
    const char* name;
    std::optional<platform::Error> error;
    bool staysInRemoveMode;
  };
  const Case cases[] = {
      {"failed", platform::Error("test", 1), true},
      {"removed", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner_->removals.clear();
    auto selector = pushed();
    selector->toggleRemove();
    selector->removeIdentity(accounts[1]);
    ASSERT_EQ(owner_->removals.size(), 1u);
    // The answer is applied on the main queue, so right after the call the shield is still up.
    owner_->removals[0](c.error);
    EXPECT_TRUE(selector->removeShieldView());  // not before the main queue turns
    settle();
    EXPECT_FALSE(selector->removeShieldView());
    EXPECT_FALSE(selector->identityPendingRemoval());
    // A failed removal stays in remove mode and a completed one leaves it. In both cases the right
    // bar item is enabled again.
    EXPECT_EQ(selector->isRemoving(), c.staysInRemoveMode);
    EXPECT_TRUE(selector->navigationItem()->rightBarButtonItem()->isEnabled());
    // A second answer is not used.
    selector->toggleRemove();
    const bool removing = selector->isRemoving();
    owner_->removals[0](std::nullopt);
    settle();
    EXPECT_EQ(selector->isRemoving(), removing);
  }
}

TEST_F(SSOAccountSelectorTest, LeavingTheScreenDuringARemovalCancelsItThenTellsTheOwner) {
  // A real navigation stack, with a root under the selector, lets the pop below leave the screen
  // the way a user would.
  auto root = std::make_shared<platform::ui::ViewController>();
  auto navigation = std::make_shared<platform::ui::NavigationController>();
  navigation->pushViewController(root, false);
  window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
  window_->makeKeyAndVisible();
  window_->setRootViewController(navigation);
  auto selector =
      SSOAccountSelectorViewController::make(service_, true, true, 30, false, std::nullopt, accounts[0], owner_);
  navigation->pushViewController(selector, false);
  settle();
  selector->toggleRemove();
  selector->removeIdentity(accounts[2]);
  owner_->log.clear();
  navigation->popViewController(false);
  settle();
  // The pending removal is cancelled and reported before the owner hears the selector will
  // dismiss.
  EXPECT_EQ(owner_->log, (Log{"removalCancelled", "willDismiss ada"}));
  EXPECT_FALSE(selector->removeShieldView());
}

TEST_F(SSOAccountSelectorTest, ARefreshThatFindsNoAccountsLeavesRemoveMode) {
  auto selector = pushed();
  selector->toggleRemove();
  ASSERT_TRUE(selector->isRemoving());
  for (const auto& identity : accounts) {
    std::optional<platform::Error> error;
    // Every account is removed from the keychain and the cache is marked stale, so the next read
    // of identities finds none.
    ASSERT_TRUE(SSOKeychain::removeIdentity(*identity, error));
  }
  service_->setAreIdentitiesStale(true);
  (void)service_->identities();  // announces the change, which refreshes the selector
  settle();
  EXPECT_TRUE(selector->orderedIdentities().empty());
  EXPECT_FALSE(selector->isRemoving());
  EXPECT_FALSE(selector->navigationItem()->rightBarButtonItem());
  // In the layout text each A is an account row, + is the add row and M is the manage row. With no
  // accounts only the add row is left, and with nothing to manage the right bar item is gone.
  EXPECT_EQ(layout(*selector), "+ | S");
}

TEST_F(SSOAccountSelectorTest, TheManageRowAndButtonFollowTheConfiguration) {
  struct Case {
    const char* name;
    bool manageOption;
    bool disabled;
    std::string rows;
    bool button;
  };
  // A manage button appears only with the option off and management enabled, and a manage row only
  // with the option on and management enabled. Disabling management removes both.
  const Case cases[] = {
      {"manage button", false, false, "AAA+ | S", true},
      {"manage row", true, false, "AAA+M | S", false},
      {"management disabled", true, true, "AAA+ | S", false},
      {"management disabled, button", false, true, "AAA+ | S", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configuration_->setEnableManageOptionInAccountSelector(c.manageOption);
    auto selector =
        SSOAccountSelectorViewController::make(service_, true, true, 30, false, std::nullopt, accounts[0], owner_);
    selector->setDisableAccountManagement(c.disabled);
    show(selector);
    EXPECT_EQ(layout(*selector), c.rows);
    EXPECT_EQ(selector->navigationItem()->rightBarButtonItem() != nullptr, c.button);
    if (c.manageOption && !c.disabled) {
      // The manage row comes after the three accounts and the add row, at item 4, and a tap on it
      // reaches the owner.
      EXPECT_EQ(selector->manageAccountsIndexPath(), IndexPath::forItem(4, 0));
      tap(*selector, 4);
      EXPECT_EQ(owner_->log, Log{"manage"});
    }
  }
  configuration_->setEnableManageOptionInAccountSelector(false);
}

TEST_F(SSOAccountSelectorTest, RemoveModeKeepsTheManageRowAfterTheAccountsAndItsTapRouted) {
  configuration_->setEnableManageOptionInAccountSelector(true);
  auto selector = pushed();
  selector->toggleRemove();
  settle();
  // In remove mode the add row and the second section are gone, and the manage row moves up to
  // item 3 right after the accounts.
  EXPECT_EQ(layout(*selector), "AAAM");
  EXPECT_EQ(selector->addAccountIndexPath(), std::nullopt);
  EXPECT_EQ(selector->manageAccountsIndexPath(), IndexPath::forItem(3, 0));
  for (const auto& row : {0, 1, 2})
    EXPECT_TRUE(std::static_pointer_cast<SSOAccountSelectorIdentityContentViewObject>(
                    selector->model()->itemAtIndexPath(IndexPath::forItem(row, 0)))
                    ->isEditing());
  tap(*selector, 3);
  EXPECT_EQ(owner_->log, Log{"manage"});
  selector->toggleRemove();
  settle();
  // Leaving remove mode brings back the add row at 3, the manage row at 4 and the second section,
  // and item 3 now adds an account.
  EXPECT_EQ(layout(*selector), "AAA+M | S");
  EXPECT_EQ(selector->addAccountIndexPath(), IndexPath::forItem(3, 0));
  EXPECT_EQ(selector->manageAccountsIndexPath(), IndexPath::forItem(4, 0));
  tap(*selector, 3);
  EXPECT_EQ(owner_->log, Log{"add (0,3)"});
  configuration_->setEnableManageOptionInAccountSelector(false);
}

TEST_F(SSOAccountSelectorTest, ARefreshFetchesEachStaleProfileOnceAndFiltersFailuresToo) {
  auto selector = pushed();
  // Every profile older than a microsecond is stale.
  service_->profileSource()->setProfileRefreshInterval(1e-6);
  struct Case {
    const char* name;
    accountprovider::CannedFailure failure;
    int filtered;
  };
  const Case cases[] = {
      {"fetched", accountprovider::CannedFailure::None, 3},
      {"an answer that is not JSON", accountprovider::CannedFailure::BadJSON, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setBehaviour([&](accountprovider::Behaviour& behaviour) { behaviour.peopleFailure = c.failure; });
    // Waiting 2 ms makes every cached profile older than the one-microsecond interval set above.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto before = peopleRequests();
    owner_->filterQuestions = 0;
    selector->refreshProfiles();
    // Waits, with a limit of 20, until three new people requests have arrived, one for each
    // account.
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return peopleRequests() >= before + 3; }, 20));
    // Running the loop a further 20 times gives any duplicate fetch time to appear before the
    // count is checked for exactly three.
    for (int i = 0; i < 20; ++i) settle();
    EXPECT_EQ(peopleRequests(), before + 3);
    // The owner's filter is asked once per account even when the answer is not JSON.
    EXPECT_EQ(owner_->filterQuestions, c.filtered);
  }
}

TEST(SSOInvalidGrant, OnlyAJSONObjectNamingInvalidGrantCounts) {
  using platform::json::Value;
  struct Case {
    const char* name;
    std::optional<std::any> json;
    bool invalidGrant;
  };
  const Case cases[] = {
      {"invalid_grant", std::any(platform::json::makeObject({{"error", Value("invalid_grant")}})), true},
      {"another error", std::any(platform::json::makeObject({{"error", Value("server_error")}})), false},
      {"error not a text", std::any(platform::json::makeObject({{"error", Value(5)}})), false},
      {"no error member", std::any(platform::json::makeObject({})), false},
      {"null object", std::any(std::shared_ptr<platform::json::Object>()), false},
      {"json is a text", std::any(std::string("{\"error\":\"invalid_grant\"}")), false},
      {"no json", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::InfoDictionary info;
    // The JSON key is added only when the case has one; every error is built with status 400.
    if (c.json) info[kSSOErrorJSONKey] = *c.json;
    EXPECT_EQ(SSOIsInvalidGrantError(platform::Error("com.zantor.HTTPStatus", 400, info)), c.invalidGrant);
  }
}

}  // namespace
