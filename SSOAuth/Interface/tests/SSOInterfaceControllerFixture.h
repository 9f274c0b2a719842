// The stage of the interface controller's tests: the stand-in provider with its three accounts
// (Ada, Ben, Cleo) and a fourth one that only signs in on the provider's page (Dan), a host screen
// as the root of a visible 320 x 480 window, a host delegate that records what it is told and
// answers as the test sets, recorders for every completion shape, and a watch on the objects a flow
// must let go of when it ends.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/Interface/tests/SSOAccountSelectorFixture.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "tools/accountprovider/user_stand_in.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/window/interface.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace ssoui_test {

using ViewControllerPtr = std::shared_ptr<platform::ui::ViewController>;

// The account's name by its user id (an account removed from the device has no e-mail any more).
inline std::string who(const Identity& identity) {
  if (!identity) return "none";
  static const std::map<std::string, std::string> kNames = {
      {"1001", "ada"}, {"1002", "ben"}, {"1003", "cleo"}, {"1004", "dan"}, {"1005", "eve"}};
  const auto found = kNames.find(identity->userID().value_or(""));
  return found == kNames.end() ? nameOf(identity) : found->second;
}

inline std::string namesOf(const std::optional<std::vector<Identity>>& identities) {
  if (!identities) return "none";
  std::string text = "[";
  for (const auto& identity : *identities) {
    if (text.size() > 1) text += ' ';
    text += who(identity);
  }
  return text + "]";
}

inline std::string errorText(const std::optional<platform::Error>& error) {
  return error ? std::to_string(error->code()) : std::string("nil");
}

// A completion's calls as text, and whether each ran on the main thread.
struct Outcome {
  std::vector<std::string> calls;
  bool offMainThread = false;
  void add(std::string call) {
    if (std::this_thread::get_id() != mainThread) offMainThread = true;
    calls.push_back(std::move(call));
  }
  std::string last() const { return calls.empty() ? std::string("(not called)") : calls.back(); }
  std::thread::id mainThread = std::this_thread::get_id();
};

// A loopback port that takes connections and never answers: a request to it waits.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no silent port";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string host() const { return "localhost:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class RecordingHost : public SSOInterfaceControllerDelegate {
 public:
  ViewControllerPtr presentingViewControllerForInterfaceController(SSOInterfaceController&) override { return presenting; }
  // A host that pushes shows the screens in a navigation controller of its own.
  bool interfaceControllerPushViewController(SSOInterfaceController&, const ViewControllerPtr& controller) override {
    if (!takesPushes) return false;
    pushed.push_back(controller);
    log.push_back("push");
    if (navigation) {
      navigation->pushViewController(controller, true);
    } else if (auto window = platform::ui::keyWindow()) {
      navigation = std::make_shared<platform::ui::NavigationController>();
      navigation->pushViewController(controller, false);
      window->rootViewController()->presentViewController(navigation, true);
    }
    return true;
  }
  bool interfaceControllerDismissPushedViewControllersSelectedAccounts(SSOInterfaceController&, const Identities& selected,
                                                                       bool animated) override {
    if (!takesDismissals) return false;
    log.push_back("dismiss " + RecordingOwner::names(selected));
    pushed.clear();
    if (auto shown = std::move(navigation))
      SSOInterfaceController::dismissWhenPossible(shown->presentingViewController(), shown, animated, [] {});
    return true;
  }
  void interfaceControllerDidDismissPushedViewControllers(SSOInterfaceController&) override { ++dismissals; }
  std::optional<std::int64_t> interfaceControllerAccountSelectorAppearance(SSOInterfaceController&) override {
    return appearance;
  }
  std::optional<bool> interfaceControllerShouldDisplayCancelButton(SSOInterfaceController&) override {
    return cancelButton;
  }
  bool respondsToShouldFilterIdentity() const override { return !verdicts.empty(); }
  void interfaceControllerShouldFilterIdentity(SSOInterfaceController&, const Identity& identity, const SSOProfilePtr&,
                                               SSOAccountFilterCallback callback) override {
    const auto found = verdicts.find(nameOf(identity));
    if (found == verdicts.end()) return callback(identity, kSSOAccountFilterVerdictAccept, std::nullopt, std::nullopt);
    callback(identity, found->second, std::string("Not here"), nameOf(identity) + " cannot be used in Vell");
  }

  ViewControllerPtr presenting;
  std::optional<std::int64_t> appearance;
  std::optional<bool> cancelButton;
  bool takesPushes = false;
  bool takesDismissals = false;
  std::vector<ViewControllerPtr> pushed;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::map<std::string, std::int64_t> verdicts;
  std::vector<std::string> log;
  int dismissals = 0;
};

// Members are public: the tests' tables play the user through lambdas that take the fixture.
class InterfaceControllerTest : public SelectorTest {
 public:
  void SetUp() override {
    SelectorTest::SetUp();
    platform::ui::Interface::shared().reset();
    provider_->addAccount({"1004", "dan@zmail.com", true, "Dan"});
    setBehaviour([](accountprovider::Behaviour& behaviour) { behaviour.interactivePages = true; });
    root_ = std::make_shared<platform::ui::ViewController>();
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    settle();
  }
  void TearDown() override {
    controller_.reset();
    auto modals = ZANModalWindowController::sharedController();
    for (const auto& modal : modals->modalViewStack()) modals->dismissModal(modal);
    if (root_ && root_->presentedViewController()) root_->dismissViewController(false);
    kit_test::wait(0.5);
    root_.reset();
    platform::ui::Interface::shared().reset();
    SelectorTest::TearDown();
  }

  // A new case of a table: the last case's screens taken down, a new host and outcome recorder.
  void startCase() {
    if (root_->presentedViewController()) root_->dismissViewController(false);
    host_ = std::make_shared<RecordingHost>();
    outcome_ = std::make_shared<Outcome>();
  }
  // Starts the keychain afresh (a case of a table may have added or removed accounts).
  void forgetAllAccounts() {
    platform::KeychainQuery query;
    query.matchLimit = platform::KeychainMatchLimit::All;
    (void)keychain().remove(query);
    SSOKeychain::resetAccessGroupCache();
    written_ = 0;
  }
  // A controller over a service with the first `accounts` accounts, the host as its delegate.
  std::shared_ptr<SSOInterfaceController> controllerWith(std::size_t accounts) {
    service_ = serviceWith(accounts);
    controller_ = SSOInterfaceController::make(service_);
    controller_->setDelegate(host_);
    watch();
    return controller_;
  }
  // Notes the objects of the running flow, to check later that they were let go.
  void watch() {
    if (!controller_) return;
    watchedController_ = controller_;
    if (controller_->accountSelector()) watchedSelector_ = controller_->accountSelector();
    if (controller_->signInContext()) watchedContext_ = controller_->signInContext();
  }
  // Drops the test's hold on the controller and checks that the flow's objects are gone.
  void expectReleased() {
    watch();
    controller_.reset();
    settleUntil([&] { return watchedController_.expired() && watchedSelector_.expired() && watchedContext_.expired(); });
    EXPECT_TRUE(watchedController_.expired()) << "the controller outlived its flow";
    EXPECT_TRUE(watchedSelector_.expired()) << "the selector outlived its flow";
    EXPECT_TRUE(watchedContext_.expired()) << "the sign-in context outlived its flow";
  }

  void settle(double seconds = 0.6) {
    for (int i = 0; i < 3; ++i) {
      if (window_) window_->layoutIfNeeded();
      kit_test::wait(seconds / 3);
    }
    watch();
  }
  // Turns the loop until `condition` holds or 20 s have passed, moving the animation clock. The
  // condition is looked at after every frame: a state that lasts only a few turns of the loop on a
  // busy machine (a screen a quick sign-in takes down again) is still caught.
  bool settleUntil(const std::function<bool()>& condition) {
    const double frame = kit_test::clock().frameInterval();
    for (int i = 0; i < 400; ++i) {
      if (platform::runMainLoopUntil(condition, 0.05)) break;
      bool held = false;
      for (int step = 0; step < 3 && !held; ++step) {
        kit_test::clock().advance(frame);
        kit_test::turn();
        held = condition();
      }
      if (held) break;
      watch();
    }
    watch();
    return condition();
  }

  // The screen on top: up the presented controllers, then a navigation controller's top screen.
  ViewControllerPtr topScreen() const {
    ViewControllerPtr top = root_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top)) return navigation->topViewController();
    return top;
  }
  std::shared_ptr<SSOAccountSelectorViewController> selector() const { return controller_ ? controller_->accountSelector() : nullptr; }
  // The row of the account named (by the part of its e-mail before "@").
  int rowOf(const std::string& name) const {
    const auto& listed = selector()->orderedIdentities();
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (nameOf(listed[i]) == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " is not listed";
    return -1;
  }
  void tap(platform::ui::IndexPath path) {
    selector()->collectionView()->tapItemAtIndexPath(path);
    settle();
  }
  void tapAccount(const std::string& name) { tap(platform::ui::IndexPath::forItem(rowOf(name), 0)); }
  void tapSignOutRow() {
    const auto sections = selector()->collectionView()->numberOfSections();
    tap(platform::ui::IndexPath::forItem(0, sections - 1));
  }
  // Taps the add-account row and returns at once (the sign-in it starts may be quick).
  void tapAddAccount() {
    ASSERT_TRUE(selector()->addAccountIndexPath());
    selector()->collectionView()->tapItemAtIndexPath(*selector()->addAccountIndexPath());
  }

  // The web sign-in screen of the running sign-in, caught as soon as the controller has made it (the
  // provider's page signs the approving account in at once, and the screen goes with it).
  std::shared_ptr<SSOSignInViewController> webSignInScreen() {
    std::shared_ptr<SSOSignInViewController> screen;
    settleUntil([&] {
      const auto& context = controller_ ? controller_->signInContext() : nullptr;
      screen = context ? std::dynamic_pointer_cast<SSOSignInViewController>(context->signInViewController) : nullptr;
      return screen != nullptr;
    });
    return screen;
  }
  // The web sign-in screen on top once its page has loaded.
  std::shared_ptr<SSOSignInViewController> webSignInShown() {
    std::shared_ptr<SSOSignInViewController> screen;
    settleUntil([&] {
      screen = std::dynamic_pointer_cast<SSOSignInViewController>(topScreen());
      return screen && screen->webView() && screen->webView()->documentURL() && !screen->webView()->isLoading();
    });
    return screen;
  }

  // Completion recorders.
  SSOInterfaceController::SignInCompletion signInRecorder() {
    return [outcome = outcome_](Identity identity, std::optional<platform::Error> error) {
      outcome->add("(" + who(identity) + ", " + errorText(error) + ")");
    };
  }
  SSOInterfaceController::SwitchCompletion switchRecorder() {
    return [outcome = outcome_](Identity from, Identity to, std::optional<platform::Error> error) {
      outcome->add("(" + who(from) + ", " + who(to) + ", " + errorText(error) + ")");
    };
  }
  SSOInterfaceController::MultipleSignInCompletion multipleRecorder() {
    return [outcome = outcome_](std::optional<std::vector<Identity>> identities, std::optional<platform::Error> error) {
      outcome->add("(" + namesOf(identities) + ", " + errorText(error) + ")");
    };
  }
  SSOInterfaceController::SelectAccountsCompletion selectRecorder() {
    return [outcome = outcome_](std::optional<std::vector<Identity>> from, std::optional<std::vector<Identity>> to,
                                std::optional<platform::Error> error) {
      outcome->add("(" + namesOf(from) + ", " + namesOf(to) + ", " + errorText(error) + ")");
    };
  }
  bool waitForOutcome() {
    return settleUntil([&] { return !outcome_->calls.empty(); });
  }
  // The flow's end: its one completion on the main thread, its screens gone, its hold on itself let go.
  void expectFlowEnded(const std::string& outcome) {
    ASSERT_TRUE(waitForOutcome());
    settle();
    EXPECT_EQ(outcome_->calls, std::vector<std::string>{outcome});
    EXPECT_FALSE(outcome_->offMainThread);
    EXPECT_TRUE(screensGone()) << "the flow's screens stayed up";
    EXPECT_FALSE(controller_->isRetainingItself());
    EXPECT_FALSE(controller_->loadingShieldView());
  }
  // Waits until the flow's screens have gone.
  bool screensGone() {
    return settleUntil([&] { return !root_->presentedViewController(); });
  }

  std::shared_ptr<SSOService> service_;
  std::shared_ptr<SSOInterfaceController> controller_;
  ViewControllerPtr root_;
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
  std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
  std::weak_ptr<SSOInterfaceController> watchedController_;
  std::weak_ptr<SSOAccountSelectorViewController> watchedSelector_;
  std::weak_ptr<SSOSignInContext> watchedContext_;
};

}  // namespace ssoui_test
