// The sign-in library's endpoints of the stand-in provider: "IssueToken" (access tokens and
// authorisation codes for a scope set, authorised by the account's login access token) and
// "authadvice" (how to sign a user in).
#include "tools/accountprovider/account_provider.h"
#include "tools/accountprovider/provider_state.h"
#include "tools/accountprovider/provider_text.h"

#include <openssl/sha.h>

namespace accountprovider {

using namespace detail;

namespace {

// A prefix test (rfind at 0), so a content type with parameters such as "; charset=utf-8" still
// counts; the match is case-sensitive.
bool isForm(const httplib::Request& request) {
  return request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

}  // namespace

void AccountProvider::handleIssueToken(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(state_->mutex);
  // The count goes up before any check, so refused and failed requests also add to
  // tokenRequestCount.
  ++state_->tokenRequests;
  const Behaviour& behaviour = state_->behaviour;
  auto form = isForm(request) ? parseForm(request.body) : std::nullopt;
  if (!form) {
    answerError(response, 400, "invalid_request");
    return;
  }
  // A scripted failure applies only after the body has parsed as a form, and before the bearer
  // token is checked.
  if (answerCannedFailure(behaviour.issueTokenFailure, response)) return;
  const Account* account = state_->validAccessToken(bearerToken(request));
  if (!account) {
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    answerError(response, 401, "invalid_token");
    return;
  }
  std::string clientID = valueOf(*form, "client_id");
  auto client = state_->clients.find(clientID);
  // The secret is compared only when the form carries one, so a public client may leave it out; an
  // unknown client or a wrong secret gives 401.
  if (client == state_->clients.end() ||
      (form->count("client_secret") && client->second.clientSecret != valueOf(*form, "client_secret"))) {
    answerError(response, 401, "invalid_client");
    return;
  }
  std::string scope = valueOf(*form, "scope");
  std::string responseType = valueOf(*form, "response_type");
  // Both response types need a scope; only "token" also needs device_id.
  if (scope.empty() || (responseType == "token" && valueOf(*form, "device_id").empty())) {
    answerError(response, 400, "invalid_request");
    return;
  }
  if (responseType == "token") {
    std::string token = state_->newAccessToken(clientID, account->userID, "");
    // Unlike tokens that come from a refresh token, these carry the requested scope and have no
    // refresh token.
    state_->accessTokens[token].scope = scope;
    std::vector<std::pair<std::string, std::string>> members = {{"token", jsonString(token)}};
    // With lifetime 3600 the answer is {"token":"at-…","expiresIn":3600}, or with "3600" quoted
    // when issueTokenLifetimeAsText is set; a negative lifetime leaves expiresIn out.
    if (behaviour.issueTokenLifetime >= 0) {
      std::string lifetime = std::to_string(behaviour.issueTokenLifetime);
      members.emplace_back("expiresIn", behaviour.issueTokenLifetimeAsText ? jsonString(lifetime) : lifetime);
    }
    answerJSON(response, 200, jsonObject(members));
  } else if (responseType == "code") {
    if (valueOf(*form, "app_id").empty()) {
      answerError(response, 400, "invalid_request");
      return;
    }
    std::vector<std::pair<std::string, std::string>> members;
    if (behaviour.issueCode) {
      std::string code = "code-" + randomHex(16);
      // The code keeps the client, user and scope, but no redirect URI or challenge; with both
      // issueCode and issueConsent off, the answer is {}.
      state_->codes[code] = Grant::make(clientID, account->userID, scope);
      members.emplace_back("code", jsonString(code));
    }
    if (behaviour.issueConsent) members.emplace_back("consent", jsonString("granted"));
    answerJSON(response, 200, jsonObject(members));
  } else {
    answerError(response, 400, "unsupported_response_type");
  }
}

void AccountProvider::handleAuthAdvice(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(state_->mutex);
  auto form = isForm(request) ? parseForm(request.body) : std::nullopt;
  // The method override is checked before the form, so a request without it gets 405 even when its
  // body is malformed.
  if (request.get_header_value("X-HTTP-Method-Override") != "GET") {
    answerError(response, 405, "invalid_request");
    return;
  }
  if (!form || valueOf(*form, "client_id").empty() || valueOf(*form, "redirect_uri").empty()) {
    answerError(response, 400, "invalid_request");
    return;
  }
  if (answerCannedFailure(state_->behaviour.authAdviceFailure, response)) return;
  const Behaviour& behaviour = state_->behaviour;
  std::vector<std::pair<std::string, std::string>> members;
  // A configured error replaces the advice entirely, still with status 200; the description and
  // URI are added only when they are set.
  if (behaviour.adviceError) {
    members.emplace_back("error", jsonString(*behaviour.adviceError));
    if (behaviour.adviceErrorDescription) {
      members.emplace_back("error_description", jsonString(*behaviour.adviceErrorDescription));
    }
    if (behaviour.adviceErrorURI) members.emplace_back("error_uri", jsonString(*behaviour.adviceErrorURI));
    answerJSON(response, 200, jsonObject(members));
    return;
  }
  const bool external = behaviour.adviceCode == "EXTERNAL";
  // The verifier is 48 hex characters; it reaches the answer only for external advice.
  const std::string verifier = randomHex(24);
  // Any advice code but EXTERNAL points at the programmatic page for the mediator client; an
  // absent mediator_client_id gives an empty client_id.
  std::string page = "https://" + host() + kProgrammaticAuthorizationPath + "?client_id=" +
                     encode(valueOf(*form, "mediator_client_id"));
  if (external) {
    // The challenge is the base64url of the SHA-256 of the verifier's text, so a client that
    // presents this verifier matches it under PKCE's S256 method.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    // "?login=code" is appended to the redirect URI before it is encoded, so "app:/cb" comes back
    // as "app:/cb?login=code".
    page = "https://" + host() + kAuthorizationPath + "?client_id=" + encode(valueOf(*form, "mediator_client_id")) +
           "&response_type=code&flow=external&scope=" + encode(kLoginScope) +
           "&redirect_uri=" + encode(valueOf(*form, "redirect_uri") + "?login=code") + "&code_challenge=" +
           base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) +
           "&code_challenge_method=S256";
  }
  // adviceURI overrides the computed page; client_state counts up from "state-1" across all advice
  // answers.
  members = {
      {"advice_code", jsonString(behaviour.adviceCode)},
      {"uri", jsonString(behaviour.adviceURI.value_or(page))},
      {"client_state", jsonString("state-" + std::to_string(++state_->adviceStates))},
  };
  if (external && !behaviour.adviceOmitsVerifier) members.emplace_back("code_verifier", jsonString(verifier));
  answerJSON(response, 200, jsonObject(members));
}

}  // namespace accountprovider
