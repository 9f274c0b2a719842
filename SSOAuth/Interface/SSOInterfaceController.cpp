// The sign-in interface controller: making it, the host's answers with their defaults, the alert
// slot and the activity shield.
#include "SSOAuth/Interface/SSOInterfaceController.h"

#include "SSOAuth/Interface/SSOAccountErrorDialog.h"
#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOResources.h"
#include "platform/base/assert.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Navigation/ZANNavigationStyle.h"

// Asserts before building. The private Passkey type keeps outside callers from using the public
// constructor directly, while make_shared can still reach it.
std::shared_ptr<SSOInterfaceController> SSOInterfaceController::make(std::shared_ptr<SSOService> service) {
  PLATFORM_ASSERT(service != nullptr, "The sign-in interface controller needs a sign-in service.");
  return std::make_shared<SSOInterfaceController>(Passkey{}, std::move(service));
}

SSOInterfaceController::SSOInterfaceController(Passkey, std::shared_ptr<SSOService> service)
    : service_(std::move(service)) {}

SSOInterfaceController::~SSOInterfaceController() {
  // Takes a shield that a flow left showing off screen when the controller goes away.
  if (loadingShieldView_) loadingShieldView_->removeFromSuperview();
}

// --- The host's answers ------------------------------------------------------------------------------

SSOInterfaceController::ViewControllerPtr SSOInterfaceController::presentingViewController() {
  // The host's view controller wins when it names one; otherwise the key window's root controller
  // is used, or null when there is no key window.
  if (auto delegate = delegate_.lock())
    if (auto answer = delegate->presentingViewControllerForInterfaceController(*this)) return answer;
  const auto window = platform::ui::keyWindow();
  return window ? window->rootViewController() : nullptr;
}

std::shared_ptr<ZANNavigationStyle> SSOInterfaceController::navigationStyle() {
  if (auto delegate = delegate_.lock()) {
    if (auto answer = delegate->navigationStyleForInterfaceController(*this)) {
      // A host style is asserted never to be combined with fast setup.
      PLATFORM_ASSERT(!service_->configuration()->enableFastSetup(),
                      "navigationStyleForInterfaceController: cannot be used together with "
                      "SSOConfiguration.enableFastSetup being set");
      return *answer;
    }
  }
  // The default style uses header scroll behaviour 0, the regular zantor blue for both status bar
  // and header, and no bevel colour.
  auto style = std::make_shared<ZANNavigationStyle>();
  style->setHeaderScrollBehavior(0);
  const auto blue = KRVColorGroup::zantorBlueColors()->regularColor();
  style->setStatusBarBackgroundColor(blue);
  style->setHeaderBackgroundColor(blue);
  style->setHeaderBevelColor(std::nullopt);
  return style;
}

bool SSOInterfaceController::shouldShowCancelButton() {
  auto delegate = delegate_.lock();
  // A missing delegate and a delegate that answers nothing both give the default, true.
  return (delegate ? delegate->interfaceControllerShouldDisplayCancelButton(*this) : std::nullopt).value_or(true);
}

bool SSOInterfaceController::shouldAutorotate() {
  auto delegate = delegate_.lock();
  return (delegate ? delegate->interfaceControllerShouldAllowRotation(*this) : std::nullopt).value_or(true);
}

platform::ui::InterfaceOrientationMask SSOInterfaceController::supportedOrientations() {
  auto delegate = delegate_.lock();
  // Without an answer, every orientation is allowed.
  return (delegate ? delegate->supportedOrientationsForInterfaceController(*this) : std::nullopt)
      .value_or(platform::ui::kInterfaceOrientationMaskAll);
}

bool SSOInterfaceController::shouldRequireSignIn() {
  auto delegate = delegate_.lock();
  // Without a host answer, the service configuration's requiresSignIn decides.
  return (delegate ? delegate->interfaceControllerShouldRequireSignIn(*this) : std::nullopt)
      .value_or(service_->configuration()->requiresSignIn());
}

std::optional<std::string> SSOInterfaceController::titleForAccountSelector() {
  auto delegate = delegate_.lock();
  return delegate ? delegate->interfaceControllerTitleForAccountsList(*this) : std::nullopt;
}

// --- Alerts and shield ---------------------------------------------------------------------------------

void SSOInterfaceController::showAlertView(const std::shared_ptr<ZANAlertView>& alertView) {
  // Ignores null and the alert already shown, so showing the same alert twice does not dismiss it.
  if (!alertView || alertView == visibleAlertView_) return;
  // Only one alert is on screen at a time: the previous one is dismissed before the new one takes
  // the slot.
  if (visibleAlertView_) visibleAlertView_->dismiss();
  visibleAlertView_ = alertView;
  // Becomes the delegate only when the alert has none, so that alertViewDidDisappear can clear the
  // slot. An alert with its own delegate stays in the slot until dismissAlertView or the next
  // alert replaces it.
  if (!alertView->delegate()) alertView->setDelegate(shared_from_this());
  alertView->show();
}

void SSOInterfaceController::alertViewDidDisappear(ZANAlertView& alertView) {
  // The slot lets go of an alert that went by itself, with the actions it holds.
  if (visibleAlertView_.get() == &alertView) visibleAlertView_ = nullptr;
}

void SSOInterfaceController::dismissAlertView() {
  // Moves the alert out first, so the slot is already empty if dismiss calls back into
  // alertViewDidDisappear.
  if (auto alert = std::move(visibleAlertView_)) alert->dismiss();
  visibleAlertView_ = nullptr;
}

void SSOInterfaceController::removeLoadingShieldView() {
  // Moves the shield out before stopping its indicator and removing it; with no shield, this does
  // nothing.
  if (auto shield = std::move(loadingShieldView_)) {
    shield->activityIndicator()->stopAnimating();
    shield->removeFromSuperview();
  }
  loadingShieldView_ = nullptr;
}

void SSOInterfaceController::showAlertViewForError(const Error& error, std::int32_t stringID) {
  // An empty error shows nothing; otherwise the error dialog goes through the alert slot.
  if (error) showAlertView(SSOMakeErrorDialog(*error, stringID));
}

void SSOInterfaceController::showDialogWithTitle(const std::string& title, const platform::Error& error,
                                                 std::function<void()> callback) {
  auto alert = ZANAlertView::errorDialogWithDefaultAcknowledgeAction(false);
  // The acknowledge button runs the callback when one was given, and reads "OK" when the resources
  // supply no string.
  alert->addTitle(ZANResourcesDialogs::dialogAcknowledgeString().value_or("OK"), [callback = std::move(callback)] {
    if (callback) callback();
  });
  alert->setTitle(title);
  // The error's localised description becomes the subtitle under the given title.
  alert->setSubtitle(error.localizedDescription());
  // Goes through the alert slot, replacing any alert already on screen.
  showAlertView(alert);
}
