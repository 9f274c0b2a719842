/*
 * Acts as the user on each settled screen the loop hands it, and records whatever it cannot do
 * through outcome_.fail, closing the screen rather than improvising. Dialogs are answered, the
 * selector gets the taps that --choose and --as call for, and the provider's form is filled once
 * with signInAs_. The two weak sets remember each selector seen and each web screen closed, so a
 * screen met again is recognised. With --cancel, a notification observer registered in the
 * constructor closes the web sign-in on its first load; the destructor removes it.
 */
#include "tools/mainapp/signin/stand_in_user.h"

#include <cstdio>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/SSOUtilities.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"
#include "tools/accountprovider/user_stand_in.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "tools/accountprovider/account_provider.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANDialogView.h"

namespace mainapp_signin {

namespace {

// A literal "<form " with a trailing space; a page without it is taken as one that moves on by
// itself.
bool hasForm(const std::string& html) { return html.find("<form ") != std::string::npos; }

// Prefers the controller's own sign-in view controller and falls back to whatever is on top of the
// window.
std::shared_ptr<SSOSignInViewController> webSignInOf(const SSOInterfaceController& controller,
                                                     const platform::ui::Window& window) {
  if (const auto& context = controller.signInContext())
    if (auto web = std::dynamic_pointer_cast<SSOSignInViewController>(context->signInViewController)) return web;
  return std::dynamic_pointer_cast<SSOSignInViewController>(topScreen(window));
}

}  // namespace

StandInUser::StandInUser(const Options& options, std::shared_ptr<SSOInterfaceController> controller,
                         std::shared_ptr<platform::ui::Window> window, std::optional<std::string> signInAs,
                         FlowOutcome& outcome)
    : options_(options),
      controller_(std::move(controller)),
      window_(std::move(window)),
      signInAs_(std::move(signInAs)),
      outcome_(outcome) {
  if (options_.cancel) closeWebSignInWhenItLoads();
}

StandInUser::~StandInUser() {
  if (loadObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*loadObserver_);
}

void StandInUser::closeWebSignInWhenItLoads() {
  // The page's load starts as the screen begins to show; the close is queued behind it on the main
  // queue, ahead of the provider's answer, which needs a round trip first.
  loadObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNFKOAuth2WebViewStartedLoading, nullptr, platform::MainQueue::instance(), [this](const platform::Notification&) {
        // A load that starts after the flow has ended is ignored.
        if (outcome_.done) return;
        if (auto web = webSignInOf(*controller_, *window_)) closeWebSignIn(web);
      });
}

void StandInUser::closeWebSignIn(const std::shared_ptr<SSOSignInViewController>& web) {
  // A screen is closed at most once; the weak set lets a repeat call return without a second close
  // or a second cancel.
  if (!webScreensClosed_.insert(web).second) return;
  // The screen's own close button is tried first; if it is missing or its action is not sent, the
  // whole controller is cancelled with animation.
  if (web->closeItem() && web->closeItem()->sendAction()) return;
  controller_->cancelAndDismissAnimated(true);
}

bool StandInUser::actOn(const Screen& screen) {
  // Always reports a dialog as handled, even when no dialog is found on top.
  if (screen.name == "dialog") {
    if (auto dialog = topDialog()) answerUnexpectedDialog(*dialog);
    return true;
  }
  if (screen.name == "selector") {
    // A selector is acted on only if it is the controller's current one; otherwise false lets the
    // caller treat it as not this controller's screen.
    if (auto selector = controller_->accountSelector(); selector && selector.get() == screen.object) {
      actOnSelector(selector);
      return true;
    }
    return false;
  }
  if (screen.name == "web-sign-in") {
    if (auto web = std::dynamic_pointer_cast<SSOSignInViewController>(topScreen(*window_))) actOnWebSignIn(web);
    return true;
  }
  // The shield and an outside browser need nothing of the user.
  return screen.name == "shield" || screen.name == "browser";
}

void StandInUser::answerUnexpectedDialog(ZANAlertView& dialog) {
  const std::string title = dialog.title().value_or("");
  const std::string text = dialog.subtitle().value_or("");
  std::printf("dialog: %s%s%s%s\n", title.c_str(), text.empty() ? "" : " (", text.c_str(), text.empty() ? "" : ")");
  std::fflush(stdout);
  // The run is failed before any button is pressed, so the failure is recorded even when the
  // dialog has no button to press.
  outcome_.fail("the sign-in stopped with a dialog: " + title + (text.empty() ? "" : " (" + text + ")"));
  const auto& card = dialog.dialogView();
  if (!card || card->actions().empty()) return;
  // Defaults to the last action; the loop then moves the choice to each cancel-style action in
  // turn, so the last one of those wins.
  const ZANDialogViewAction* answer = &card->actions().back();
  for (const auto& action : card->actions())
    if (action.style == ZANDialogActionStyleCancel) answer = &action;
  if (answer->button) answer->button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

void StandInUser::actOnWebSignIn(const std::shared_ptr<SSOSignInViewController>& web) {
  // A screen already closed, or one without a web view, gets nothing more.
  if (webScreensClosed_.contains(web) || !web->webView()) return;
  const auto& view = *web->webView();
  const auto& html = view.documentHTML();
  if (view.documentTitle() == accountprovider::kDeniedPageTitle) {
    outcome_.fail("the account provider denied the sign-in: it approves no account (vell-accountprovider --approve USER_ID "
                  "names the one it signs in)");
    return closeWebSignIn(web);
  }
  // rfind(..., 0) tests only for a title that starts with "Error".
  if (view.documentTitle().rfind("Error", 0) == 0) {
    outcome_.fail("the account provider's page says: " + view.documentTitle());
    return closeWebSignIn(web);
  }
  if (!hasForm(html)) return;  // a page that goes on by itself
  // With --cancel, a form that shows up after all is closed rather than filled.
  if (options_.cancel) return closeWebSignIn(web);
  // A second form after one was submitted counts as the provider's refusal; a form with no --as
  // account cannot be answered.
  if (submittedForm_ || !signInAs_) {
    outcome_.fail(signInAs_ ? "the account provider's page asks again which account signs in"
                            : "the account provider's page asks which account signs in: give --as EMAIL");
    return closeWebSignIn(web);
  }
  // Set before submitting, so a form that could not be filled is never tried again.
  submittedForm_ = true;
  if (!user_stand_in::submitSignInForm(*web->webView(), *signInAs_)) {
    outcome_.fail("the account provider's sign-in form could not be filled in");
    return closeWebSignIn(web);
  }
}

void StandInUser::actOnSelector(const std::shared_ptr<SSOAccountSelectorViewController>& list) {
  auto& selector = *list;
  auto tap = [&selector](platform::ui::IndexPath path) { selector.collectionView()->tapItemAtIndexPath(path); };
  // Row of an email in the selector's order, matched with SSOUtilities::isEmail; entries without
  // an email are skipped.
  auto rowOf = [&selector](const std::string& email) -> std::optional<int> {
    const auto& listed = selector.orderedIdentities();
    for (std::size_t row = 0; row < listed.size(); ++row)
      if (listed[row]->userEmail() && SSOUtilities::isEmail(listed[row]->userEmail(), email)) return static_cast<int>(row);
    return std::nullopt;
  };
  // Seeing the same selector a second time means the web sign-in has returned, so the list is
  // closed to end the flow.
  if (!selectorsSeen_.insert(list).second) {
    // Back at the list after the web sign-in: a multiple selection is done once the account is
    // added; anything else came back because the sign-in did not go through.
    selector.close();
    return;
  }
  if (options_.cancel) return selector.close();
  // Every account is checked before any tap, so a missing one closes the selector with nothing
  // chosen.
  for (const auto& email : options_.choose) {
    if (!rowOf(email)) {
      outcome_.fail(email + " is not among the accounts the selector lists");
      return selector.close();
    }
  }
  // Multiple selection: each account is tapped, then "add account" is tapped when --as is given;
  // otherwise closing the list finishes the choice.
  if (selector.supportsMultipleSelection()) {
    for (const auto& email : options_.choose) tap(platform::ui::IndexPath::forItem(*rowOf(email), 0));
    if (signInAs_ && selector.addAccountIndexPath()) return tap(*selector.addAccountIndexPath());
    return selector.close();
  }
  // Single selection: the first --choose account is tapped; otherwise "add account" leads to the
  // web sign-in for --as.
  if (!options_.choose.empty()) return tap(platform::ui::IndexPath::forItem(*rowOf(options_.choose.front()), 0));
  if (signInAs_ && selector.addAccountIndexPath()) return tap(*selector.addAccountIndexPath());
  outcome_.fail("the selector offers no way to do what was asked");
  selector.close();
}

}  // namespace mainapp_signin
