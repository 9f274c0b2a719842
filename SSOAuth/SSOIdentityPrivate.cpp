// An identity's construction, account facts and object identity.
#include <cstdio>
#include <cstdlib>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOUtilities.h"
#include "fetcher/NFKOAuth2SignInInternal.h"

// The login scope is the fetcher's own constant, so both libraries agree on the scope a login
// authentication is made with.
const char* const kSSOLoginScope = kNFKOAuth2ZantorLoginScope;

namespace {

// Treats an empty string like a missing one, as the credential checks in this file need.
bool isPresent(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

SSOIdentityPrivate::SSOIdentityPrivate(std::shared_ptr<SSOConfiguration> configuration)
    : configuration_(std::move(configuration)) {
  // Every identity starts with an authentication, so code that loads auth_ right after make finds
  // it non-null; only setAuth can empty it later.
  auth_.store(makeLoginAuthentication());
}

std::shared_ptr<SSOIdentityPrivate> SSOIdentityPrivate::make(std::shared_ptr<SSOConfiguration> configuration) {
  return std::make_shared<SSOIdentityPrivate>(std::move(configuration));
}

std::shared_ptr<NFKOAuth2Authentication> SSOIdentityPrivate::makeLoginAuthentication() const {
  // The login authentication uses the library's client id and secret, not the host program's.
  auto auth = NFKOAuth2SignInInternal::standardZantorAuthenticationForScope(
      std::string(kSSOLoginScope), configuration_->libraryClientID(), configuration_->libraryClientSecret());
  // Without a fetcher service in the configuration, the authentication keeps its own default.
  if (configuration_->fetcherService()) auth->setFetcherService(configuration_->fetcherService());
  return auth;
}

// ---- Account facts

std::optional<std::string> SSOIdentityPrivate::userEmail() const {
  auto auth = auth_.load();
  return auth ? auth->userEmail() : std::nullopt;
}

// Each call that sees a live user id refreshes the cache, so after setAuth(nullptr), or a new
// authentication without an id, the last known id is still answered. The lock covers only the
// cache, not the load of auth_.
std::optional<std::string> SSOIdentityPrivate::userID() const {
  auto auth = auth_.load();
  auto current = auth ? auth->userID() : std::nullopt;
  std::lock_guard lock(mutex_);
  if (current) cachedUserID_ = current;
  return cachedUserID_;
}

std::optional<std::string> SSOIdentityPrivate::hashedUserID() const {
  {
    std::lock_guard lock(mutex_);
    // Computed once: a later change of the user id does not change an already cached hashed id.
    if (hashedUserID_) return hashedUserID_;
  }
  auto id = userID();
  if (!id) return std::nullopt;
  std::string hashed = SSOUtilities::hashedString(*id);
  std::lock_guard lock(mutex_);
  hashedUserID_ = hashed;
  return hashed;
}

bool SSOIdentityPrivate::hasValidAuth() const {
  auto auth = auth_.load();
  return auth && isPresent(auth->userID()) && isPresent(auth->userEmail()) && isPresent(auth->refreshToken());
}

std::optional<std::string> SSOIdentityPrivate::userFullName() const {
  std::lock_guard lock(mutex_);
  return userFullName_;
}

void SSOIdentityPrivate::setUserFullName(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  userFullName_ = std::move(name);
}

std::optional<bool> SSOIdentityPrivate::identityPropertyForKey(const std::string& key) const {
  auto services = serviceBits();
  if (!services) return std::nullopt;
  // An exact, case-sensitive match of the whole key.
  return std::find(services->begin(), services->end(), key) != services->end();
}

// ---- Object identity

bool SSOIdentityPrivate::isEqual(const std::shared_ptr<const SSOIdentity>& other) const {
  // The same object is equal at once, even when it has no user id.
  if (other.get() == this) return true;
  auto identity = std::dynamic_pointer_cast<const SSOIdentityPrivate>(other);
  if (!identity) return false;
  // Two identities both without a user id pass this test, and equality then rests on the refresh
  // tokens alone.
  if (userID() != identity->userID()) return false;
  auto mine = auth_.load();
  auto theirs = identity->auth();
  return (mine ? mine->refreshToken() : std::nullopt) == (theirs ? theirs->refreshToken() : std::nullopt);
}

std::uint64_t SSOIdentityPrivate::hash() const {
  {
    std::lock_guard lock(mutex_);
    if (hash_ != 0) return hash_;
  }
  auto id = userID();
  if (!id || id->empty()) return 0;
  // The last character is never read. With "1234567890" the count is 8, so strtoll reads
  // "12345678" and gives 12345678. With "7" the count is 0 and the hash is 0, and 0 is not cached,
  // so it is worked out again on each call. An id with no leading digits, such as "abc1", also
  // gives 0.
  std::size_t count = std::min<std::size_t>(id->size() - 1, 8);
  // A signed decimal integer as strtoll reads it: blanks, a sign, digits up to another character.
  auto value = static_cast<std::uint64_t>(std::strtoll(id->substr(0, count).c_str(), nullptr, 10));
  std::lock_guard lock(mutex_);
  hash_ = value;
  return value;
}

std::string SSOIdentityPrivate::description() const {
  char address[32];
  // %p prints the object's address, so two identities with the same e-mail and id are still told
  // apart.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<SSOIdentityPrivate " + std::string(address) + ": " + userEmail().value_or("(null)") + " " +
         userID().value_or("(null)") + ">";
}

// ---- Accessors

void SSOIdentityPrivate::setAuth(std::shared_ptr<NFKOAuth2Authentication> auth) {
  (void)userID();  // caches the present user id
  auth_.store(std::move(auth));
}

SSOIdentityPrivate::ErrorCallback SSOIdentityPrivate::signInCallback() const {
  std::lock_guard lock(mutex_);
  // Returns a copy so the caller can run it without holding the mutex.
  return signInCallback_;
}

void SSOIdentityPrivate::setSignInCallback(ErrorCallback callback) {
  std::lock_guard lock(mutex_);
  signInCallback_ = std::move(callback);
}

std::optional<std::string> SSOIdentityPrivate::filterAnnotation() const {
  std::lock_guard lock(mutex_);
  return filterAnnotation_;
}

void SSOIdentityPrivate::setFilterAnnotation(std::optional<std::string> annotation) {
  std::lock_guard lock(mutex_);
  filterAnnotation_ = std::move(annotation);
}
