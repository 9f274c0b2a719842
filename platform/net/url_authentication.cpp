/*
 * Builds credentials from either a user and password with caller-chosen persistence, or a server
 * trust pinned to session persistence, and describes them without revealing the password.
 */
#include "platform/net/url_authentication.h"

namespace platform {

UrlCredential UrlCredential::withUser(std::string user, std::string password, UrlCredentialPersistence persistence) {
  UrlCredential credential;
  credential.user_ = std::move(user);
  credential.password_ = std::move(password);
  credential.persistence_ = persistence;
  return credential;
}

UrlCredential UrlCredential::forTrust(std::shared_ptr<ServerTrust> trust) {
  UrlCredential credential;
  credential.trust_ = std::move(trust);
  // Trust credentials get no persistence argument and are always per-session.
  credential.persistence_ = UrlCredentialPersistence::ForSession;
  return credential;
}

std::string UrlCredential::description() const {
  // A trust, when present, takes precedence over any user fields.
  if (trust_) return "<UrlCredential trust for " + trust_->host() + ">";
  // Only whether a password exists is shown, never its value.
  return "<UrlCredential user:" + user_.value_or("(none)") + " password:" + (password_ ? "(set)" : "(none)") + ">";
}

}  // namespace platform
