// The people endpoint of the stand-in provider: the profile of the account whose access token
// authorises the request (names, e-mails, picture and cover photo URLs on this server), and the
// pictures themselves.
#include "tools/accountprovider/account_provider.h"
#include "tools/accountprovider/provider_state.h"
#include "tools/accountprovider/provider_text.h"

namespace accountprovider {

using namespace detail;

// New bytes affect every later picture request, whatever user or version its path names; nullopt
// makes all of them answer 404.
void AccountProvider::setPicture(std::optional<std::string> bytes) {
  std::lock_guard lock(state_->mutex);
  state_->picture = std::move(bytes);
}

void AccountProvider::handlePeople(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(state_->mutex);
  // The scripted failure is checked before the token, so it also answers a request with a missing
  // or bad bearer token.
  if (answerCannedFailure(state_->behaviour.peopleFailure, response)) return;
  // Null for an absent, unknown or revoked token, or for one whose account is not known; each of
  // these answers 401 with the Bearer challenge header.
  const Account* account = state_->validAccessToken(bearerToken(request));
  if (!account) {
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    answerError(response, 401, "invalid_token");
    return;
  }
  const std::string photos = "https://" + host() + kPhotosPrefix + account->userID + "/" +
                             state_->behaviour.pictureVersion;
  // The values here are raw JSON text, so "true" is the JSON boolean, not a string.
  const std::string primary = jsonObject({{"primary", "true"}});
  const std::string name = jsonObject({{"displayName", jsonString(account->name)},
                                       {"givenName", jsonString(account->name)},
                                       {"metadata", jsonObject({{"container", jsonString("profile")}})}});
  const std::string email = jsonObject({{"value", jsonString(account->email)}, {"metadata", primary}});
  const std::string image = jsonObject({{"url", jsonString(photos + "/photo.png")}, {"metadata", primary}});
  const std::string cover =
      jsonObject({{"url", jsonString(photos + "/w1600-h900/cover.png")}, {"isDefault", "true"}});
  answerJSON(response, 200,
             jsonObject({{"names", "[" + name + "]"},
                         {"emails", "[" + email + "]"},
                         {"images", "[" + image + "]"},
                         {"coverPhotos", "[" + cover + "]"},
                         {"metadata", jsonObject({{"ownerUserTypes", "[" + jsonString("zantor") + "]"}})}}));
}

// The path is not read, so every user and version gets the same bytes.
void AccountProvider::handlePhoto(const httplib::Request&, httplib::Response& response) {
  std::lock_guard lock(state_->mutex);
  if (!state_->picture) {
    answerError(response, 404, "not_found");
    return;
  }
  response.status = 200;
  response.set_content(*state_->picture, "image/png");
}

}  // namespace accountprovider
