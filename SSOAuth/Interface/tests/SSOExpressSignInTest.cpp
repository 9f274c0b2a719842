// The express sign-in panel: its frames on the animation clock for each form and screen width, the
// continue title, and what each button reports or starts.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"
#include "SSOAuth/Interface/tests/SSOInterfaceFlowsRecorder.h"
#include "fetcher/NFKSessionFetcher.h"

namespace {

using platform::ui::Rect;
using ssoui_test::Identity;
using Log = std::vector<std::string>;

class RecordingPanelDelegate : public SSOExpressSignInViewControllerDelegate {
 public:
  void expressSignInViewControllerDidSignInIdentity(SSOExpressSignInViewController&, Identity identity,
                                                    std::optional<platform::Error> error) override {
    // Each report becomes one line: the account's name, then the error code when there is one.
    log.push_back("identity " + ssoui_test::nameOf(identity) + (error ? " error " + std::to_string(error->code()) : ""));
  }
  void expressSignInViewControllerDidSignInIdentities(SSOExpressSignInViewController&, const std::vector<Identity>& identities,
                                                      std::optional<platform::Error> error) override {
    log.push_back("identities " + ssoui_test::RecordingOwner::names(identities) + (error ? " error" : ""));
  }
  // The skip report is sent only when this returns true, which lets a test switch it off.
  bool respondsToExpressSignInViewControllerDidSkipSignIn() const override { return answersSkip; }
  void expressSignInViewControllerDidSkipSignIn(SSOExpressSignInViewController&) override { log.push_back("skip"); }

  bool answersSkip = true;
  Log log;
};

class SSOExpressSignInTest : public ssoui_test::SelectorTest {
 protected:
  std::shared_ptr<SSOExpressSignInViewController> shown(std::size_t accounts, bool multiple, double width = 320,
                                                        bool skip = false) {
    // Every call builds a new service with the given number of accounts and a new panel in a
    // 480-point-high window of the given width, then settles three times so the panel's animations
    // have ended before frames are read.
    service = serviceWith(accounts);
    panel = SSOExpressSignInViewController::make(service, multiple);
    panel->setSignInDelegate(delegate);
    panel->setInterfaceFlowsFactory(flows.factory());
    panel->setShowSkipButton(skip);
    window_ = std::make_shared<platform::ui::Window>(Rect{0, 0, width, 480});
    window_->makeKeyAndVisible();
    window_->setRootViewController(panel);
    for (int i = 0; i < 3; ++i) settle();
    return panel;
  }
  void press(const std::shared_ptr<KRVButton>& button) {
    // The log is cleared first so it holds only what this press reports.
    delegate->log.clear();
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
  }
  // The title as set (the button shows it upper-cased).
  std::string continueTitle() const { return panel->continueButton()->accessibilityLabel().value_or("?"); }

  std::shared_ptr<SSOService> service;
  std::shared_ptr<SSOExpressSignInViewController> panel;
  std::shared_ptr<RecordingPanelDelegate> delegate = std::make_shared<RecordingPanelDelegate>();
  ssoui_test::RecordingFlows flows;
};

TEST_F(SSOExpressSignInTest, TheFramesFollowTheFormTheSkipButtonAndTheWidth) {
  const struct {
    const char* what;
    std::size_t accounts;
    bool multiple, skip;
    double width;
    Rect panel, continueButton;
    std::optional<Rect> skipButton;
  } cases[] = {
      // No account: the button is centred in the panel, floor(P / 2) - 18 - s.
      {"no account", 0, false, false, 320, {0, 336, 320, 144}, {16, 54, 288, 36}, std::nullopt},
      {"no account, skip", 0, false, true, 320, {0, 290, 320, 190}, {16, 95 - 18 - 46, 288, 36}, Rect{16, 144, 288, 36}},
      {"an account", 1, false, false, 320, {0, 336, 320, 144}, {16, 84, 288, 36}, std::nullopt},
      {"an account, skip", 1, false, true, 320, {0, 290, 320, 190}, {16, 84, 288, 36}, Rect{16, 144, 288, 36}},
      // Wider screens centre 320 points of content; narrower ones use the full width.
      {"an account, wide", 1, false, false, 768, {0, 336, 768, 144}, {240, 84, 288, 36}, std::nullopt},
      {"an account, narrow", 1, false, false, 300, {0, 336, 300, 144}, {16, 84, 268, 36}, std::nullopt},
      {"multiple", 3, true, false, 320, {0, 204, 320, 276}, {16, 216, 288, 36}, std::nullopt},
      {"multiple, skip, wide", 3, true, true, 375, {0, 158, 375, 322}, {43, 216, 288, 36}, Rect{43, 276, 288, 36}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shown(c.accounts, c.multiple, c.width, c.skip);
    EXPECT_EQ(panel->expressView()->frame(), c.panel);
    // The background fills the window above the panel: 480 - 144 = 336 points high.
    EXPECT_EQ(panel->backgroundView()->frame(), (Rect{0, 0, c.width, 480 - c.panel.height()}));
    EXPECT_EQ(panel->continueButton()->frame(), c.continueButton);
    EXPECT_EQ(panel->skipButton()->isHidden(), !c.skip);
    if (c.skipButton) {
      EXPECT_EQ(panel->skipButton()->frame(), *c.skipButton);
    }
    const double w = std::min(c.width, 320.0), x = std::floor((c.width - w) / 2);
    if (c.multiple) {
      const double s = c.skip ? 46 : 0;
      // The selector takes the panel less 76 points and less the skip space; for example 276 - 76
      // = 200. The 57-point gradient sits just above those 76 points: 276 - 133 = 143.
      EXPECT_EQ(panel->accountSelector()->view()->frame(), (Rect{x, 0, w, c.panel.height() - 76 - s}));
      EXPECT_EQ(panel->gradientView()->frame(), (Rect{x, c.panel.height() - 133 - s, w, 57}));
    } else {
      const bool row = c.accounts > 0;
      EXPECT_EQ(panel->contentView()->isHidden(), !row);
      EXPECT_EQ(panel->expandButton()->isHidden(), !row);
      if (row) {
        EXPECT_DOUBLE_EQ(panel->contentView()->frame().minX(), x);
        EXPECT_DOUBLE_EQ(panel->contentView()->frame().width(), w - 24);
        // The 48-point expand button starts 28 points inside the content view's right edge, so it
        // overhangs that edge by 20.
        EXPECT_EQ(panel->expandButton()->frame(), (Rect{panel->contentView()->frame().maxX() - 28, 32, 48, 48}));
      }
    }
  }
}

TEST_F(SSOExpressSignInTest, TurningTheSkipButtonOffShrinksThePanelAgain) {
  shown(1, false, 320, true);
  // With skip on the panel is 190 high; switching skip off must bring it back to 144 and hide the
  // button.
  EXPECT_DOUBLE_EQ(panel->expressView()->frame().height(), 190);
  panel->setShowSkipButton(false);
  settle();
  EXPECT_DOUBLE_EQ(panel->expressView()->frame().height(), 144);
  EXPECT_TRUE(panel->skipButton()->isHidden());
}

TEST_F(SSOExpressSignInTest, WithNoAccountContinueReadsSignInAndStartsTheFullSignInWhoseCancelsAreNotReported) {
  shown(0, false);
  EXPECT_EQ(continueTitle(), SSOLocalizedString(SSOStringIDButtonSignIn));
  const struct {
    const char* what;
    std::optional<platform::Error> error;
    bool signedIn;
    Log reported;
  } cases[] = {
      {"cancelled, screens gone", SSOService::errorForCancelWithDismissal(true), false, {}},
      {"cancelled, screens up", SSOService::errorForCancelWithDismissal(false), false, {}},
      {"failed", platform::Error(kNFKSessionFetcherStatusDomain, 500), false, {"identity none error 500"}},
      {"signed in", std::nullopt, true, {"identity ada"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    flows.started.clear();
    press(panel->continueButton());
    // The full sign-in starts with options 0, and the test answers it through the recorded
    // completion.
    ASSERT_EQ(flows.flows(), Log{"signIn options=0"});
    // Cancels are not reported whether or not the screens were dismissed; any other error is
    // reported with its code, and a success reports the account.
    flows.started[0].completion(c.signedIn ? accounts_[0] : nullptr, c.error);
    EXPECT_EQ(delegate->log, c.reported);
  }
}

TEST_F(SSOExpressSignInTest, WithAnAccountContinueReportsItAndReadsTheGivenNameOnceTheProfileAnswers) {
  shown(3, false);
  const auto recent = service->recentlySelectedIdentity();
  ASSERT_TRUE(recent);
  // Waits until the title differs from localized string 23, then expects it to name the account's
  // given name.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return continueTitle() != SSOLocalizedString(23); }, 20));
  const auto given = SSOProfileSource::primaryGivenNameForProfile(service->profileSource()->cachedProfileForIdentity(recent));
  ASSERT_TRUE(given);
  EXPECT_EQ(continueTitle(), "Continue as " + *given);
  press(panel->continueButton());
  EXPECT_EQ(delegate->log, Log{"identity " + ssoui_test::nameOf(recent)});
  // With an account offered, continue reports that account at once and starts no flow.
  EXPECT_TRUE(flows.started.empty());

  // Another account offered: the row and the report follow it.
  panel->setExpressIdentity(accounts_[2]);
  EXPECT_EQ(panel->contentObject()->identity(), accounts_[2]);
  press(panel->continueButton());
  EXPECT_EQ(delegate->log, Log{"identity cleo"});
  panel->setExpressIdentity(nullptr);
  EXPECT_EQ(panel->contentObject()->identity(), recent);
}

TEST_F(SSOExpressSignInTest, ExpandReportsOnlyAChosenAccount) {
  shown(1, false);
  const struct {
    const char* what;
    std::optional<platform::Error> error;
    bool chosen;
    Log reported;
  } cases[] = {
      {"cancelled", SSOService::errorForCancelWithDismissal(true), false, {}},
      {"failed", platform::Error(platform::kURLErrorDomain, -1009), false, {}},
      {"chosen", std::nullopt, true, {"identity ben"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    flows.started.clear();
    press(panel->expandButton());
    // Expanding starts the sign-in with options 1, and only an account actually chosen is
    // reported.
    ASSERT_EQ(flows.flows(), Log{"signIn options=1"});
    flows.started[0].completion(c.chosen ? accounts_[1] : nullptr, c.error);
    EXPECT_EQ(delegate->log, c.reported);
  }
}

TEST_F(SSOExpressSignInTest, MultipleSelectionReadsContinueAndReportsTheSelectionEvenWhenEmpty) {
  shown(3, true);
  EXPECT_EQ(continueTitle(), SSOLocalizedString(SSOStringIDButtonContinueSignInDefault));
  ASSERT_TRUE(panel->accountSelector());
  EXPECT_TRUE(panel->accountSelector()->disableAccountManagement());
  EXPECT_EQ(panel->accountSelector()->parentViewController(), panel);
  // The gradient over the list takes no touches.
  EXPECT_FALSE(panel->gradientView()->isUserInteractionEnabled());
  press(panel->continueButton());
  // Continue reports the current selection even when no account is selected.
  EXPECT_EQ(delegate->log, Log{"identities []"});
  // The selector's add row adds through the flows and selects the new account.
  const auto add = panel->accountSelector()->addAccountIndexPath();
  ASSERT_TRUE(add);
  panel->accountSelector()->collectionView()->tapItemAtIndexPath(*add);
  settle();
  // The add row starts the add-account flow; its completion with a new account selects it, so the
  // next continue reports that account.
  ASSERT_EQ(flows.flows(), Log{"addAccount cancel=yes"});
  flows.started[0].completion(accounts_[1], std::nullopt);
  settle();
  press(panel->continueButton());
  EXPECT_EQ(delegate->log, Log{"identities [ben]"});
}

TEST_F(SSOExpressSignInTest, SkipIsReportedOnlyToADelegateThatAnswersIt) {
  shown(1, false, 320, true);
  press(panel->skipButton());
  EXPECT_EQ(delegate->log, Log{"skip"});
  delegate->answersSkip = false;
  press(panel->skipButton());
  // Once the delegate stops answering, pressing skip reports nothing.
  EXPECT_EQ(delegate->log, Log{});
}

}  // namespace
