// The extensions' single gate to the accounts the maker's programs share on the device: one sign-in
// service configured with the extensions' own OAuth client (sign-in required) and two scopes, the
// notes scope and the event-log scope. It answers which accounts the extension may act for now
// (those with a valid login, last selected first) and hands out the request authoriser of an
// account for those two scopes.
//
// The client id is configuration of the build (VELL_EXTENSIONS_CLIENT_ID at configure time); the
// scopes are "https://<account provider API host>/auth/tallis" and ".../auth/fwlog".
//
// Threads: main thread. The completion of authorizeIdentity runs at once on the calling thread when
// the identity is signed in, else on the main queue after the service's sign-in.
// Ownership: each extension's principal controller owns one manager; the manager owns its service.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOService.h"
#include "platform/base/error.h"

class NTRExtensionsAuthManager {
 public:
  using AuthorizationCompletion =
      std::function<void(std::shared_ptr<SSOAuthorization> authorizer, std::optional<platform::Error> error)>;

  // Builds the shared scope list anew and creates the sign-in service, which loads the device's
  // shared accounts.
  NTRExtensionsAuthManager();
  NTRExtensionsAuthManager(const NTRExtensionsAuthManager&) = delete;
  NTRExtensionsAuthManager& operator=(const NTRExtensionsAuthManager&) = delete;

  // The known accounts with a valid login (user id, e-mail and refresh token), most recently
  // selected first, never-selected ones last. Computed on each call.
  std::vector<std::shared_ptr<SSOIdentityPrivate>> availableIdentities() const;

  // The authoriser of the identity for the two scopes; the service caches one per account and scope
  // set, so the same account gets the same object. A missing identity gets an error.
  void authorizeIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, AuthorizationCompletion completion);

  const std::shared_ptr<SSOService>& ssoService() const { return ssoService_; }

  // The extensions' OAuth client id.
  static std::string clientID();
  // The scope list the last manager built (empty before the first one).
  static std::vector<std::string> oauthScopes();

 private:
  std::shared_ptr<SSOService> ssoService_;
};
