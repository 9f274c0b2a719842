/*
 * Builds the two host screens of the command, the express sign-in panel and the account manager,
 * and makes each the window's root. Each returned HostScreen plays the user's part on the screen
 * it owns. Every flow a screen starts goes through onController, so it runs on the command's
 * controller. ReportingFlows also records how that flow ended in the shared FlowOutcome. The
 * caller passes each settled screen to actOn and calls check on each turn. Flags make each step
 * (open, tap, confirm) happen once. FlowOutcome::finish keeps only its first call, so later
 * reports from the delegate, the flow reporter or check are dropped.
 */
#include "tools/mainapp/signin/host_screens.h"

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOIdentityContentViewObject.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOUtilities.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "tools/mainapp/signin/accounts.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace mainapp_signin {

namespace {

using Reported = std::function<void(Identity, const std::optional<platform::Error>&)>;

// Also tells the command how a flow that a screen started ended (the screens show only failures).
class ReportingFlows : public SSOInterfaceFlows {
 public:
  // Wraps another flows object and adds the reporting callback to the completion of each flow it
  // starts.
  ReportingFlows(std::shared_ptr<SSOInterfaceFlows> flows, Reported reported)
      : flows_(std::move(flows)), reported_(std::move(reported)) {}
  void startSignInWithOptions(std::uint64_t options, SignInCompletion completion) override {
    // Passes the options through unchanged; only the completion is replaced.
    flows_->startSignInWithOptions(options, wrap(std::move(completion)));
  }
  void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) override {
    flows_->startAddAccountShowingCancelButton(showsCancelButton, wrap(std::move(completion)));
  }

 private:
  // The screen's own completion runs first, then the command's report, so the screen has handled
  // the result before it is recorded. A null completion is skipped but still reported. The
  // callback is copied into the closure, so the wrapper does not need this object to stay alive.
  SignInCompletion wrap(SignInCompletion completion) {
    return [completion = std::move(completion), reported = reported_](Identity identity, std::optional<platform::Error> error) {
      if (completion) completion(identity, error);
      reported(identity, error);
    };
  }
  std::shared_ptr<SSOInterfaceFlows> flows_;
  Reported reported_;
};

// Every flow a screen starts runs on the command's controller, with the screen's delegate.
SSOInterfaceFlowsFactory onController(const std::shared_ptr<SSOInterfaceController>& controller, Reported reported) {
  // The service argument is ignored. Each time the screen asks for flows, the controller's
  // delegate is replaced with that screen's delegate, which is null if the delegate has already
  // gone.
  return [controller, reported](const std::shared_ptr<SSOService>&,
                                const std::weak_ptr<SSOInterfaceControllerDelegate>& delegate) -> std::shared_ptr<SSOInterfaceFlows> {
    controller->setDelegate(delegate.lock());
    return std::make_shared<ReportingFlows>(SSOInterfaceFlowsOfController(controller), reported);
  };
}

// A null button is ignored, so pressing a button the panel does not have does nothing.
void press(const std::shared_ptr<platform::ui::Control>& button) {
  if (button) button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

// False for a null screen, an unloaded view or a view outside any window; check uses this to see
// that the details page has gone.
bool isOnScreen(const std::shared_ptr<platform::ui::ViewController>& screen) {
  return screen && screen->isViewLoaded() && screen->view()->window();
}

class ExpressReporter : public SSOExpressSignInViewControllerDelegate {
 public:
  explicit ExpressReporter(FlowOutcome& outcome) : outcome_(outcome) {}
  void expressSignInViewControllerDidSignInIdentity(SSOExpressSignInViewController&, Identity identity,
                                                    std::optional<platform::Error> error) override {
    // The e-mail list always has one entry, which is "" for an account without an e-mail.
    outcome_.finish("express: signed in " + describe(identity), {emailOf(identity)}, error);
  }
  void expressSignInViewControllerDidSignInIdentities(SSOExpressSignInViewController&, const std::vector<Identity>& identities,
                                                      std::optional<platform::Error> error) override {
    std::vector<std::string> emails;
    for (const auto& identity : identities) emails.push_back(emailOf(identity));
    outcome_.finish("express: signed in " + std::to_string(identities.size()) + " accounts", emails, error);
  }
  // Answering true makes the panel call the skip method below.
  bool respondsToExpressSignInViewControllerDidSkipSignIn() const override { return true; }
  void expressSignInViewControllerDidSkipSignIn(SSOExpressSignInViewController&) override {
    // A skip counts as closed by the user, with no error.
    outcome_.finish("express: skipped", {}, std::nullopt, true);
  }

 private:
  FlowOutcome& outcome_;
};

class ExpressScreen : public HostScreen {
 public:
  ExpressScreen(const Options& options, std::shared_ptr<SSOExpressSignInViewController> panel,
                std::shared_ptr<ExpressReporter> reporter)
      : options_(options), panel_(std::move(panel)), reporter_(std::move(reporter)) {}

  // Buttons are chosen in this order: --cancel skips, --choose continues with the preset account,
  // an offered account leads to the expand button, and otherwise continue starts the full sign-in.
  bool actOn(const Screen& screen) override {
    if (screen.object != panel_.get()) return false;
    if (acted_) return true;  // back after the full sign-in: its result is on its way
    acted_ = true;
    if (options_.cancel) {
      press(panel_->skipButton());
    } else if (!options_.choose.empty()) {
      press(panel_->continueButton());
    } else if (panel_->contentObject() && panel_->contentObject()->identity()) {
      press(panel_->expandButton());  // another account than the one offered
    } else {
      press(panel_->continueButton());  // no account to offer: the full sign-in
    }
    return true;
  }

 private:
  const Options& options_;
  std::shared_ptr<SSOExpressSignInViewController> panel_;
  std::shared_ptr<ExpressReporter> reporter_;  // the panel holds its delegate weakly
  bool acted_ = false;
};

class ManagerScreen : public HostScreen {
 public:
  ManagerScreen(const Options& options, std::shared_ptr<SSOService> service,
                std::shared_ptr<SSOAccountManagerViewController> manager, std::shared_ptr<ZANNavigationController> navigation,
                FlowOutcome& outcome)
      : options_(options),
        service_(std::move(service)),
        manager_(std::move(manager)),
        navigation_(std::move(navigation)),
        outcome_(outcome) {}

  // Handles three screens in turn: the manager, the details page it pushed, and the confirmation
  // dialog that page raises.
  bool actOn(const Screen& screen) override {
    if (screen.object == manager_.get()) {
      if (!opened_) openFromManager();
      return true;
    }
    if (page_ && screen.object == page_.get()) {
      if (!asked_) {
        asked_ = true;
        // Taps the first item of the last section. For example, with three sections it taps item 0
        // of section 2. asked_ keeps a second appearance of the page from tapping again.
        const int remove = page_->model()->numberOfSections() - 1;
        page_->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(0, remove));
      }
      return true;
    }
    // A dialog is taken as the confirmation only after the page was tapped and before the removal
    // was confirmed.
    if (screen.name == "dialog" && asked_ && !confirmed_) return confirmRemoval();
    return false;
  }

  // finish ignores repeat calls, so running this on every turn after the removal is harmless.
  void check() override {
    // The removal went through once the page has gone and the account with it.
    if (confirmed_ && !isOnScreen(page_) && !service_->isValidIdentity(removing_))
      outcome_.finish("manage: removed " + removingText_, {removingEmail_}, std::nullopt);
  }

 private:
  void openFromManager() {
    // Set first, so no branch below runs again on a later appearance of the manager.
    opened_ = true;
    if (options_.cancel) {
      auto close = manager_->navigationItem()->leftBarButtonItem();
      // Falls back to close() when there is no left item or its action could not be sent.
      if (!close || !close->sendAction()) manager_->close();
      // Recorded at once, without waiting for the manager to leave the screen.
      outcome_.finish("manage: closed", {}, std::nullopt, true);
      return;
    }
    if (options_.signInAs) {
      // Taps the last item of section 0; with four items, item 3 is tapped. The result arrives
      // through the flow reporter set in showAccountManager.
      const int add = manager_->model()->numberOfItemsInSection(0) - 1;
      return manager_->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(add, 0));
    }
    // Relies on --choose holding at least one e-mail when neither --cancel nor --as is given. Rows
    // without an e-mail are skipped.
    const auto& listed = manager_->orderedIdentities();
    for (std::size_t row = 0; row < listed.size(); ++row) {
      if (!listed[row]->userEmail() || !SSOUtilities::isEmail(listed[row]->userEmail(), options_.choose.front())) continue;
      removing_ = listed[row];
      // describe and emailOf run here, while the account still has its fields, because the removal
      // clears them.
      removingText_ = describe(removing_);  // before the removal clears the account's fields
      removingEmail_ = emailOf(removing_);
      manager_->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(static_cast<int>(row), 0));
      // A row counts only when the tap leaves a details page on top of the navigation stack;
      // otherwise the next matching row is tried.
      page_ = std::dynamic_pointer_cast<SSOAccountDetailsViewController>(navigation_->topViewController());
      if (page_) return;
    }
    // Reached when no row matched or no tap opened a details page.
    outcome_.fail(options_.choose.front() + " is not among the accounts the manager lists");
    outcome_.finish("manage: removed none", {}, std::nullopt);
  }

  // The confirmation of the removal: its remove button.
  bool confirmRemoval() {
    // False tells actOn's caller that this dialog is not handled here.
    auto dialog = topDialog();
    if (!dialog || !dialog->dialogView()) return false;
    for (const auto& action : dialog->dialogView()->actions()) {
      // Only the button with the remove-confirmation accessibility identifier counts.
      if (!action.button || action.button->accessibilityIdentifier() != std::string(kSSOAccessibilityIdentifierConfirmationRemoveButton))
        continue;
      // Set before the press, so check starts looking for the account's removal.
      confirmed_ = true;
      press(action.button);
      return true;
    }
    return false;  // another dialog (a failed removal): the user did not expect it
  }

  const Options& options_;
  std::shared_ptr<SSOService> service_;
  std::shared_ptr<SSOAccountManagerViewController> manager_;
  std::shared_ptr<ZANNavigationController> navigation_;
  FlowOutcome& outcome_;
  bool opened_ = false, asked_ = false, confirmed_ = false;
  std::shared_ptr<SSOAccountDetailsViewController> page_;
  Identity removing_;
  std::string removingText_, removingEmail_;
};

}  // namespace

std::unique_ptr<HostScreen> showExpressPanel(const Options& options, const std::shared_ptr<SSOService>& service,
                                             const std::shared_ptr<SSOInterfaceController>& controller,
                                             platform::ui::Window& window, FlowOutcome& outcome) {
  // The panel keeps its sign-in delegate weakly, so the reporter is moved into the returned screen
  // to keep it alive.
  auto panel = SSOExpressSignInViewController::make(service, false);
  auto reporter = std::make_shared<ExpressReporter>(outcome);
  // Shown so that --cancel has a skip button to press.
  panel->setShowSkipButton(true);
  panel->setSignInDelegate(reporter);
  // The callback captures outcome by reference, so the FlowOutcome must outlive the panel and its
  // flows. Only canceled errors are recorded here, because the delegate reports every other
  // ending.
  panel->setInterfaceFlowsFactory(onController(controller, [&outcome](Identity, const std::optional<platform::Error>& error) {
    // The panel reports everything but a cancel of the full sign-in.
    if (error && SSOError::isCanceledError(*error)) outcome.finish("", {}, error);
  }));
  // Presets the account with the first --choose e-mail, so that continue signs it in.
  if (!options.choose.empty()) panel->setExpressIdentity(identityWithEmail(*service, options.choose.front()));
  window.setRootViewController(panel);
  return std::make_unique<ExpressScreen>(options, std::move(panel), std::move(reporter));
}

std::unique_ptr<HostScreen> showAccountManager(const Options& options, const std::shared_ptr<SSOService>& service,
                                               const std::shared_ptr<SSOInterfaceController>& controller,
                                               platform::ui::Window& window, FlowOutcome& outcome) {
  auto manager = SSOAccountManagerViewController::make(service, {}, true);
  // Every flow the manager starts is recorded as an added account, with its error attached if
  // there is one.
  manager->setInterfaceFlowsFactory(onController(controller, [&outcome](Identity identity, const std::optional<platform::Error>& error) {
    outcome.finish("manage: added " + describe(identity), {emailOf(identity)}, error);
  }));
  // The navigation controller lets the manager push the details page, which openFromManager finds
  // as the top view controller.
  auto navigation = ZANNavigationController::make(manager, nullptr);
  window.setRootViewController(navigation);
  return std::make_unique<ManagerScreen>(options, service, std::move(manager), std::move(navigation), outcome);
}

}  // namespace mainapp_signin
