// The sign-in service's authoriser cache, account removal with token revocation, the reaction to
// token notifications and the thin token forwards to an identity.
#include <algorithm>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOProfileSource.h"
#include "SSOAuth/SSOService.h"
#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKOAuth2SignIn.h"
#include "platform/dispatch/main_queue.h"

// ---- Authorisers

std::shared_ptr<SSOAuthorizationImpl> SSOService::authorizationForIdentity(
    const std::shared_ptr<SSOIdentityPrivate>& identity, const std::vector<std::string>& scopes,
    std::optional<platform::Error>* error) {
  if (error) error->reset();
  // The key uses the sorted scopes, so ["b","a"] and ["a","b"] share one authoriser, while the
  // authoriser itself is made with the caller's order. A null identity gives a nullopt user id, so
  // all such requests share one entry per scope set.
  std::vector<std::string> sorted = scopes;
  std::sort(sorted.begin(), sorted.end());
  AuthorizerKey key{identity ? identity->userID() : std::nullopt, std::move(sorted)};
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty slot that is filled on first use. The fetcher service is attached
  // only at creation.
  auto& cached = authorizerCache_[key];
  if (!cached) {
    cached = SSOAuthorizationImpl::make(identity, scopes);
    if (configuration_ && configuration_->fetcherService()) cached->setFetcherService(configuration_->fetcherService());
  }
  return cached;
}

void SSOService::requestAuthenticationWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                   const std::vector<std::string>& scopes,
                                                   AuthorizationCallback callback) {
  // Runs synchronously and never passes an error.
  auto authorizer = authorizationForIdentity(identity, scopes);
  if (callback) callback(authorizer, std::nullopt);
}

void SSOService::removeCachedAuthorizersForIdentity(const SSOIdentity& identity) {
  auto userID = identity.userID();
  std::lock_guard lock(mutex_);
  // Every cached scope set for that user id goes; the key's first element is the user id.
  std::erase_if(authorizerCache_, [&](const auto& entry) { return entry.first.first == userID; });
}

// ---- Forgetting an account

std::shared_ptr<NFKSessionFetcher> SSOService::forgetIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                              ErrorCallback callback) {
  // Completion is always queued on the main queue, even when the caller is already on it.
  auto complete = [callback](std::optional<platform::Error> error) {
    if (!callback) return;
    platform::MainQueue::instance()->async([callback, error = std::move(error)] { callback(error); });
  };
  auto userID = identity ? identity->userID() : std::nullopt;
  // With no identity or no user id, the call completes without error, revokes nothing and returns
  // nullptr.
  if (!userID) {
    complete(std::nullopt);
    return nullptr;
  }
  // Cached authorisers are dropped before revocation, even if revocation later fails.
  removeCachedAuthorizersForIdentity(*identity);
  // The handler holds the service strongly until revocation finishes.
  return identity->revokeToken([self = shared_from_this(), identity, userID = *userID, callback,
                                complete](std::optional<platform::Error> error) {
    if (error) return complete(error);  // the account stays
    bool removedFromMap = false;
    // On failure, removeRevokedIdentity() has already called the callback directly rather than
    // through the main queue, so `complete` is skipped.
    if (!self->removeRevokedIdentity(identity, userID, callback, removedFromMap)) return;
    complete(std::nullopt);
    if (removedFromMap) self->postIdentityListChange({}, {userID});
  });
}

bool SSOService::removeRevokedIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity, const std::string& userID,
                                       const ErrorCallback& callback, bool& removedFromMap) {
  std::lock_guard lock(mutex_);
  // The shared item goes only while it still holds this sign-in (same user id and refresh token):
  // another program may have signed the account in again since, and its item stays. Read now, just
  // before the removal, rather than when the removal was asked for.
  std::optional<platform::Error> readError;
  // If the read fails, storedIsSame is false and the keychain is left as it is, but the map entry
  // is still removed below.
  auto stored = SSOKeychain::identitiesForConfiguration(configuration_, readError);
  auto found = stored ? stored->find(userID) : SSOIdentityMap::iterator();
  bool storedIsSame = stored && found != stored->end() && identity->isEqual(found->second);
  if (storedIsSame) {
    SSOKeychain::removeAllOptionalDataForIdentity(identity.get());
    std::optional<platform::Error> removeError;
    // Only keychain-domain errors other than not-found and param abort the removal; those two, and
    // errors from any other domain, count as removed.
    if (!SSOKeychain::removeIdentity(*identity, removeError) && removeError &&
        removeError->domain() == kSSOErrorKeychainDomain && removeError->code() != platform::kKeychainItemNotFound &&
        removeError->code() != platform::kKeychainParam) {
      if (callback) callback(removeError);
      return false;
    }
  }
  // The display index is cleared even when the stored item is kept.
  identity->setDisplayIndex(kSSOIdentityNoDisplayIndex);
  // Only the same sign-in is erased, so a different object with this user id stays in the map.
  if (auto mapped = identities_.find(userID); mapped != identities_.end() && mapped->second->isEqual(identity)) {
    identities_.erase(mapped);
    removedFromMap = true;
    profileSource_->removeCachedDataForIdentity(*identity);
  }
  return true;
}

// ---- Token events

std::shared_ptr<SSOIdentityPrivate> SSOService::identityWithLoginAuthentication(const void* auth) {
  // The account is matched by the address of its auth object, not by value.
  if (!auth) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& [userID, identity] : identities_) {
    if (identity->auth().get() == auth) return identity;
  }
  return nullptr;
}

void SSOService::accessTokenRefreshed(const platform::Notification& notification) {
  // Authorisers post the same name; only an account's login authentication matters here.
  if (SSOAuthorizationImpl::authorizerAt(notification.object.get())) return;
  (void)identities();  // reloads when stale
  auto identity = identityWithLoginAuthentication(notification.object.get());
  if (!identity) return;
  identity->writeLibraryAccessToken();
  auto auth = identity->auth();
  if (!auth) return;
  // The claims come from the payload of the id token.
  const platform::json::Object parameters = auth->parameters();
  const platform::json::Value* idToken = parameters.find("id_token");
  if (!idToken || !idToken->string() || idToken->string()->empty()) return;
  auto claims = profileDictionaryFromIDToken(*idToken->string());
  if (!claims) return;
  // Non-string entries are skipped, and the bits are saved even when the array is empty.
  if (const platform::json::Value* services = claims->find("services"); services && services->array()) {
    std::vector<std::string> bits;
    for (const auto& value : *services->array()) {
      if (value.string()) bits.push_back(*value.string());
    }
    identity->saveServiceBits(bits);
  }
  const platform::json::Value* email = claims->find("email");
  // Only a changed email is stored; the profile is refetched only if the keychain write succeeds.
  if (email && email->string() && !email->string()->empty() && auth->userEmail() != *email->string()) {
    auth->setUserEmail(*email->string());
    std::optional<platform::Error> error;
    if (SSOKeychain::writeIdentity(*identity, error)) profileSource_->fetchProfileForIdentity(identity, false, nullptr);
  }
}

void SSOService::accessTokenRefreshFailed(const platform::Notification& notification) {
  const std::string* message = platform::infoValue<std::string>(notification.userInfo, kSSOErrorErrorMessageKey);
  // Only invalid-grant failures lead to forgetting the account; all other failures are ignored.
  if (!message || *message != kSSOErrorInvalidGrant) return;
  std::shared_ptr<SSOIdentityPrivate> identity;
  if (auto authorizer = SSOAuthorizationImpl::authorizerAt(notification.object.get())) {
    identity = authorizer->identity();
  } else {
    identity = identityWithLoginAuthentication(notification.object.get());
  }
  if (!identity) return;
  std::weak_ptr<SSOService> weak = shared_from_this();
  // The forget is queued on the main queue; if the service is gone by then, nothing happens.
  platform::MainQueue::instance()->async([weak, identity] {
    if (auto service = weak.lock()) (void)service->forgetIdentity(identity, nullptr);
  });
}

std::shared_ptr<platform::json::Object> SSOService::profileDictionaryFromIDToken(const std::optional<std::string>& idToken) {
  if (!idToken || idToken->empty()) return nullptr;
  std::vector<std::string_view> parts;
  std::string_view text = *idToken;
  // The text is split on every dot. "a.b.c" gives three parts; "a.b" gives two and is rejected,
  // and "a..c" has an empty middle and is rejected.
  for (std::size_t start = 0;;) {
    std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3 || parts[1].empty()) return nullptr;
  // The middle part is decoded from web-safe base64 and parsed as JSON.
  auto decoded = NFKOAuth2SignIn::decodeWebSafeBase64(parts[1]);
  if (!decoded || decoded->empty()) return nullptr;
  return NFKOAuth2Authentication::dictionaryWithJSONData(*decoded);
}

// ---- Forwards

void SSOService::requestAccessTokenWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                const std::vector<std::string>& scopes,
                                                SSOIdentityPrivate::TokenCallback callback) {
  // The identity must be non-null; the call is forwarded unchanged.
  identity->requestAccessTokenForScopes(scopes, std::move(callback));
}

void SSOService::requestServiceTokenWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                 const std::string& service,
                                                 SSOIdentityPrivate::ServiceTokenCallback callback) {
  identity->requestTokenForService(service, std::move(callback));
}

void SSOService::requestTokenAuthURLForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                const std::optional<platform::Url>& targetURL,
                                                const std::optional<std::string>& service,
                                                const std::optional<std::string>& source,
                                                SSOIdentityPrivate::URLCallback callback) {
  identity->requestTokenAuthURL(targetURL, service, source, std::move(callback));
}

void SSOService::requestAuthorizationCodeWithIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                                      const std::vector<std::string>& scopes,
                                                      const std::optional<std::string>& audience,
                                                      const std::optional<std::string>& verifier,
                                                      const std::optional<NFKOAuth2StringDictionary>& extraParameters,
                                                      SSOIdentityPrivate::CodeCallback callback) {
  // audience and verifier overwrite any keys of the same name in extraParameters.
  NFKOAuth2StringDictionary extra = extraParameters.value_or(NFKOAuth2StringDictionary{});
  if (audience) extra["audience"] = *audience;
  if (verifier) extra["verifier"] = *verifier;
  std::string joined;
  // Scopes are joined with single spaces: ["email","profile"] gives "email profile", and an empty
  // list gives "".
  for (const auto& scope : scopes) joined += (joined.empty() ? "" : " ") + scope;
  // configuration_ is used here without a null check, so it must be set before this call.
  identity->requestAuthorizationCodeForScopesString(joined, identity->auth(), configuration_->clientID(),
                                                    configuration_->applicationIdentifier().value_or(""), extra,
                                                    std::move(callback));
}
