// The flows that add an account through the web sign-in, as one outcome table over the stand-in
// provider's pages: straight to the web sign-in without accounts, the add-account row of each
// selector, the close button (also while the screen still slides in), the host's filter rejecting
// the new account; then the cancel before
// the web sign-in screen exists, the service's dialogs through the alert slot, and the alert slot
// itself.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "SSOAuth/SSOResources.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/control/control.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"
#include "uikit/Dialogs/ZANDialogView.h"

namespace {

using ssoui_test::InterfaceControllerTest;

// A host whose filter refuses Dan. Before the refusal is answered it runs `beforeRefusal` (the test
// has the provider's page sign in Ben from then on), and for each account it is asked about it
// notes the web sign-in screen that brought the account and that screen's navigation controller.
class RefusingHost : public ssoui_test::RecordingHost {
 public:
  explicit RefusingHost(std::function<void()> beforeRefusal) : beforeRefusal_(std::move(beforeRefusal)) {
    verdicts["dan"] = 2;
  }
  void interfaceControllerShouldFilterIdentity(SSOInterfaceController& controller, const ssoui_test::Identity& identity,
                                               const SSOProfilePtr& profile,
                                               SSOAccountFilterCallback callback) override {
    const auto& context = controller.signInContext();
    const auto screen = context ? context->signInViewController : nullptr;
    if (!screen) missingScreen = true;
    screens.push_back(screen);
    navigations.push_back(screen ? screen->navigationController() : nullptr);
    const bool refused = ssoui_test::nameOf(identity) == "dan";
    if (refused && beforeRefusal_) beforeRefusal_();
    RecordingHost::interfaceControllerShouldFilterIdentity(controller, identity, profile, std::move(callback));
    if (refused) ++refusals;
  }
  // Whether the first two accounts came from two different screens in two navigation controllers.
  bool secondScreenInNavigationOfItsOwn() const {
    const auto differ = [](const auto& a, const auto& b) { return a.owner_before(b) || b.owner_before(a); };
    return !missingScreen && screens.size() == 2 && differ(screens[0], screens[1]) &&
           differ(navigations[0], navigations[1]);
  }

  std::vector<std::weak_ptr<platform::ui::ViewController>> screens;
  std::vector<std::weak_ptr<platform::ui::ViewController>> navigations;
  bool missingScreen = false;
  int refusals = 0;

 private:
  std::function<void()> beforeRefusal_;
};

class SSOInterfaceControllerAddAccountTest : public InterfaceControllerTest {
 public:
  // Makes the host one that refuses Dan and has the page sign in Ben once it has.
  std::shared_ptr<RefusingHost> refusingDan() {
    auto host = std::make_shared<RefusingHost>([this] { approve("1002"); });
    host_ = host;
    if (controller_) controller_->setDelegate(host_);
    return host;
  }
  // Starts adding an account with Dan refused and turns the main loop, without moving the animation
  // clock, until the refusal has been answered: the sign-in screens are then still coming up.
  std::shared_ptr<RefusingHost> refuseDanWhileTheScreensComeUp() {
    auto host = refusingDan();
    approve("1004");
    controllerWith(0);
    controller_->startAddAccountShowingCancelButton(true, signInRecorder());
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return host->refusals > 0; }, 20));
    return host;
  }
  // The provider's sign-in page signs in the account it approves as soon as it loads: the user
  // stand-in "signs in as" an account by having the provider approve it.
  void approve(const char* userID) {
    provider_->setApprovingAccount(userID ? std::optional<std::string>(userID) : std::nullopt);
  }
  std::shared_ptr<ZANAlertView> shownAlert() {
    auto modals = ZANModalWindowController::sharedController();
    const auto& stack = modals->modalViewStack();
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<ZANAlertView>(stack.back());
  }
};

struct AddAccountCase {
  const char* name;
  std::size_t accounts;
  const char* approved;  // the account the provider's page signs in (none: it refuses)
  std::function<void(InterfaceControllerTest&)> setUp;
  std::function<void(SSOInterfaceControllerAddAccountTest&)> play;
  const char* outcome;
};

}  // namespace

TEST_F(SSOInterfaceControllerAddAccountTest, EachWayOfAddingAnAccountEndsAsTheUserLeftIt) {
  using T = SSOInterfaceControllerAddAccountTest;
  auto none = [](InterfaceControllerTest&) {};
  const AddAccountCase cases[] = {
      {"sign-in without accounts goes straight to the web sign-in, with its close button", 0, "1004", none,
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         auto screen = t.webSignInScreen();
         ASSERT_TRUE(screen);
         EXPECT_FALSE(t.selector());
         EXPECT_TRUE(screen->closeItem());
         ASSERT_TRUE(t.controller_->navigationController());
         EXPECT_EQ(t.controller_->navigationController()->topViewController(), screen);
       },
       "(dan, nil)"},
      {"a host that declines a cancel button gets a web sign-in without a close button", 0, "1004",
       [](InterfaceControllerTest& t) { t.host_->cancelButton = false; },
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         auto screen = t.webSignInScreen();
         ASSERT_TRUE(screen);
         EXPECT_FALSE(screen->closeItem());
       },
       "(dan, nil)"},
      {"a host that pushes gets the web sign-in screen too, and no navigation controller is made", 0, "1004",
       [](InterfaceControllerTest& t) {
         t.host_->takesPushes = true;
         t.host_->takesDismissals = true;
       },
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         auto screen = t.webSignInScreen();
         ASSERT_TRUE(screen);
         EXPECT_FALSE(t.controller_->navigationController());
         ASSERT_EQ(t.host_->pushed.size(), 1u);
         EXPECT_EQ(t.host_->pushed[0], screen);
       },
       "(dan, nil)"},
      {"the close button of a direct add-account flow", 0, nullptr, none,
       [](T& t) {
         t.controller_->startAddAccountShowingCancelButton(true, t.signInRecorder());
         auto screen = t.webSignInShown();
         ASSERT_TRUE(screen && screen->closeItem());
         screen->closeItem()->sendAction();
       },
       "(none, -204)"},
      {"the close button while the web sign-in still slides in, its page signing Dan in as it loads", 0, "1004", none,
       [](T& t) {
         t.controller_->startAddAccountShowingCancelButton(true, t.signInRecorder());
         // The animation clock stands still: the screen is on its way up while its page loads.
         std::shared_ptr<SSOSignInViewController> screen;
         ASSERT_TRUE(platform::runMainLoopUntil(
             [&] {
               const auto& context = t.controller_->signInContext();
               screen = context ? std::dynamic_pointer_cast<SSOSignInViewController>(context->signInViewController) : nullptr;
               return screen && screen->webView() && screen->webView()->isLoading();
             },
             20));
         ASSERT_TRUE(screen->closeItem());
         screen->closeItem()->sendAction();
       },
       "(none, -204)"},
      {"the filter's verdict 2 shows its dialog and starts the web sign-in again", 0, "1004", none,
       [](T& t) {
         // Ben is approved before Dan's refusal is answered: the new sign-in's page signs Ben in.
         const auto host = t.refusingDan();
         t.controller_->startAddAccountShowingCancelButton(true, t.signInRecorder());
         ASSERT_TRUE(t.settleUntil([&] { return t.shownAlert() != nullptr; }));
         auto alert = t.shownAlert();
         EXPECT_EQ(alert->title(), "Not here");
         EXPECT_EQ(alert->subtitle(), "dan cannot be used in Vell");
         // Ben came from a second web sign-in screen.
         ASSERT_TRUE(t.settleUntil([&] { return host->screens.size() == 2; }));
         EXPECT_TRUE(host->secondScreenInNavigationOfItsOwn());
         EXPECT_EQ(host->refusals, 1);
       },
       "(ben, nil)"},
      {"the add row of a pushed selector pushes onto the same navigation controller", 3, "1004", none,
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         t.settle();
         const auto navigation = t.controller_->navigationController();
         t.tapAddAccount();
         auto screen = t.webSignInScreen();
         ASSERT_TRUE(screen);
         EXPECT_EQ(t.controller_->navigationController(), navigation);
         EXPECT_EQ(navigation->viewControllers().size(), 2u);
         EXPECT_FALSE(screen->closeItem());
       },
       "(dan, nil)"},
      {"the add row of a bottom sheet: the web sign-in with a close button in a navigation of its own", 3, "1004",
       [](InterfaceControllerTest& t) { t.host_->appearance = kSSOAccountSelectorAppearanceBottomSheet; },
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         t.settle();
         t.tapAddAccount();
         auto screen = t.webSignInScreen();
         ASSERT_TRUE(screen);
         EXPECT_TRUE(screen->closeItem());
         EXPECT_FALSE(t.controller_->bottomSheetController() && t.controller_->bottomSheetController()->presentingViewController());
       },
       "(dan, nil)"},
      {"closing the web sign-in of a bottom sheet's add row ends the flow as cancelled", 3, nullptr,
       [](InterfaceControllerTest& t) { t.host_->appearance = kSSOAccountSelectorAppearanceBottomSheet; },
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         t.settle();
         t.tapAddAccount();
         auto screen = t.webSignInShown();
         ASSERT_TRUE(screen && screen->closeItem());
         screen->closeItem()->sendAction();
       },
       "(none, -204)"},
      {"a switch to an account added in the selector", 3, "1004", none,
       [](T& t) {
         t.controller_->startSwitchAccount(t.service_->identitiesSortedForDisplay()[0], t.switchRecorder());
         t.settle();
         t.tapAddAccount();
       },
       "(ada, dan, nil)"},
      {"adding from a multiple selector returns to the list with the account chosen and ends no flow", 3, "1004", none,
       [](T& t) {
         t.controller_->startMultipleSignIn(t.multipleRecorder());
         t.settle();
         auto selector = t.selector();
         t.tapAddAccount();
         ASSERT_TRUE(t.webSignInScreen());
         ASSERT_TRUE(t.settleUntil([&] {
           return t.controller_->navigationController()->topViewController() == selector && !t.controller_->signInContext();
         }));
         t.settle();
         EXPECT_TRUE(t.outcome_->calls.empty());
         EXPECT_EQ(ssoui_test::namesOf(selector->selectedIdentities()), "[dan]");
         selector->close();
       },
       "([dan], nil)"},
      {"a rejected account from the selector's add row returns to the list", 3, "1004",
       [](InterfaceControllerTest& t) { t.host_->verdicts["dan"] = 2; },
       [](T& t) {
         t.controller_->startSignIn(t.signInRecorder());
         t.settle();
         auto selector = t.selector();
         t.tapAddAccount();
         ASSERT_TRUE(t.settleUntil([&] { return t.controller_->visibleAlertView() != nullptr; }));
         t.settle();
         EXPECT_EQ(t.controller_->navigationController()->topViewController(), selector);
         EXPECT_EQ(t.controller_->visibleAlertView()->title(), "Not here");
         EXPECT_TRUE(t.outcome_->calls.empty());
         t.controller_->visibleAlertView()->dismiss();
         t.tapAccount("cleo");
       },
       "(cleo, nil)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startCase();
    c.setUp(*this);
    forgetAllAccounts();
    approve(c.approved);
    controllerWith(c.accounts);
    c.play(*this);
    expectFlowEnded(c.outcome);
    expectReleased();
    auto modals = ZANModalWindowController::sharedController();
    for (const auto& modal : modals->modalViewStack()) modals->dismissModal(modal);
    settle();
  }
}


// Dan is refused while the sign-in screens are still on their way up (the animation clock stands
// still): the new sign-in waits until they are gone, so that its screen does not go down with them.
TEST_F(SSOInterfaceControllerAddAccountTest, ARefusalWhileTheScreensComeUpRestartsTheSignInOnceTheyAreGone) {
  const auto host = refuseDanWhileTheScreensComeUp();
  ASSERT_EQ(host->refusals, 1);
  const auto leaving = root_->presentedViewController();
  ASSERT_TRUE(leaving && leaving->isBeingPresented());
  EXPECT_FALSE(controller_->signInContext()) << "a new sign-in began under the leaving screens";
  expectFlowEnded("(ben, nil)");
  EXPECT_TRUE(host->secondScreenInNavigationOfItsOwn());
  EXPECT_EQ(host->refusals, 1);
  expectReleased();
}

// A cancel between the refusal and the new sign-in ends the flow as cancelled, with no new sign-in.
TEST_F(SSOInterfaceControllerAddAccountTest, ACancelAfterARefusalEndsTheFlowInsteadOfSigningInAgain) {
  const auto host = refuseDanWhileTheScreensComeUp();
  ASSERT_EQ(host->refusals, 1);
  controller_->cancelAndDismissViewControllersAnimated(true);
  expectFlowEnded("(none, -204)");
  EXPECT_EQ(host->screens.size(), 1u);
  expectReleased();
}

TEST_F(SSOInterfaceControllerAddAccountTest, ACancelBeforeTheWebSignInScreenEndsTheSignInThroughItsCallback) {
  ssoui_test::SilentServer silent;
  NFKOAuth2SignInInternal::setUserInfoHost(silent.host());  // the advice never comes
  controllerWith(0);
  controller_->startAddAccountShowingCancelButton(true, signInRecorder());
  ASSERT_TRUE(settleUntil([&] { return controller_->signInContext() && controller_->signInContext()->signInCallback; }));
  EXPECT_TRUE(controller_->loadingShieldView());
  EXPECT_FALSE(controller_->signInContext()->signInViewController);
  controller_->cancelAndDismissViewControllersAnimated(true);
  ASSERT_TRUE(waitForOutcome());
  settle();
  EXPECT_EQ(outcome_->calls, std::vector<std::string>{"(none, -204)"});
  EXPECT_FALSE(controller_->loadingShieldView());
  EXPECT_FALSE(controller_->isCanceling());
  NFKOAuth2SignInInternal::setUserInfoHost(provider_->host());
  expectReleased();
}

TEST_F(SSOInterfaceControllerAddAccountTest, AFailedAdviceShowsTheServicesDialogThenEndsWithMinus212) {
  setBehaviour([](accountprovider::Behaviour& behaviour) {
    behaviour.authAdviceFailure = accountprovider::CannedFailure::ServerError;
  });
  controllerWith(0);
  controller_->startAddAccountShowingCancelButton(true, signInRecorder());
  ASSERT_TRUE(settleUntil([&] { return controller_->visibleAlertView() != nullptr; }));
  const auto dialog = controller_->visibleAlertView();
  EXPECT_TRUE(outcome_->calls.empty());
  ASSERT_TRUE(dialog->subtitle());
  // The acknowledge button is the dialog's only action; it runs the service's callback.
  ASSERT_EQ(dialog->dialogView()->actions().size(), 1u);
  dialog->dialogView()->actions().at(0).button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(waitForOutcome());
  settle();
  EXPECT_EQ(outcome_->calls, std::vector<std::string>{"(none, -212)"});
  EXPECT_FALSE(controller_->visibleAlertView());
  EXPECT_FALSE(controller_->loadingShieldView());
  expectReleased();
}

TEST_F(SSOInterfaceControllerAddAccountTest, TheAlertSlotShowsOneAlertAtATime) {
  controllerWith(1);
  auto first = ZANAlertView::errorDialog();
  first->setTitle(std::string("First"));
  controller_->showAlertView(first);
  controller_->showAlertView(first);
  settle();
  auto modals = ZANModalWindowController::sharedController();
  EXPECT_EQ(modals->modalViewStack().size(), 1u);
  EXPECT_EQ(controller_->visibleAlertView(), first);

  auto second = ZANAlertView::errorDialog();
  second->setTitle(std::string("Second"));
  controller_->showAlertView(second);
  settle();
  ASSERT_EQ(modals->modalViewStack().size(), 1u);
  EXPECT_EQ(modals->modalViewStack().back(), second);
  EXPECT_EQ(controller_->visibleAlertView(), second);

  // An alert that goes by itself leaves the slot; no error shows nothing.
  second->dismiss();
  settle();
  EXPECT_FALSE(controller_->visibleAlertView());
  controller_->showAlertViewForError(std::nullopt, 27);
  EXPECT_FALSE(controller_->visibleAlertView());
}

TEST_F(SSOInterfaceControllerAddAccountTest, ErrorDialogsNameTheServerOrTheNetworkInsteadOfTheirDetails) {
  controllerWith(1);
  struct ErrorCase {
    platform::Error error;
    std::string subtitle;
  };
  const ErrorCase cases[] = {
      {platform::Error("com.zantor.HTTPStatus", 503), SSOLocalizedString(8)},
      {platform::Error(platform::kURLErrorDomain, -1009), SSOLocalizedString(44)},
      {platform::Error::withDescription("com.zantor.sso", -206, "Odd answer"), "Odd answer"},
  };
  for (const auto& c : cases) {
    controller_->showAlertViewForError(c.error, 27);
    ASSERT_TRUE(controller_->visibleAlertView());
    EXPECT_EQ(controller_->visibleAlertView()->title(), SSOLocalizedString(27));
    EXPECT_EQ(controller_->visibleAlertView()->subtitle(), c.subtitle);
  }
}
