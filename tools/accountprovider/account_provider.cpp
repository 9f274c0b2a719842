#include "tools/accountprovider/account_provider.h"

#include "tools/accountprovider/provider_state.h"
#include "tools/accountprovider/provider_text.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <stdexcept>

namespace accountprovider {

using namespace detail;

AccountProvider::AccountProvider(const testserver::TestCertificate& certificate)
    : server_(testserver::LoopbackServer::https(certificate)), state_(std::make_unique<State>()) {
  // Adapts a pointer to a member handler into the server's callback shape, capturing this. Every
  // endpoint whose handler takes only request and response goes through it.
  auto route = [this](auto member) {
    return [this, member](const httplib::Request& request, httplib::Response& response) {
      (this->*member)(request, response);
    };
  };
  // Both authorisation pages share one handler and differ only in the programmatic flag, so they
  // need their own lambdas instead of route.
  server_->on("GET", kAuthorizationPath, [this](const httplib::Request& request, httplib::Response& response) {
    handleAuthorizationPage(request, response, false);
  });
  server_->on("GET", kProgrammaticAuthorizationPath,
              [this](const httplib::Request& request, httplib::Response& response) {
                handleAuthorizationPage(request, response, true);
              });
  // The token path and the API token path reach the same handler, so both accept the same grants
  // and count toward the same tokenRequests total.
  server_->on("POST", kTokenPath, route(&AccountProvider::handleToken));
  server_->on("POST", kAPITokenPath, route(&AccountProvider::handleToken));
  server_->on("POST", kRevocationPath, route(&AccountProvider::handleRevocation));
  server_->on("GET", kUserInfoPath, route(&AccountProvider::handleUserInfo));
  server_->on("GET", kOAuthLoginPath, route(&AccountProvider::handleOAuthLogin));
  server_->on("GET", kIssueAuthTokenPath, route(&AccountProvider::handleIssueAuthToken));
  server_->on("GET", kTokenAuthPath, route(&AccountProvider::handleTokenAuth));
  server_->on("POST", kIssueTokenPath, route(&AccountProvider::handleIssueToken));
  server_->on("POST", kAuthAdvicePath, route(&AccountProvider::handleAuthAdvice));
  server_->on("GET", kPeoplePath, route(&AccountProvider::handlePeople));
  server_->on("GET", std::string(kPhotosPrefix) + "*", route(&AccountProvider::handlePhoto));
  server_->on("POST", kSignInSubmitPath, route(&AccountProvider::handleSignInSubmit));
}

AccountProvider::~AccountProvider() {
  // Stopped first: a handler still running uses the server and the state, which must outlive it.
  server_->stop();
}

std::string AccountProvider::host() const { return "localhost:" + std::to_string(server_->port()); }
std::string AccountProvider::url(const std::string& pathAndQuery) const { return "https://" + host() + pathAndQuery; }

// ---- Setup and inspection

void AccountProvider::addClient(const Client& client) {
  std::lock_guard lock(state_->mutex);
  // Adding a client whose ID is already present replaces the earlier entry.
  state_->clients[client.clientID] = client;
}

void AccountProvider::addAccount(const Account& account) {
  std::lock_guard lock(state_->mutex);
  state_->accounts[account.userID] = account;
  // Each account gets a fresh random SID/LSID pair. Adding the same userID again replaces its
  // session, so SIDs handed out earlier stop matching in handleIssueAuthToken.
  state_->sessions[account.userID] = {"sid-" + randomHex(12), "lsid-" + randomHex(12)};
}

void AccountProvider::setApprovingAccount(std::optional<std::string> userID) {
  std::lock_guard lock(state_->mutex);
  // answerAuthorization reads this value. If it is nullopt, or names an account that was never
  // added, the page answers access_denied instead of issuing a code.
  state_->approvingAccount = std::move(userID);
}

Behaviour AccountProvider::behaviour() const {
  std::lock_guard lock(state_->mutex);
  return state_->behaviour;
}

void AccountProvider::setBehaviour(const Behaviour& behaviour) {
  std::lock_guard lock(state_->mutex);
  state_->behaviour = behaviour;
}

std::string AccountProvider::issueRefreshToken(const std::string& clientID, const std::string& userID,
                                               const std::string& scope) {
  std::lock_guard lock(state_->mutex);
  return state_->newRefreshToken(clientID, userID, scope);
}

void AccountProvider::addRefreshToken(const std::string& token, const std::string& clientID, const std::string& userID,
                                      const std::string& scope) {
  std::lock_guard lock(state_->mutex);
  // Unlike issueRefreshToken, the caller chooses the token text. An existing entry with the same
  // text is overwritten, and the text is still appended to the issued list.
  state_->refreshTokens[token] = Grant::make(clientID, userID, scope);
  state_->issuedRefreshTokens.push_back(token);
}

std::string AccountProvider::issueAccessToken(const std::string& clientID, const std::string& userID) {
  std::lock_guard lock(state_->mutex);
  // The empty third argument ties this access token to no refresh token, so revoking any refresh
  // token leaves it untouched.
  return state_->newAccessToken(clientID, userID, "");
}

std::string AccountProvider::issueCode(const std::string& clientID, const std::string& userID, const std::string& scope,
                                       const std::string& redirectURI, std::optional<std::string> codeChallenge) {
  std::lock_guard lock(state_->mutex);
  std::string code = "code-" + randomHex(16);
  // The stored redirect URI is compared later at the token endpoint. A stored challenge makes that
  // endpoint demand a matching code_verifier.
  state_->codes[code] = Grant::make(clientID, userID, scope, redirectURI, std::move(codeChallenge));
  return code;
}

void AccountProvider::revoke(const std::string& token) {
  std::lock_guard lock(state_->mutex);
  // Revoking a refresh token also revokes every access token minted from it, so those tokens stop
  // working at user info and OAuthLogin too.
  if (auto it = state_->refreshTokens.find(token); it != state_->refreshTokens.end()) {
    it->second.revoked = true;
    for (auto& [access, grant] : state_->accessTokens) {
      if (grant.refreshToken == token) grant.revoked = true;
    }
  }
  // A token that is in neither map is silently ignored.
  if (auto it = state_->accessTokens.find(token); it != state_->accessTokens.end()) it->second.revoked = true;
}

bool AccountProvider::isRevoked(const std::string& token) const {
  std::lock_guard lock(state_->mutex);
  // The refresh map is looked up first. A token unknown to both maps reports false, not revoked.
  if (auto it = state_->refreshTokens.find(token); it != state_->refreshTokens.end()) return it->second.revoked;
  if (auto it = state_->accessTokens.find(token); it != state_->accessTokens.end()) return it->second.revoked;
  return false;
}

std::string AccountProvider::sidFor(const std::string& userID) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->sessions.find(userID);
  // A user with no session gets an empty string rather than an error.
  return it == state_->sessions.end() ? std::string() : it->second.first;
}

std::string AccountProvider::lsidFor(const std::string& userID) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->sessions.find(userID);
  return it == state_->sessions.end() ? std::string() : it->second.second;
}

// No State lock is taken here, because the recorded requests come from the server rather than from
// State.
std::vector<testserver::RecordedRequest> AccountProvider::requestsTo(const std::string& path) const {
  std::vector<testserver::RecordedRequest> matching;
  for (auto& request : server_->requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

std::size_t AccountProvider::tokenRequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->tokenRequests;
}

std::vector<std::string> AccountProvider::issuedAccessTokens() const {
  std::lock_guard lock(state_->mutex);
  return state_->issuedAccessTokens;
}

std::vector<std::string> AccountProvider::issuedRefreshTokens() const {
  std::lock_guard lock(state_->mutex);
  return state_->issuedRefreshTokens;
}

// ---- Text helpers

std::optional<std::map<std::string, std::string>> AccountProvider::parseForm(std::string_view text) {
  // Turns '+' into a space and %XX into one byte. Returns nothing when a '%' is not followed by
  // two hex digits, so "a%20b" gives "a b" while "a%2" fails.
  auto decode = [](std::string_view part) -> std::optional<std::string> {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
      char c = part[i];
      if (c == '+') {
        out += ' ';
      } else if (c == '%') {
        if (i + 2 >= part.size() || !std::isxdigit(static_cast<unsigned char>(part[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(part[i + 2]))) {
          return std::nullopt;
        }
        out += static_cast<char>(std::stoi(std::string(part.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += c;
      }
    }
    return out;
  };
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  // The <= lets an empty text, or one ending in '&', run once more over an empty piece, which is
  // skipped. For example, "a=1&&b" gives a="1" and b="".
  while (start <= text.size()) {
    std::size_t amp = text.find('&', start);
    std::string_view piece = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!piece.empty()) {
      std::size_t equals = piece.find('=');
      auto name = decode(piece.substr(0, equals));
      // A name with no '=' gets an empty value. A repeated name keeps its last value.
      auto value = equals == std::string_view::npos ? std::optional<std::string>("") : decode(piece.substr(equals + 1));
      // One bad escape in any name or value rejects the whole form.
      if (!name || !value) return std::nullopt;
      pairs[*name] = *value;
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pairs;
}

std::string AccountProvider::encode(std::string_view text) {
  // Keeps the RFC 3986 unreserved characters and percent-encodes every other byte with uppercase
  // hex, so a space becomes %20 and '/' becomes %2F.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  return out;
}

std::string AccountProvider::base64URL(std::string_view bytes) {
  // Base64url without padding: each 3 bytes give 4 characters, a 1-byte tail gives 2 and a 2-byte
  // tail gives 3. For "M" (0x4D), n is 0x4D0000, indices 19 and 16 are taken, and the result is
  // "TQ".
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Casting to uint8_t before the shift keeps bytes above 0x7F from sign-extending into the
    // upper bits.
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (i + 1 < bytes.size()) out += alphabet[(n >> 6) & 63];
    if (i + 2 < bytes.size()) out += alphabet[n & 63];
  }
  return out;
}

// ---- Authorisation pages

void AccountProvider::handleAuthorizationPage(const httplib::Request& request, httplib::Response& response,
                                              bool programmatic) {
  auto query = queryOf(request);
  bool interactive;
  {
    std::lock_guard lock(state_->mutex);
    // The sign-in form is shown only when the behaviour flag is set and the client is known. An
    // unknown client falls through to answerAuthorization, which answers invalid_client.
    interactive = state_->behaviour.interactivePages && state_->clients.count(valueOf(query, "client_id"));
  }
  if (interactive && !programmatic) {
    respondWithSignInForm(query, std::nullopt, response);
    return;
  }
  answerAuthorization(query, response, programmatic);
}

void AccountProvider::answerAuthorization(const std::map<std::string, std::string>& query,
                                          httplib::Response& response, bool programmatic) {
  std::string clientID = valueOf(query, "client_id");
  std::string redirectURI = valueOf(query, "redirect_uri");
  std::string state = valueOf(query, "state");
  std::string challenge = valueOf(query, "code_challenge");
  std::string method = valueOf(query, "code_challenge_method");
  // The lock is held from here to the end, so checking the client, storing the code and building
  // the answer happen as one step.
  std::lock_guard lock(state_->mutex);
  if (!state_->clients.count(clientID)) {
    response.status = 400;
    response.set_content("<html><head><title>Error invalid_client</title></head></html>", "text/html");
    return;
  }
  // The programmatic page skips the response_type and redirect_uri checks, and its code is stored
  // with no redirect URI.
  if (!programmatic && (valueOf(query, "response_type") != "code" || redirectURI.empty())) {
    response.status = 400;
    response.set_content("<html><head><title>Error invalid_request</title></head></html>", "text/html");
    return;
  }
  // A challenge is accepted only with the S256 method. Without a challenge, the method parameter
  // is ignored.
  if (!challenge.empty() && method != "S256") {
    response.status = 400;
    response.set_content("<html><head><title>Error invalid_request</title></head></html>", "text/html");
    return;
  }
  std::string answer;
  // Any state value is echoed first, percent-encoded, whether a code or an error follows.
  if (!state.empty()) answer = "state=" + encode(state) + "&";
  if (!state_->approvingAccount || !state_->accounts.count(*state_->approvingAccount)) {
    answer += "error=access_denied";
  } else {
    std::string code = "code-" + randomHex(16);
    state_->codes[code] = Grant::make(clientID, *state_->approvingAccount, valueOf(query, "scope"),
                                programmatic ? std::string() : redirectURI,
                                challenge.empty() ? std::nullopt : std::optional<std::string>(challenge));
    if (programmatic) {
      // The programmatic flow hands the code over in a cookie instead of a redirect. The Secure
      // and HttpOnly attributes follow the behaviour flags.
      std::string cookie = "oauth_code=" + code + "; Path=/";
      if (state_->behaviour.codeCookieSecure) cookie += "; Secure";
      if (state_->behaviour.codeCookieHttpOnly) cookie += "; HttpOnly";
      response.set_header("Set-Cookie", cookie);
      response.status = 200;
      response.set_content("<html><head><title>Signed in</title></head><body>Signed in.</body></html>", "text/html");
      return;
    }
    // An outside browser's answer names the code as the sign-in library's callback reads it.
    answer += (valueOf(query, "flow") == "external" ? "authorization_code=" : "code=") + encode(code);
  }
  // Here the programmatic case is always a denial, because the approving programmatic case has
  // already returned.
  if (programmatic) {
    response.status = 200;
    response.set_content(std::string("<html><head><title>") + kDeniedPageTitle + "</title></head><body>Denied.</body></html>",
                         "text/html");
  } else if (redirectURI == kOutOfBandRedirectURI) {
    response.status = 200;
    response.set_content("<html><head><title>Success " + answer + "</title></head><body>Done.</body></html>",
                         "text/html");
  } else {
    response.status = 302;
    response.set_header("Location", redirectURI + (redirectURI.find('?') == std::string::npos ? "?" : "&") + answer);
    response.set_content("moved", "text/plain");
  }
}

// ---- Token endpoint

void AccountProvider::handleToken(const httplib::Request& request, httplib::Response& response) {
  // Holding the lock for the whole request makes code use and token minting atomic. The counter
  // also grows for requests that are later rejected.
  std::lock_guard lock(state_->mutex);
  ++state_->tokenRequests;
  const Behaviour& behaviour = state_->behaviour;
  // The Content-Type only has to start with the form type, so parameters such as a charset may
  // follow it.
  if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
    answerError(response, 400, "invalid_request");
    return;
  }
  auto form = parseForm(request.body);
  if (!form) {
    answerError(response, 400, "invalid_request");
    return;
  }
  // A nonzero configured status fails any well-formed form before the client is checked.
  if (behaviour.tokenFailureStatus) {
    answerError(response, behaviour.tokenFailureStatus, "server_error");
    return;
  }
  std::string clientID = valueOf(*form, "client_id");
  auto client = state_->clients.find(clientID);
  // A missing client_secret reads as empty, so it matches a client registered with an empty
  // secret.
  if (client == state_->clients.end() || client->second.clientSecret != valueOf(*form, "client_secret")) {
    answerError(response, 401, "invalid_client");
    return;
  }
  std::string grantType = valueOf(*form, "grant_type");
  std::string userID, scope, refreshToken, accessToken;
  bool codeGrant = false;
  if (grantType == "authorization_code") {
    auto code = state_->codes.find(valueOf(*form, "code"));
    if (code == state_->codes.end() || code->second.used || code->second.clientID != clientID ||
        (!code->second.redirectURI.empty() && code->second.redirectURI != valueOf(*form, "redirect_uri"))) {
      answerError(response, 400, "invalid_grant");
      return;
    }
    code->second.used = true;  // single use, also when the verifier is wrong
    if (code->second.codeChallenge) {
      std::string verifier = valueOf(*form, "code_verifier");
      unsigned char digest[SHA256_DIGEST_LENGTH];
      // PKCE S256 check: the SHA-256 of the verifier, base64url-encoded without padding, must
      // equal the stored challenge.
      SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
      std::string expected = base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
      // An empty verifier is refused outright, whatever its hash.
      if (verifier.empty() || expected != *code->second.codeChallenge) {
        answerError(response, 400, "invalid_grant");
        return;
      }
    }
    userID = code->second.userID;
    scope = code->second.scope;
    refreshToken = state_->newRefreshToken(clientID, userID, scope);
    accessToken = state_->newAccessToken(clientID, userID, refreshToken);
    codeGrant = true;
  } else if (grantType == "refresh_token") {
    std::string presented = valueOf(*form, "refresh_token");
    auto grant = state_->refreshTokens.find(presented);
    if (grant == state_->refreshTokens.end() || grant->second.revoked || grant->second.clientID != clientID) {
      answerError(response, 400, "invalid_grant");
      return;
    }
    userID = grant->second.userID;
    scope = grant->second.scope;
    std::string source = presented;
    // Rotation revokes the presented token and issues a new one, and the new access token is tied
    // to it. Without rotation, refreshToken stays empty, so the answer carries no refresh_token
    // field.
    if (behaviour.rotateRefreshTokens) {
      grant->second.revoked = true;
      refreshToken = state_->newRefreshToken(clientID, userID, scope);
      source = refreshToken;
    }
    accessToken = state_->newAccessToken(clientID, userID, source);
  } else {
    answerError(response, 400, "unsupported_grant_type");
    return;
  }

  std::vector<std::pair<std::string, std::string>> fields = {{"access_token", accessToken}, {"token_type", "Bearer"}};
  // expires_in is kept as a bare number in the JSON form of the answer.
  if (!behaviour.omitExpiresIn) fields.emplace_back("expires_in", std::to_string(behaviour.expiresIn));
  if (!refreshToken.empty()) fields.emplace_back("refresh_token", refreshToken);
  if (!scope.empty()) fields.emplace_back("scope", scope);
  if (codeGrant && behaviour.issueIDToken) {
    const Account& account = state_->accounts[userID];
    // Claim values are prebuilt JSON text, so email_verified goes in as a bare boolean while the
    // others are quoted strings.
    std::vector<std::pair<std::string, std::string>> claims = {{"iss", jsonString("https://" + host())},
                                                               {"aud", jsonString(clientID)},
                                                               {"sub", jsonString(userID)}};
    if (behaviour.idTokenWithEmail) {
      claims.emplace_back("email", jsonString(account.email));
      claims.emplace_back("email_verified", account.emailVerified ? "true" : "false");
    }
    // The id token carries an "alg":"none" header, the claims, and base64url of "unsigned" where a
    // signature would go.
    fields.emplace_back("id_token", base64URL(R"({"alg":"none","typ":"JWT"})") + "." +
                                        base64URL(jsonObject(claims)) + "." + base64URL("unsigned"));
  }
  response.status = 200;
  // This alternative answer is form-encoded, with every name and value percent-encoded and the
  // content typed text/plain.
  if (behaviour.tokenAnswersAsForm) {
    std::string body;
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + encode(name) + "=" + encode(value);
    response.set_content(body, "text/plain");
    return;
  }
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [name, value] : fields) {
    // Only expires_in stays unquoted; every other field becomes a JSON string.
    members.emplace_back(name, name == "expires_in" ? value : jsonString(value));
  }
  answerJSON(response, 200, jsonObject(members));
}

// ---- Revocation (RFC 7009): the token in the form body

void AccountProvider::handleRevocation(const httplib::Request& request, httplib::Response& response) {
  // The canned failure is answered before the body is read. behaviour() and revoke() each take the
  // lock on their own, so the two reads are separate steps.
  if (answerCannedFailure(behaviour().revocationFailure, response)) return;
  auto form = parseForm(request.body);
  std::string token = form ? valueOf(*form, "token") : std::string();
  // A malformed form and a missing token both answer invalid_request.
  if (token.empty()) {
    answerError(response, 400, "invalid_request");
    return;
  }
  // Unknown tokens still get 200 with an empty object, so the answer does not show whether the
  // token existed.
  revoke(token);
  answerJSON(response, 200, "{}");
}

// ---- User info

void AccountProvider::handleUserInfo(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(state_->mutex);
  const Account* account = state_->validAccessToken(bearerToken(request));
  if (!account) {
    // A bearer token that finds no account gets 401, with the challenge header naming
    // invalid_token.
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    answerError(response, 401, "invalid_token");
    return;
  }
  // The emailVerifiedAsText flag sends email_verified as the JSON string "true" or "false" instead
  // of a boolean.
  std::string verified = state_->behaviour.emailVerifiedAsText ? jsonString(account->emailVerified ? "true" : "false")
                                                               : (account->emailVerified ? "true" : "false");
  answerJSON(response, 200,
             jsonObject({{"sub", jsonString(account->userID)},
                         {"email", jsonString(account->email)},
                         {"email_verified", verified},
                         {"name", jsonString(account->name)}}));
}

// ---- Account tokens

void AccountProvider::handleOAuthLogin(const httplib::Request& request, httplib::Response& response) {
  auto query = queryOf(request);
  std::lock_guard lock(state_->mutex);
  const Account* account = state_->validAccessToken(bearerToken(request));
  if (!account) {
    response.status = 401;
    response.set_content("Error=BadAuthentication\n", "text/plain");
    return;
  }
  if (valueOf(query, "source").empty()) {
    response.status = 400;
    response.set_content("Error=BadRequest\n", "text/plain");
    return;
  }
  response.status = 200;
  // The flagged answer is a 200 whose body holds 0xFF and 0xFE, bytes that never occur in valid
  // UTF-8.
  if (state_->behaviour.invalidUtf8OAuthLogin) {
    response.set_content("SID=\xff\xfe\n", "text/plain");
    return;
  }
  // With issueuberauth=1 the answer is a bare token instead of the SID, LSID and Auth lines. Both
  // kinds go into accountTokens, where handleTokenAuth accepts them.
  if (valueOf(query, "issueuberauth") == "1") {
    std::string token = "uber-" + randomHex(16);
    state_->accountTokens[token] = Grant::make("", account->userID);
    response.set_content(token + "\n", "text/plain");
    return;
  }
  const auto& session = state_->sessions[account->userID];
  std::string token = "auth-" + randomHex(16);
  state_->accountTokens[token] = Grant::make("", account->userID);
  response.set_content("SID=" + session.first + "\nLSID=" + session.second + "\nAuth=" + token + "\n", "text/plain");
}

void AccountProvider::handleIssueAuthToken(const httplib::Request& request, httplib::Response& response) {
  auto query = queryOf(request);
  std::lock_guard lock(state_->mutex);
  if (state_->behaviour.emptyIssueAuthToken) {
    response.status = 200;
    response.set_content("", "text/plain");
    return;
  }
  // Needs a session whose SID and LSID both match, plus a non-empty service. Any other request
  // gets 403.
  for (const auto& [userID, session] : state_->sessions) {
    if (session.first == valueOf(query, "SID") && session.second == valueOf(query, "LSID") &&
        !valueOf(query, "service").empty()) {
      std::string token = "issued-" + randomHex(16);
      state_->accountTokens[token] = Grant::make("", userID);
      response.status = 200;
      response.set_content(token + "\n", "text/plain");
      return;
    }
  }
  response.status = 403;
  response.set_content("Error=BadAuthentication\n", "text/plain");
}

void AccountProvider::handleTokenAuth(const httplib::Request& request, httplib::Response& response) {
  auto query = queryOf(request);
  std::lock_guard lock(state_->mutex);
  auto grant = state_->accountTokens.find(valueOf(query, "auth"));
  std::string next = valueOf(query, "continue");
  // Needs a known account token, sarp=1 and a continue URL. Any other request gets 403.
  if (grant == state_->accountTokens.end() || valueOf(query, "sarp") != "1" || next.empty()) {
    response.status = 403;
    response.set_content("Error=BadAuthentication\n", "text/plain");
    return;
  }
  response.status = 302;
  // Sets the SID of the token's user as a cookie and redirects to the continue URL.
  response.set_header("Set-Cookie", "SID=" + state_->sessions[grant->second.userID].first + "; Path=/; Secure; HttpOnly");
  response.set_header("Location", next);
  response.set_content("moved", "text/plain");
}

}  // namespace accountprovider
