/*
 * Builds the error dialog for the account screens: a fresh error-dialog view whose title is the
 * text of a string id and whose subtitle is picked by the error's domain, falling back to the
 * error's own description.
 */
#include "SSOAuth/Interface/SSOAccountErrorDialog.h"

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "fetcher/NFKSessionFetcher.h"

std::string SSOErrorDialogSubtitle(const platform::Error& error) {
  if (error.domain() == kNFKSessionFetcherStatusDomain) return SSOLocalizedString(SSOStringIDErrorServer);
  if (error.domain() == platform::kURLErrorDomain) return SSOLocalizedString(SSOStringIDErrorNetworkError);
  return error.localizedDescription();
}

std::shared_ptr<ZANAlertView> SSOMakeErrorDialog(const platform::Error& error, std::int32_t titleStringID) {
  auto alert = ZANAlertView::errorDialog();
  alert->setTitle(SSOLocalizedString(titleStringID));
  alert->setSubtitle(SSOErrorDialogSubtitle(error));
  return alert;
}
