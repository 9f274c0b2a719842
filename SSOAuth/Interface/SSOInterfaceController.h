// The entry point of the sign-in screens for a host app. The host makes one with its sign-in
// service, sets a delegate and starts a flow: sign in (choose an account or add one), add an
// account, select several accounts, multiple sign-in, switch the current account, reauthenticate,
// or cancel. The controller shows the account selector (pushed in its own navigation controller,
// handed to the host, or as a bottom sheet), is the service's UI delegate during interactive
// sign-in (activity shield, web sign-in screen or outside browser, error dialogs), filters new
// accounts through the host, records which accounts are selected, and reports each flow's outcome
// through its completion.
//
// Completions: each runs at most once, on the main thread; a flow's completion may be empty. The
// cancel error is "com.zantor.sso" -204. While a selector flow runs the controller holds itself,
// so the host need not; when the flow ends (finished or cancelled) the controller lets go of
// itself, its selector and its sign-in context.
//
// Main thread only. Made with make(); the delegate is held weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/Interface/SSOAccountSelectorDelegate.h"
#include "SSOAuth/Interface/SSOActivityShieldView.h"
#include "SSOAuth/Interface/SSOInterfaceControllerDelegate.h"
#include "SSOAuth/Interface/SSONavigationController.h"
#include "SSOAuth/Interface/SSOSignInContext.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOServiceSignInUIDelegate.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

class NFKSessionFetcher;
class SSOAccountSelectorViewController;
class SSOAuthAdvice;
class SSOSignInViewController;
class ZANNavigationStyle;

// Options of startSignInWithOptions.
inline constexpr std::uint64_t SSOSignInOptionsDisableAccountManagement = 1;

class SSOInterfaceController : public std::enable_shared_from_this<SSOInterfaceController>,
                               public SSOServiceSignInUIDelegate,
                               public SSOAccountSelectorDelegate,
                               public ZANBottomSheetControllerDelegate,
                               public ZANAlertViewDelegate {
  struct Passkey {};

 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;
  using Identities = std::vector<Identity>;
  using Error = std::optional<platform::Error>;
  using ViewControllerPtr = std::shared_ptr<platform::ui::ViewController>;
  // (identity, error)
  using SignInCompletion = std::function<void(Identity, Error)>;
  // (identities, error); no identities with an error.
  using MultipleSignInCompletion = std::function<void(std::optional<Identities>, Error)>;
  // (old identities, new identities, error)
  using SelectAccountsCompletion = std::function<void(std::optional<Identities>, std::optional<Identities>, Error)>;
  // (old identity, new identity, error)
  using SwitchCompletion = std::function<void(Identity, Identity, Error)>;

  // initWithSSOService: the only way to make one; the service is required.
  static std::shared_ptr<SSOInterfaceController> make(std::shared_ptr<SSOService> service);
  SSOInterfaceController(Passkey, std::shared_ptr<SSOService> service);
  ~SSOInterfaceController() override;
  SSOInterfaceController(const SSOInterfaceController&) = delete;
  SSOInterfaceController& operator=(const SSOInterfaceController&) = delete;

  // --- Public state -----------------------------------------------------------------------------
  std::shared_ptr<SSOInterfaceControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SSOInterfaceControllerDelegate>& delegate) { delegate_ = delegate; }
  // Any object of the host's; never read here.
  const std::shared_ptr<void>& userObject() const { return userObject_; }
  void setUserObject(std::shared_ptr<void> object) { userObject_ = std::move(object); }
  const std::shared_ptr<SSOService>& service() const { return service_; }
  // True only while a cancel dismisses the screens.
  bool isCanceling() const { return isCanceling_; }

  // --- Flows started by the host ----------------------------------------------------------------
  void startSignIn(SignInCompletion completion) { startSignInWithOptions(0, std::move(completion)); }
  void startSignInWithOptions(std::uint64_t options, SignInCompletion completion);
  void startAddAccountShowingCancelButton(bool showsCancelButton, SignInCompletion completion);
  void startSelectAccounts(const Identities& identities, SelectAccountsCompletion completion);
  void startMultipleSignIn(MultipleSignInCompletion completion);
  // The identity is required (a programming error otherwise).
  void startSwitchAccount(const Identity& identity, SwitchCompletion completion);
  void reauthenticateIdentity(const Identity& identity, SignInCompletion completion);
  void reauthenticateUser(const std::string& userEmail, SignInCompletion completion);
  // Ends the running flow with the cancel error and lets go of the controller's hold on itself.
  void cancelAndDismissAnimated(bool animated);
  // The same, leaving the controller's hold on itself in place.
  void cancelAndDismissViewControllersAnimated(bool animated);

  // --- Operations used by the flows (public for subclasses and tests) ----------------------------
  ViewControllerPtr presentingViewController();
  std::shared_ptr<ZANNavigationStyle> navigationStyle();
  void pushViewController(const ViewControllerPtr& controller) { pushViewController(controller, nullptr); }
  void pushViewController(const ViewControllerPtr& controller, std::function<void()> completion);
  void presentViewController(const ViewControllerPtr& controller, std::function<void()> completion);
  void dismissPushedViewControllersAnimated(bool animated, const std::optional<Identities>& selectedIdentities) {
    dismissPushedViewControllersAnimated(animated, selectedIdentities, nullptr);
  }
  // `dismissed` runs once the screens are gone and the own navigation controller is dropped.
  void dismissPushedViewControllersAnimated(bool animated, const std::optional<Identities>& selectedIdentities,
                                            std::function<void()> dismissed);
  void presentSignInViewController(const ViewControllerPtr& controller, bool showsCancelButton);
  std::shared_ptr<SSOSignInViewController> signInViewControllerWithService(SSOService& service,
                                                                           SSOSignInContext::SignInCallback completion);
  bool shouldShowCancelButton();
  bool shouldAutorotate();
  platform::ui::InterfaceOrientationMask supportedOrientations();
  bool shouldRequireSignIn();
  std::optional<std::string> titleForAccountSelector();
  void showAlertViewForError(const Error& error, std::int32_t stringID);
  void showDialogWithTitle(const std::string& title, const platform::Error& error, std::function<void()> callback);
  void showAlertView(const std::shared_ptr<ZANAlertView>& alertView);
  void dismissAlertView();
  void removeLoadingShieldView();
  // Dismisses what `presenter` presents once no transition of it runs any more (a flow can end while
  // its screens are still coming up): tries again a little later, for about ten seconds at most;
  // `done` runs once either way.
  static void dismissWhenPossible(const std::weak_ptr<platform::ui::ViewController>& presenter,
                                  const ViewControllerPtr& presented, bool animated, const std::function<void()>& done,
                                  int attempt = 0);
  // The web sign-in's close button.
  void signInDidCancel();
  void finishAddAccountWithAccountSelector(SSOAccountSelectorViewController& selector, const Identity& newIdentity,
                                           const Error& error);
  void invokeCallbackBlocksWithCancelError(const Identity& identity);
  void invokeSignInBlockWithIdentity(const Identity& identity, const Error& error);
  void invokeSignInMultipleBlockWithIdentities(const std::optional<Identities>& identities, const Error& error);
  void invokeSwitchAccountBlockWithOldIdentity(const Identity& oldIdentity, const Identity& newIdentity,
                                               const Error& error);
  void invokeSelectAccountsBlockWithOldIdentities(const std::optional<Identities>& oldIdentities,
                                                  const std::optional<Identities>& newIdentities, const Error& error);

  // --- Internal state (read by tests) ------------------------------------------------------------
  const std::shared_ptr<SSONavigationController>& navigationController() const { return navigationController_; }
  const std::shared_ptr<SSOAccountSelectorViewController>& accountSelector() const { return accountSelector_; }
  const std::shared_ptr<ZANBottomSheetController>& bottomSheetController() const { return bottomSheetController_; }
  const std::shared_ptr<ZANAlertView>& visibleAlertView() const { return visibleAlertView_; }
  const std::shared_ptr<SSOActivityShieldView>& loadingShieldView() const { return loadingShieldView_; }
  const std::shared_ptr<SSOSignInContext>& signInContext() const { return signInContext_; }
  bool isRetainingItself() const { return selfRetainer_ != nullptr; }
  std::shared_ptr<NFKSessionFetcher> fetcherForTokenRevocation() const { return fetcherForTokenRevocation_.lock(); }

  // --- The sign-in service's UI requests ----------------------------------------------------------
  void serviceWillBeginSignInWithCallback(const std::shared_ptr<SSOService>& service,
                                          SSOSignInUICompletion callback) override;
  void serviceStartSignInWithAuthAdvice(const std::shared_ptr<SSOService>& service,
                                        const std::shared_ptr<SSOAuthAdvice>& advice) override;
  void serviceShowDialogWithTitle(const std::shared_ptr<SSOService>& service, const std::string& title,
                                  const platform::Error& error, std::function<void()> callback) override;
  void serviceWillInvokeSignInCallback(const std::shared_ptr<SSOService>& service) override;

  // --- The account selector's messages ----------------------------------------------------------
  void accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController& selector,
                                             platform::ui::IndexPath indexPath) override;
  void accountSelectorDidSwitchFromIdentity(SSOAccountSelectorViewController& selector, Identity oldIdentity,
                                            Identity newIdentity, std::function<void(bool switched)> completionHandler) override;
  void accountSelectorDidSwitchFromIdentities(SSOAccountSelectorViewController& selector, const Identities& oldIdentities,
                                              const Identities& toIdentities) override;
  void accountSelectorRemoveIdentity(SSOAccountSelectorViewController& selector, Identity identity,
                                     std::function<void(std::optional<platform::Error>)> callback) override;
  void accountSelectorFilterIdentity(SSOAccountSelectorViewController& selector, Identity identity, SSOProfilePtr profile,
                                     SSOAccountFilterCallback callback) override;
  void accountSelectorDidCancelWithIdentity(SSOAccountSelectorViewController& selector, Identity identity) override;
  void accountSelectorWillDismissWithSelectedIdentity(SSOAccountSelectorViewController& selector, Identity identity) override;
  void accountSelectorDidCancelIdentityRemoval(SSOAccountSelectorViewController& selector) override;
  void accountSelectorShowAlertView(SSOAccountSelectorViewController& selector,
                                    const std::shared_ptr<ZANAlertView>& alertView) override;
  void accountSelectorManageAccountButtonDidTap(SSOAccountSelectorViewController& selector) override;

  // --- The bottom sheet ---------------------------------------------------------------------------
  void bottomSheetControllerDidCancel(ZANBottomSheetController& controller) override;

  // --- The alert slot: an alert that goes leaves the slot ------------------------------------------
  bool respondsToAlertViewDidDisappear() const override { return true; }
  using ZANAlertViewDelegate::alertViewDidDisappear;
  void alertViewDidDisappear(ZANAlertView& alertView) override;

 private:
  // A list of the one identity, or nothing when there is none.
  static std::optional<Identities> listOf(const Identity& identity);
  // The host filter (with no selector in the add-account steps).
  void filterIdentity(const Identity& identity, const SSOProfilePtr& profile, SSOAccountFilterCallback callback);
  // The single-selection selector of the sign-in and switch flows, pushed or in a bottom sheet.
  void showSingleSelector(const Identity& signedInIdentity, std::optional<bool> disableAccountManagement);
  void pushMultipleSelector(const Identities& selectedIdentities);
  // Dismisses the bottom sheet the selector lives in, or the flow's screens.
  void dismissSelectorScreens(const SSOAccountSelectorViewController& selector, const std::optional<Identities>& selected);
  // Ends a selector flow whose selector cannot report its own closing any more.
  void endSelectorFlowWithCancel(const Identity& identity);
  // Shows the pop step's result for step K.
  void popSignInScreen(const std::shared_ptr<SSOSignInContext>& context);
  void cancelSteps(bool animated);
  // A selector flow ends: the controller lets go of itself and its selector.
  void releaseFlow();
  // Flow R: a fresh context, then `request` asks the service with this controller as UI delegate.
  using ReauthenticationRequest = std::function<void(SSOService&, const std::shared_ptr<SSOInterfaceController>&,
                                                     SSOService::SignInCallback)>;
  void reauthenticate(const ReauthenticationRequest& request, SignInCompletion completion);

  std::weak_ptr<SSOInterfaceControllerDelegate> delegate_;
  std::shared_ptr<void> userObject_;
  std::shared_ptr<SSOService> service_;
  bool isCanceling_ = false;

  std::shared_ptr<SSONavigationController> navigationController_;
  std::shared_ptr<SSOAccountSelectorViewController> accountSelector_;
  std::shared_ptr<ZANBottomSheetController> bottomSheetController_;
  SignInCompletion signInFinishBlock_;
  MultipleSignInCompletion signInMultipleFinishBlock_;
  SelectAccountsCompletion selectAccountsBlock_;
  SwitchCompletion switchAccountBlock_;
  std::shared_ptr<SSOInterfaceController> selfRetainer_;
  std::weak_ptr<NFKSessionFetcher> fetcherForTokenRevocation_;
  std::shared_ptr<ZANAlertView> visibleAlertView_;
  std::shared_ptr<SSOActivityShieldView> loadingShieldView_;
  std::shared_ptr<SSOSignInContext> signInContext_;
  // Set by a cancel; an add-account request from the selector that then ends with -204 ends the
  // selector flow too (its selector is gone without reporting).
  bool cancelRequested_ = false;
};
