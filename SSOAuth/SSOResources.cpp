/*
 * Resolves the library's resource bundle once and turns numeric string ids into localized texts.
 * The shared instance's constructor searches the bundle order for "SSOAuth.bundle", keeping the
 * bundle and its file name. The file name later lets the image code find the same folder. A text
 * lookup maps the id to its key in the table and asks the bundle's "SSOAuth" strings table, with
 * the key as fallback.
 */
#include "SSOAuth/SSOResources.h"

#include <mutex>

#include "platform/base/bundle.h"

// The position is the string id, so entries must not be reordered: SSOStringID names them by
// index, e.g. 5 is "SSOAuthErrorMismatchedEmail" and 12 is "SSOAuthErrorInternal".
const std::array<const char*, 55> kSSOAuthStringTable = {
    "SSOAuthButtonRemove",
    "SSOAuthUnnamedAccount",
    "SSOAuthZantor",
    "SSOAuthSelect",
    "SSOAuthButtonEdit",
    "SSOAuthErrorMismatchedEmail",
    "SSOAuthButtonSignOut",
    "SSOAuthAccountMultipleSelectionHeader",
    "SSOAuthErrorServer",
    "SSOAuthIdentityGuest",
    "SSOAuthButtonManage",
    "SSOAuthRemoveAccountConfirmationMessage",
    "SSOAuthErrorInternal",
    "SSOAuthButtonManageZantorAccount",
    "SSOAuthErrorAccountUnknownError",
    "SSOAuthMDMError",
    "SSOAuthButtonDone",
    "SSOAuthAccountSelectorMutlipleSelectionTitle",
    "SSOAuthAddAnotherAccount",
    "SSOAuthGuestAccountSwitchMessage",
    "SSOAuthAppTransportSecurityErrorMessage",
    "SSOAuthLinkLabelLearnMore",
    "SSOAuthTitleSignIn",
    "SSOAuthButtonContinueSignInDefault",
    "SSOAuthRemoveAccountConfirmationTitle",
    "SSOAuthGuestModeSubtitleFormat",
    "SSOAuthRemoveAccount",
    "SSOAuthErrorUnableToAddAccount",
    "SSOAuthButtonOK",
    "SSOAuthButtonChooseAnotherAccount",
    "SSOAuthRemoveAccountAlertTitle",
    "SSOAuthButtonSkipSignIn",
    "SSOAuthButtonForgetAllIdentites",
    "SSOAuthButtonCancel",
    "SSOAuthGuestModeButtonLabel",
    "SSOAuthUnknownError",
    "SSOAuthButtonSignOutOfApp",
    "SSOAuthRemoveAccountConfirmationMessageAlt",
    "SSOAuthRemoveAccountLabelFormat",
    "SSOAuthButtonManageAccount",
    "SSOAuthErrorServerError",
    "SSOAuthRemoveAccountConfirmationMessageV3",
    "SSOAuthMessageRemovingAccount",
    "SSOAuthErrorKeychain",
    "SSOAuthErrorNetworkError",
    "SSOAuthButtonAddAnotherAccount",
    "SSOAuthButtonSignIn",
    "SSOAuthSelectAccount",
    "SSOAuthErrorUnexpectedResponse",
    "SSOAuthNoAccountsMessageShort",
    "SSOAuthErrorUnableToSignOut",
    "SSOAuthButtonContinueSignInFullName",
    "SSOAuthButtonManageAccounts",
    "SSOAuthButtonSwitchAccount",
    "SSOAuthButtonGoIncognito",
};

// The function-local static is initialised thread-safely, so the bundle search in the constructor
// runs exactly once per process.
const std::shared_ptr<SSOResources>& SSOResources::resources() {
  // Never destroyed: its texts and images are asked for on any thread, also while the program exits.
  static const auto* shared = new std::shared_ptr<SSOResources>(std::make_shared<SSOResources>());
  return *shared;
}

std::vector<std::shared_ptr<platform::Bundle>> SSOResources::bundleSearchOrder() {
  auto main = platform::Bundle::mainBundle();
  // Both entries are the same bundle, fetched on each call, so the loop below asks it twice.
  return {main, main};
}

SSOResources::SSOResources() { setBundleName(std::string("SSOAuth")); }

// A failed search leaves fullBundleName_ as it was and keeps any bundle already set, taking the
// main bundle only when none was.
void SSOResources::setBundleName(std::optional<std::string> name) {
  bundleName_ = std::move(name);
  if (!bundleName_) {
    bundle_ = platform::Bundle::mainBundle();
    return;
  }
  for (const auto& candidate : bundleSearchOrder()) {
    if (!candidate) continue;
    auto path = candidate->pathForResource(*bundleName_, "bundle");
    if (!path) continue;
    if (auto found = platform::Bundle::bundleAtPath(*path)) {
      // Only the file name is kept, e.g. "SSOAuth.bundle"; imageWithResourceName joins it to the
      // main bundle's path.
      fullBundleName_ = path->filename().string();
      bundle_ = std::move(found);
      return;
    }
  }
  if (!bundle_) bundle_ = platform::Bundle::mainBundle();
}

std::string SSOResources::stringForID(std::int32_t stringID) const {
  // Ids outside 0..54, such as -1 or 55, give the empty text.
  if (stringID < 0 || static_cast<std::size_t>(stringID) >= kSSOAuthStringTable.size()) return {};
  const char* key = kSSOAuthStringTable[static_cast<std::size_t>(stringID)];
  if (!bundle_) return key;
  // The key serves both as the lookup key and as the default value for a missing entry.
  return bundle_->localizedString(key, key, "SSOAuth");
}

std::string SSOLocalizedString(std::int32_t stringID) { return SSOResources::resources()->stringForID(stringID); }
