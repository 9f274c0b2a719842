#include "tools/mainapp/signin/host_screens.h"

#include <cstdio>

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOAccountDetailsViewController.h"
#include "SSOAuth/Interface/SSOAccountManagerViewController.h"
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOUtilities.h"
#include "uikit/Dialogs/ZANModalWindowController.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace mainapp_signin {

namespace {

using Identity = std::shared_ptr<SSOIdentityPrivate>;

std::string describe(const Identity& identity) {
  if (!identity) return "none";
  return identity->userEmail().value_or("?") + " (" + identity->userID().value_or("?") + ")";
}

Identity identityWithEmail(SSOService& service, const std::string& email) {
  for (const auto& identity : service.identitiesSortedForDisplay())
    if (identity->userEmail() && SSOUtilities::isEmail(identity->userEmail(), email)) return identity;
  return nullptr;
}

// Every flow a screen starts runs on the command's controller, with the screen's delegate.
SSOInterfaceFlowsFactory onController(const std::shared_ptr<SSOInterfaceController>& controller,
                                      std::function<void(Identity, const std::optional<platform::Error>&)> reported = {}) {
  return [controller, reported](const std::shared_ptr<SSOService>&,
                                const std::weak_ptr<SSOInterfaceControllerDelegate>& delegate) -> std::shared_ptr<SSOInterfaceFlows> {
    controller->setDelegate(delegate.lock());
    auto flows = SSOInterfaceFlowsOfController(controller);
    if (!reported) return flows;
    // Also tells the command how the flow ended (the manager itself shows only failures).
    class Reporting : public SSOInterfaceFlows {
     public:
      Reporting(std::shared_ptr<SSOInterfaceFlows> flows, std::function<void(Identity, const std::optional<platform::Error>&)> reported)
          : flows_(std::move(flows)), reported_(std::move(reported)) {}
      void startSignInWithOptions(std::uint64_t options, SignInCompletion completion) override {
        flows_->startSignInWithOptions(options, wrap(std::move(completion)));
      }
      void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion) override {
        flows_->startAddAccountShowingCancelButton(showsCancelButton, wrap(std::move(completion)));
      }

     private:
      SignInCompletion wrap(SignInCompletion completion) {
        return [completion = std::move(completion), reported = reported_](Identity identity, std::optional<platform::Error> error) {
          if (completion) completion(identity, error);
          reported(identity, error);
        };
      }
      std::shared_ptr<SSOInterfaceFlows> flows_;
      std::function<void(Identity, const std::optional<platform::Error>&)> reported_;
    };
    return std::make_shared<Reporting>(std::move(flows), reported);
  };
}

class ExpressReporter : public SSOExpressSignInViewControllerDelegate {
 public:
  explicit ExpressReporter(Report report) : report_(std::move(report)) {}
  void expressSignInViewControllerDidSignInIdentity(SSOExpressSignInViewController&, Identity identity,
                                                    std::optional<platform::Error> error) override {
    report_("express: signed in " + describe(identity), error);
  }
  void expressSignInViewControllerDidSignInIdentities(SSOExpressSignInViewController&, const std::vector<Identity>&,
                                                      std::optional<platform::Error> error) override {
    report_("express: signed in several accounts", error);
  }
  bool respondsToExpressSignInViewControllerDidSkipSignIn() const override { return true; }
  void expressSignInViewControllerDidSkipSignIn(SSOExpressSignInViewController&) override {
    report_("express: skipped", std::nullopt);
  }

 private:
  Report report_;
};

}  // namespace

HostScreen showExpressPanel(const Options& options, const std::shared_ptr<SSOService>& service,
                            const std::shared_ptr<SSOInterfaceController>& controller, platform::ui::Window& window,
                            Report report) {
  auto panel = SSOExpressSignInViewController::make(service, false);
  auto reporter = std::make_shared<ExpressReporter>(report);
  panel->setShowSkipButton(true);
  panel->setSignInDelegate(reporter);
  panel->setInterfaceFlowsFactory(onController(controller, [report](Identity, const std::optional<platform::Error>& error) {
    // A cancel of the full sign-in is not reported by the panel; the command ends with it.
    if (error && SSOError::isCanceledError(*error)) report("", error);
  }));
  if (!options.choose.empty()) {
    auto chosen = identityWithEmail(*service, options.choose.front());
    if (!chosen) std::fprintf(stderr, "vell-mainapp: %s is not an account on this device\n", options.choose.front().c_str());
    panel->setExpressIdentity(chosen);
  }
  window.setRootViewController(panel);
  auto acted = std::make_shared<bool>(false);
  std::weak_ptr<SSOExpressSignInViewController> weak = panel;
  auto act = [weak, acted, options, report] {
    auto panel = weak.lock();
    if (*acted || !panel || !panel->isViewLoaded() || !panel->view()->window()) return;
    *acted = true;
    if (options.cancel) return panel->didTapSkipButton();
    if (!options.choose.empty()) {
      if (!panel->contentObject()->identity()) return report("", platform::Error::withDescription("vell-mainapp", 1, "no such account"));
      return panel->didTapContinueButton();
    }
    if (panel->contentObject()->identity()) return panel->didTapExpandButton();
    panel->didTapContinueButton();
  };
  return {act, std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(panel, reporter)};
}

HostScreen showAccountManager(const Options& options, const std::shared_ptr<SSOService>& service,
                              const std::shared_ptr<SSOInterfaceController>& controller, platform::ui::Window& window,
                              Report report) {
  auto manager = SSOAccountManagerViewController::make(service, {}, true);
  manager->setInterfaceFlowsFactory(onController(controller, [report](Identity identity, const std::optional<platform::Error>& error) {
    report("manage: added " + describe(identity), error);
  }));
  auto navigation = ZANNavigationController::make(manager, nullptr);
  window.setRootViewController(navigation);
  struct State {
    bool opened = false, asked = false, confirmed = false;
    std::shared_ptr<SSOAccountDetailsViewController> page;
    Identity removing;
    std::string removingText;  // described before removal clears the account's fields
  };
  auto state = std::make_shared<State>();
  std::weak_ptr<SSOAccountManagerViewController> weak = manager;
  auto act = [weak, state, options, report, service] {
    auto manager = weak.lock();
    if (!manager) return;
    // Until the user acts, the manager must be on screen (a pushed page takes its view away later).
    if (!state->opened && (!manager->isViewLoaded() || !manager->view()->window())) return;
    if (options.cancel) {
      if (!state->opened) {
        state->opened = true;
        report("manage: closed", std::nullopt);
      }
      return;
    }
    if (options.signInAs) {
      if (state->opened) return;
      state->opened = true;
      const int add = manager->model()->numberOfItemsInSection(0) - 1;
      manager->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(add, 0));
      return;
    }
    if (!state->opened) {
      state->opened = true;
      const auto& listed = manager->orderedIdentities();
      for (std::size_t row = 0; row < listed.size(); ++row) {
        if (!listed[row]->userEmail() || !SSOUtilities::isEmail(listed[row]->userEmail(), options.choose.front())) continue;
        state->removing = listed[row];
        state->removingText = describe(listed[row]);
        manager->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(static_cast<int>(row), 0));
        state->page = std::dynamic_pointer_cast<SSOAccountDetailsViewController>(
            manager->navigationController() ? manager->navigationController()->topViewController() : nullptr);
        if (state->page) return;
      }
      return report("", platform::Error::withDescription("vell-mainapp", 1, options.choose.front() + " is not listed"));
    }
    auto page = state->page;
    if (!page || !page->isViewLoaded() || !page->view()->window()) {
      // The page has gone: the removal went through.
      if (state->confirmed && !service->isValidIdentity(state->removing)) report("manage: removed " + state->removingText, std::nullopt);
      return;
    }
    if (!state->asked) {
      state->asked = true;
      const int remove = page->model()->numberOfSections() - 1;
      page->collectionView()->tapItemAtIndexPath(platform::ui::IndexPath::forItem(0, remove));
      return;
    }
    if (!state->confirmed) {
      // On a later turn, once the confirmation is up: its remove button.
      auto alert = page->alertView();
      if (!alert || !alert->dialogView()) return;
      for (const auto& action : alert->dialogView()->actions()) {
        if (action.button->accessibilityIdentifier() != std::string(kSSOAccessibilityIdentifierConfirmationRemoveButton)) continue;
        state->confirmed = true;
        action.button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
      }
      return;
    }
    // A failed removal shows the error dialog over the page.
    if (!page->removeShieldView() && page->alertView())
      report("", platform::Error::withDescription("vell-mainapp", 1, page->alertView()->subtitle().value_or("removal failed")));
  };
  return {act, navigation};
}

}  // namespace mainapp_signin
