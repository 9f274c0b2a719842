// The widget's accounts step: the shared accounts of the signed-in user and their authorisers,
// through the extensions' auth manager.
#include "Extensions/NTRExtensionsAuthManager.h"
#include "Extensions/Today/NTRTodayViewController.h"

std::shared_ptr<NTRExtensionsAuthManager> NTRTodayViewController::makeAuthManager() {
  return std::make_shared<NTRExtensionsAuthManager>();
}

void NTRTodayViewController::authorizeAccountsOfUser(const std::string& userId, const AccountAuthorized& authorized) {
  for (const auto& identity : authManager_->availableIdentities()) {
    if (!identity || identity->userID() != userId) continue;
    authManager_->authorizeIdentity(
        identity, [authorized](std::shared_ptr<SSOAuthorization> authorizer, std::optional<platform::Error> error) {
          // An error, or no authoriser, starts no session for this appearance.
          if (error || !authorizer) return;
          const auto owner = authorizer->identity();
          authorized(owner ? owner->userEmail() : std::nullopt, authorizer);
        });
  }
}
