/*
 * Builds the extensions' account access from a process-wide scope list, a client id and one
 * sign-in service per manager. Each constructor replaces the scope list under a mutex, so the most
 * recently built manager decides the scopes. availableIdentities filters the service's sorted
 * identities and keeps their order. authorizeIdentity signs an identity in first when it is not
 * signed in yet, then asks the service for an authorization with the current scopes and passes it,
 * or the error, to the completion.
 */
#include "Extensions/NTRExtensionsAuthManager.h"

#include <mutex>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "fetcher/NFKOAuth2SignIn.h"

#ifndef VELL_EXTENSIONS_CLIENT_ID
#define VELL_EXTENSIONS_CLIENT_ID "305617402851-m8xw4hdnfa2zrctgyu0ve7kpl5smq9bo"
#endif

namespace {

// Shared by every manager of the process and rebuilt by each; both extensions make their managers
// on the main thread, the lock only keeps a reader on another thread safe.
std::mutex scopesMutex;
// Never destroyed: a reader on another thread may still ask while the program exits.
std::vector<std::string>& oauthScopesInUse() {
  static auto* scopes = new std::vector<std::string>;
  return *scopes;
}

}  // namespace

std::string NTRExtensionsAuthManager::clientID() {
  // Joins the build's client id to the sign-in domain suffix with a dot.
  return std::string(VELL_EXTENSIONS_CLIENT_ID) + "." + kSSOClientIDDomainSuffix;
}

std::vector<std::string> NTRExtensionsAuthManager::oauthScopes() {
  // Returns a copy taken under the lock, so the caller never sees a list half rebuilt by another
  // manager's constructor.
  std::lock_guard lock(scopesMutex);
  return oauthScopesInUse();
}

NTRExtensionsAuthManager::NTRExtensionsAuthManager() {
  {
    // The host is read before the lock is taken, so the lock covers only the assignment.
    const std::string host = NFKOAuth2ZantorAPIHost();
    std::lock_guard lock(scopesMutex);
    oauthScopesInUse() = {"https://" + host + "/auth/tallis", "https://" + host + "/auth/fwlog"};
  }
  auto configuration = SSOConfiguration::make(clientID());
  configuration->setRequiresSignIn(true);
  ssoService_ = SSOService::make(std::move(configuration));
}

std::vector<std::shared_ptr<SSOIdentityPrivate>> NTRExtensionsAuthManager::availableIdentities() const {
  std::vector<std::shared_ptr<SSOIdentityPrivate>> available;
  for (auto& identity : ssoService_->identitiesSortedBySelectionDate()) {
    // Null identities and identities without valid auth are skipped. The service's order is kept.
    if (identity && identity->hasValidAuth()) available.push_back(std::move(identity));
  }
  return available;
}

void NTRExtensionsAuthManager::authorizeIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                 AuthorizationCompletion completion) {
  // Without a completion nothing is done, not even a sign-in.
  if (!completion) return;
  if (!identity) {
    completion(nullptr, platform::Error(kSSOErrorDomain, SSOErrorCodeMissingIdentity));
    return;
  }
  // The lambdas hold their own reference to the service, so it stays alive until they finish even
  // if the manager is destroyed first.
  auto service = ssoService_;
  auto authorize = [service, completion](const std::shared_ptr<SSOIdentityPrivate>& signedIn) {
    std::optional<platform::Error> error;
    // The scopes are read when authorization happens, not when it was asked for, so a manager
    // built in between changes them.
    std::shared_ptr<SSOAuthorization> authorizer = service->authorizationForIdentity(signedIn, oauthScopes(), &error);
    completion(std::move(authorizer), std::move(error));
  };
  if (identity->isSignedIn()) {
    // Here the completion runs synchronously, before authorizeIdentity returns.
    authorize(identity);
    return;
  }
  service->signInIdentity(identity, [authorize, completion](std::shared_ptr<SSOIdentityPrivate> signedIn,
                                                            std::optional<platform::Error> error) {
    if (error) {
      // A failed sign-in reaches the completion with a null authorizer, and no authorization is
      // requested.
      completion(nullptr, std::move(error));
      return;
    }
    authorize(signedIn);
  });
}
