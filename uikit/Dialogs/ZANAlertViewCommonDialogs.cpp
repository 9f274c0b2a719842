// The stock alerts: plain, information, error, confirmation and retry dialogs, each a new alert
// not yet shown, with the dialogs' acknowledge, cancel and try-again texts.
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

namespace {
// Falls back to the built-in "OK" when the dialogs' resources have no acknowledge string;
// tryAgainText below does the same with "Try again".
std::string acknowledgeText() { return ZANResourcesDialogs::dialogAcknowledgeString().value_or("OK"); }
std::string tryAgainText() { return ZANResourcesDialogs::dialogTryAgainString().value_or("Try again"); }
}  // namespace

// Every stock alert in this file starts here: a new alert made with no target, so the selectors
// given to the confirmation and retry dialogs go to whatever target is set later.
std::shared_ptr<ZANAlertView> ZANAlertView::dialog() { return make(); }

std::shared_ptr<ZANAlertView> ZANAlertView::infoDialog() { return infoDialogWithDefaultAcknowledgeAction(true); }

// The plain alert, plus one optional acknowledge button. With false, the alert has no buttons and
// the caller must add its own.
std::shared_ptr<ZANAlertView> ZANAlertView::infoDialogWithDefaultAcknowledgeAction(bool withAction) {
  auto alert = dialog();
  // An empty selector gives the button nothing to call, so pressing it only dismisses the alert.
  if (withAction)
    alert->addTitle(acknowledgeText(), ZANDialogActionStyleDefault, kZANDialogViewAcknowledgeButtonAutomationIdentifier,
                    ZANModalSelector());
  return alert;
}

std::shared_ptr<ZANAlertView> ZANAlertView::errorDialog() { return errorDialogWithDefaultAcknowledgeAction(true); }

std::shared_ptr<ZANAlertView> ZANAlertView::errorDialogWithDefaultAcknowledgeAction(bool withAction) {
  // The error dialog is the information dialog with a recoloured title. titleLabel() reads the
  // card, which a fresh alert still has because the card is released only after a dismissal.
  auto alert = infoDialogWithDefaultAcknowledgeAction(withAction);
  alert->titleLabel()->setTextColor(ZANResourcesDialogs::dialogErrorColor());
  return alert;
}

// Same as dialog(). The confirmation overloads below add the buttons.
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialog() { return dialog(); }

std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithSelector(const Selector& selector,
                                                                           const std::string& actionTitle) {
  // The shorter overloads all end in the four-argument form, defaulting to no automation
  // identifier and a cancel button that is shown.
  return confirmationDialogWithSelector(selector, actionTitle, nullptr, true);
}
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithSelector(const Selector& selector,
                                                                           const std::string& actionTitle,
                                                                           const char* automationIdentifier) {
  return confirmationDialogWithSelector(selector, actionTitle, automationIdentifier, true);
}
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithSelector(const Selector& selector,
                                                                           const std::string& actionTitle,
                                                                           bool showsCancelButton) {
  return confirmationDialogWithSelector(selector, actionTitle, nullptr, showsCancelButton);
}
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithSelector(const Selector& selector,
                                                                           const std::string& actionTitle,
                                                                           const char* automationIdentifier,
                                                                           bool showsCancelButton) {
  auto alert = confirmationDialog();
  // The action button is added before the cancel button. The cancel button gets an empty selector,
  // so it only dismisses.
  alert->addTitle(actionTitle, ZANDialogActionStyleDefault, automationIdentifier, selector);
  if (showsCancelButton) alert->addCancelButton(ZANModalSelector());
  return alert;
}

std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithAction(Action action, const std::string& actionTitle) {
  // The block is moved down the overload chain rather than copied at each step.
  return confirmationDialogWithAction(std::move(action), actionTitle, nullptr, true);
}
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithAction(Action action, const std::string& actionTitle,
                                                                         const char* automationIdentifier) {
  return confirmationDialogWithAction(std::move(action), actionTitle, automationIdentifier, true);
}
std::shared_ptr<ZANAlertView> ZANAlertView::confirmationDialogWithAction(Action action, const std::string& actionTitle,
                                                                         const char* automationIdentifier,
                                                                         bool showsCancelButton) {
  auto alert = confirmationDialog();
  alert->addTitle(actionTitle, ZANDialogActionStyleDefault, automationIdentifier, std::move(action));
  if (showsCancelButton) alert->addCancelButton(ZANModalSelector());
  return alert;
}

// The retry dialog always has both buttons: try-again calls retry, and the cancel button calls
// abort, so abort also runs when the alert is cancelled.
std::shared_ptr<ZANAlertView> ZANAlertView::dialogWithRetrySelector(const Selector& retry, const Selector& abort) {
  auto alert = confirmationDialog();
  alert->addTitle(tryAgainText(), ZANDialogActionStyleDefault, kZANDialogViewTryAgainButtonAutomationIdentifier, retry);
  alert->addCancelButton(abort);
  return alert;
}

// Block form of the retry dialog. abort goes to the cancel button through
// addCancelButtonWithAction instead of a selector.
std::shared_ptr<ZANAlertView> ZANAlertView::dialogWithRetryAction(Action retry, Action abort) {
  auto alert = confirmationDialog();
  alert->addTitle(tryAgainText(), ZANDialogActionStyleDefault, kZANDialogViewTryAgainButtonAutomationIdentifier,
                  std::move(retry));
  alert->addCancelButtonWithAction(std::move(abort));
  return alert;
}
