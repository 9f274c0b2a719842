// The selector flows of the interface controller as one outcome table: how each flow shows its
// selector, what each choice of the user reports to the flow's completion (once, on the main
// thread), which accounts end up marked selected, and that the controller, the selector and the
// sign-in context are all let go when the flow ends.
#include <gtest/gtest.h>

#include <cmath>

#include "SSOAuth/Interface/tests/SSOInterfaceControllerFixture.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

namespace {

using platform::ui::ModalPresentationStyle;
using ssoui_test::InterfaceControllerTest;

// Installs a manual clock for each case, so the selection dates a flow writes can be compared with
// one known start time.
class SSOInterfaceControllerSelectorFlowsTest : public InterfaceControllerTest {
 protected:
  void SetUp() override {
    InterfaceControllerTest::SetUp();
    // Set after the base SetUp, and in TearDown cleared only after the base TearDown, so the
    // manual clock stays current for everything the base fixture does.
    platform::setCurrentClock(clock_);
  }
  void TearDown() override {
    InterfaceControllerTest::TearDown();
    platform::setCurrentClock(nullptr);
  }
  // The accounts whose last selection is at or after `since`, in display order.
  std::string markedSince(platform::Date since) {
    // Builds the names joined by single spaces, or an empty string when none qualifies, which is
    // what the cancelled cases expect in their `marked` column.
    std::string names;
    for (const auto& identity : service_->identitiesSortedForDisplay()) {
      const auto used = service_->lastUsedDateForIdentity(*identity);
      // The comparison is at or after: an account stamped exactly at `since` counts. For example,
      // an account tapped while the clock reads `since` is listed, and one stamped 60 s earlier is
      // not.
      if (used && *used >= since) names += (names.empty() ? "" : " ") + ssoui_test::nameOf(identity);
    }
    return names;
  }
  // The clock starts at the present time cut to a whole second, and moves only when a case
  // advances it.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(
      platform::Date::fromSecondsSince1970(std::floor(platform::Date::now().secondsSince1970())));
};

// How the flow's selector was shown.
enum class Shown { OwnNavigation, OwnNavigationFormSheet, BottomSheet, ToHost };

// One row of the table: `setUp` runs before the controller exists, `start` opens the flow, `shown`
// is the expected presentation, `play` acts as the user, `outcome` is the completion's single call
// as text, and `marked` is the expected result of markedSince.
struct Case {
  const char* name;
  std::function<void(InterfaceControllerTest&)> setUp;  // host answers, device
  std::function<void(SSOInterfaceControllerSelectorFlowsTest&)> start;
  Shown shown;
  std::function<void(SSOInterfaceControllerSelectorFlowsTest&)> play;
  const char* outcome;
  const char* marked;  // the accounts the flow marked as selected
};

}  // namespace

TEST_F(SSOInterfaceControllerSelectorFlowsTest, EachChoiceEndsItsFlowOnceAndReleasesTheFlowsObjects) {
  using T = SSOInterfaceControllerSelectorFlowsTest;
  // Shared steps for the rows. The `switch` and `select` steps start from the first account in
  // display order, which the expected outcomes show to be Ada.
  auto noSetUp = [](InterfaceControllerTest&) {};
  auto sheet = [](InterfaceControllerTest& t) { t.host_->appearance = kSSOAccountSelectorAppearanceBottomSheet; };
  auto signIn = [](T& t) { t.controller_->startSignIn(t.signInRecorder()); };
  auto switchFromAda = [](T& t) {
    t.controller_->startSwitchAccount(t.service_->identitiesSortedForDisplay()[0], t.switchRecorder());
  };
  auto multiple = [](T& t) { t.controller_->startMultipleSignIn(t.multipleRecorder()); };
  auto selectFromAda = [](T& t) {
    t.controller_->startSelectAccounts({t.service_->identitiesSortedForDisplay()[0]}, t.selectRecorder());
  };
  auto close = [](T& t) { t.selector()->close(); };

  // The last row removes Ada from the service, so it stays after every row that starts from her.
  const Case cases[] = {
      {"sign-in, pushed list, Ben chosen", noSetUp, signIn, Shown::OwnNavigation, [](T& t) { t.tapAccount("ben"); },
       "(ben, nil)", "ben"},
      {"sign-in, answer 2 is a pushed list", [](InterfaceControllerTest& t) { t.host_->appearance = 2; }, signIn,
       Shown::OwnNavigation, [](T& t) { t.tapAccount("cleo"); }, "(cleo, nil)", "cleo"},
      {"sign-in, tablet: a form sheet", [](InterfaceControllerTest&) {
         // The idiom stays set until the end of the loop body resets the shared interface.
         platform::ui::Interface::shared().setIdiom(platform::ui::UserInterfaceIdiom::Pad);
       },
       signIn, Shown::OwnNavigationFormSheet, [](T& t) { t.tapAccount("ben"); }, "(ben, nil)", "ben"},
      {"sign-in, bottom sheet, Ben chosen", sheet, signIn, Shown::BottomSheet, [](T& t) { t.tapAccount("ben"); },
       "(ben, nil)", "ben"},
      {"sign-in, pushed list closed", noSetUp, signIn, Shown::OwnNavigation, close, "(none, -204)", ""},
      {"sign-in, bottom sheet dismissed from outside", sheet, signIn, Shown::BottomSheet,
       [](T& t) { t.controller_->bottomSheetController()->cancel(); }, "(none, -204)", ""},
      {"sign-in, host pushes and dismisses", [](InterfaceControllerTest& t) {
         // With both set, the selector goes to the host's own navigation controller, and the host
         // takes it down again.
         t.host_->takesPushes = true;
         t.host_->takesDismissals = true;
       },
       signIn, Shown::ToHost, [](T& t) { t.tapAccount("ben"); }, "(ben, nil)", "ben"},
      {"switch from Ada to Ben", noSetUp, switchFromAda, Shown::OwnNavigation, [](T& t) { t.tapAccount("ben"); },
       "(ada, ben, nil)", "ben"},
      {"switch, bottom sheet, Ada to Cleo", sheet, switchFromAda, Shown::BottomSheet, [](T& t) { t.tapAccount("cleo"); },
       "(ada, cleo, nil)", "cleo"},
      {"switch, the signed-in Ada chosen again: a cancel", noSetUp, switchFromAda, Shown::OwnNavigation,
       [](T& t) { t.tapAccount("ada"); }, "(none, none, -204)", ""},
      {"switch, the sign-out row", noSetUp, switchFromAda, Shown::OwnNavigation, [](T& t) { t.tapSignOutRow(); },
       "(ada, none, nil)", ""},
      {"switch closed", noSetUp, switchFromAda, Shown::OwnNavigation, close, "(none, none, -204)", ""},
      {"multiple sign-in, Ben and Cleo chosen", noSetUp, multiple, Shown::OwnNavigation,
       [](T& t) {
         // Each tap adds an account to the choice, and closing the list ends the flow with both
         // accounts.
         t.tapAccount("ben");
         t.tapAccount("cleo");
         t.selector()->close();
       },
       "([ben cleo], nil)", "ben cleo"},
      {"multiple sign-in, cancelled by the host", noSetUp, multiple, Shown::OwnNavigation,
       [](T& t) { t.controller_->cancelAndDismissViewControllersAnimated(true); }, "(none, -204)", ""},
      {"select accounts from Ada, Ben added", noSetUp, selectFromAda, Shown::OwnNavigation,
       [](T& t) {
         t.tapAccount("ben");
         t.selector()->close();
       },
       "([ada], [ada ben], nil)", "ben"},
      {"select accounts from Ada, Ada dropped", noSetUp, selectFromAda, Shown::OwnNavigation,
       [](T& t) {
         // Tapping the already selected Ada deselects her, so the new selection is empty.
         t.tapAccount("ada");
         t.selector()->close();
       },
       "([ada], [], nil)", ""},
      {"select accounts, cancelled by the host", noSetUp, selectFromAda, Shown::OwnNavigation,
       [](T& t) { t.controller_->cancelAndDismissAnimated(false); }, "([ada], none, -204)", ""},
      // Last: Ada leaves the device.
      {"switch closed after Ada was removed meanwhile", noSetUp, switchFromAda, Shown::OwnNavigation,
       [](T& t) {
         bool removed = false;
         // The removal finishes asynchronously, so the list is closed only once its completion has
         // run. The switch then reports Ada signed out rather than a cancel.
         t.service_->forgetIdentity(t.service_->identitiesSortedForDisplay()[0],
                                    [&](std::optional<platform::Error>) { removed = true; });
         ASSERT_TRUE(t.settleUntil([&] { return removed; }));
         t.selector()->close();
       },
       "(ada, none, nil)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before `c.setUp`, because setUp writes to the fresh host that startCase makes.
    startCase();
    c.setUp(*this);
    // Made after setUp, so the controller's delegate is this case's host with its answers already
    // set.
    controllerWith(3);
    c.start(*this);
    settle();
    ASSERT_TRUE(selector()) << "no selector";
    // While a flow runs, the controller holds itself. expectFlowEnded checks that it lets go.
    EXPECT_TRUE(controller_->isRetainingItself());
    {
    // The braces end the hold on the presented screen before `play`, so that hold cannot keep the
    // selector alive when expectReleased checks it.
    const auto presented = root_->presentedViewController();
    switch (c.shown) {
      case Shown::OwnNavigation:
      case Shown::OwnNavigationFormSheet:
        ASSERT_TRUE(controller_->navigationController());
        EXPECT_EQ(presented, controller_->navigationController());
        EXPECT_EQ(controller_->navigationController()->topViewController(), selector());
        // A pushed list fills the screen. On a tablet idiom it is a form sheet instead.
        EXPECT_EQ(presented->modalPresentationStyle(), c.shown == Shown::OwnNavigation ? ModalPresentationStyle::FullScreen
                                                                                       : ModalPresentationStyle::FormSheet);
        break;
      case Shown::BottomSheet:
        EXPECT_FALSE(controller_->navigationController());
        ASSERT_TRUE(controller_->bottomSheetController());
        EXPECT_EQ(presented, controller_->bottomSheetController());
        EXPECT_EQ(selector()->appearance(), kSSOAccountSelectorAppearanceBottomSheet);
        break;
      case Shown::ToHost:
        EXPECT_FALSE(controller_->navigationController());
        EXPECT_EQ(presented, host_->navigation);
        ASSERT_EQ(host_->pushed.size(), 1u);
        EXPECT_EQ(host_->pushed[0], selector());
        break;
    }
    }
    // Moving 60 s ahead puts `started` after every date stamped earlier. Because markedSince keeps
    // dates at or after `started`, only the accounts this case's `play` selects are listed.
    clock_->advance(60);
    const auto started = clock_->now();
    c.play(*this);
    // Checks for a single completion on the main thread, the screens gone, and the controller's
    // self-hold and loading shield gone.
    expectFlowEnded(c.outcome);
    EXPECT_EQ(markedSince(started), c.marked);
    expectReleased();
    // Undoes any idiom a row set, before the next case's setUp.
    platform::ui::Interface::shared().reset();
  }
}
