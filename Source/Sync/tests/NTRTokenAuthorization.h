// An authoriser for the node sync's tests and benchmark: it stamps a fixed bearer token at once,
// and its identity is a signed-in account made in memory (no keychain, no account provider).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "fetcher/NFKOAuth2Authentication.h"

namespace ntr_sync_test {

// Stamps "Authorization: Bearer <token>" at once; its identity is a signed-in account.
class TokenAuthorization : public SSOAuthorization {
 public:
  TokenAuthorization(std::string token, std::shared_ptr<SSOIdentityPrivate> identity)
      : token_(std::move(token)), identity_(std::move(identity)) {}

  void authorizeRequest(platform::UrlRequest request, DidFinishHandler didFinish) override {
    request.setValueForHttpHeaderField("Bearer " + token_, "Authorization");
    didFinish(shared_from_this(), std::move(request), std::nullopt);
  }
  void authorizeRequest(std::shared_ptr<platform::UrlRequest> request, CompletionHandler handler) override {
    if (request) request->setValueForHttpHeaderField("Bearer " + token_, "Authorization");
    handler(std::nullopt);
  }
  void stopAuthorization() override {}
  void stopAuthorizationForRequest(const platform::UrlRequest&) override {}
  bool isAuthorizingRequest(const platform::UrlRequest&) override { return false; }
  bool isAuthorizedRequest(const platform::UrlRequest& request) override {
    return request.valueForHttpHeaderField("Authorization") == "Bearer " + token_;
  }
  std::optional<std::string> userEmail() override { return identity_ ? identity_->userEmail() : std::nullopt; }
  std::optional<std::string> accessToken() override { return token_; }
  std::optional<platform::Date> tokenExpirationDate() override { return std::nullopt; }
  std::shared_ptr<SSOIdentityPrivate> identity() const override { return identity_; }
  bool isLibraryAuth() const override { return false; }
  const std::vector<std::string>& scopes() const override { return scopes_; }

 private:
  std::string token_;
  std::shared_ptr<SSOIdentityPrivate> identity_;
  std::vector<std::string> scopes_;
};

// An identity of the account (user id and e-mail), or one without a user id.
inline std::shared_ptr<SSOIdentityPrivate> makeIdentity(std::optional<std::string> userID, const std::string& email) {
  auto identity = SSOIdentityPrivate::make(SSOConfiguration::make("sync-tests.apps.test"));
  identity->auth()->setUserID(std::move(userID));
  identity->auth()->setUserEmail(email);
  return identity;
}

}  // namespace ntr_sync_test
