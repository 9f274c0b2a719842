// A stand-in for the account provider on loopback HTTPS, for tests and the demo: OAuth 2.0
// authorisation pages (with state and PKCE), the token endpoint (authorisation-code and
// refresh-token grants), revocation (RFC 7009), user info, the account-token endpoints
// "OAuthLogin", "IssueAuthToken" and "TokenAuth", and the sign-in library's "IssueToken" (access
// tokens and authorisation codes for a scope set, against the account's login access token) and
// "authadvice" endpoints, and the people endpoint with the account's profile and its pictures. Canned failures make each of the last two (and revocation) answer with
// "invalid_grant", a body that is not JSON, or a server error. It keeps clients, accounts and the grants it
// issued in memory, checks what a real provider checks, and answers as the sign-in code expects.
// Written apart from the code under test (own form parsing, base64url and JSON text), so that it
// checks that code from the outside.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace accountprovider {

// Routes.
inline constexpr const char* kAuthorizationPath = "/o/oauth2/v2/auth";                  // GET page
inline constexpr const char* kProgrammaticAuthorizationPath = "/o/oauth2/programmatic_auth";  // GET page
inline constexpr const char* kTokenPath = "/o/oauth2/token";                            // POST form
inline constexpr const char* kAPITokenPath = "/oauth2/v4/token";                        // POST form, same endpoint
inline constexpr const char* kRevocationPath = "/o/oauth2/revoke";                      // POST form "token"
inline constexpr const char* kUserInfoPath = "/oauth2/v3/userinfo";                     // GET, Bearer
inline constexpr const char* kOAuthLoginPath = "/accounts/OAuthLogin";                  // GET, Bearer
inline constexpr const char* kIssueAuthTokenPath = "/accounts/IssueAuthToken";          // GET
inline constexpr const char* kTokenAuthPath = "/accounts/TokenAuth";                    // GET, redirects
inline constexpr const char* kIssueTokenPath = "/oauth2/v2/IssueToken";                  // POST form, Bearer
inline constexpr const char* kAuthAdvicePath = "/oauth2/v3/authadvice";                  // POST form as GET
inline constexpr const char* kPeoplePath = "/kestle/v2whitelisted/people/me";            // GET, Bearer
inline constexpr const char* kPhotosPrefix = "/photos/";                                 // GET pictures
inline constexpr const char* kSignInSubmitPath = "/o/oauth2/v2/signin";                 // POST form (interactive)
// The scope of the login grants the advised pages give.
inline constexpr const char* kLoginScope = "https://www.zantor.com/accounts/OAuthLogin";
// A page of the provider that a young user may not see (the provider's bare home page).
inline constexpr const char* kMinimumAgeRefusedURL = "https://www.zantor.com/";

// The title of the page that denies a programmatic sign-in (no account approves it).
inline constexpr const char* kDeniedPageTitle = "Denied";

// The out-of-band redirect URI: the authorisation page then shows the answer in its title.
inline constexpr const char* kOutOfBandRedirectURI = "urn:ietf:wg:oauth:2.0:oob";

struct Client {
  std::string clientID;
  std::string clientSecret;
};

struct Account {
  std::string userID;  // "sub"
  std::string email;
  bool emailVerified = true;
  std::string name;
};

// A scripted failure of an endpoint.
enum class CannedFailure {
  None,
  InvalidGrant,  // 400 {"error": "invalid_grant"} as application/json
  BadJSON,       // 200 with a body that is not JSON
  ServerError,   // 500 {"error": "server_error"} as application/json
  NotAnObject,   // 200 with a JSON array
  NoToken,       // 200 with a JSON object that lacks the token or code
  InvalidGrantAsText,  // 400 {"error": "invalid_grant"} labelled text/plain
  BrokenJSONError,     // 400 labelled application/json whose body is not JSON
};

// How the provider answers; tests change it between requests.
struct Behaviour {
  bool tokenAnswersAsForm = false;       // token answers as form text (text/plain) instead of JSON
  bool omitExpiresIn = false;            // token answers without "expires_in"
  long expiresIn = 3600;
  bool issueIDToken = true;              // code exchanges answer with an "id_token"
  bool idTokenWithEmail = true;          // the ID token's claims carry "email"
  bool emailVerifiedAsText = false;      // "email_verified" as the text "true"/"false"
  int tokenFailureStatus = 0;            // not 0: every token request fails with this status
  bool rotateRefreshTokens = false;      // a refresh answer carries a new refresh token
  bool emptyIssueAuthToken = false;      // "IssueAuthToken" answers 200 with an empty body
  bool invalidUtf8OAuthLogin = false;    // "OAuthLogin" answers 200 with a body that is not UTF-8
  bool codeCookieSecure = true;          // flags of the programmatic page's "oauth_code" cookie
  bool codeCookieHttpOnly = true;
  // "IssueToken": the failure, and the lifetime of its tokens ("expiresIn"; absent when below 0;
  // written as text when issueTokenLifetimeAsText).
  CannedFailure issueTokenFailure = CannedFailure::None;
  long issueTokenLifetime = 3600;
  bool issueTokenLifetimeAsText = false;
  // "IssueToken" with response_type "code": which of "code" and "consent" it answers with.
  bool issueCode = true;
  bool issueConsent = false;
  // "authadvice": the failure and the advice code it answers with ("EMBEDDED", "EXTERNAL",
  // "KEYCHAIN" or any other text). EMBEDDED advises the programmatic page; EXTERNAL advises the
  // authorisation page for an outside browser (with a code verifier, and the matching challenge in
  // the page URL), whose answer redirects to the client's redirect URI with "?login=code" and the
  // code under "authorization_code".
  CannedFailure authAdviceFailure = CannedFailure::None;
  std::string adviceCode = "EMBEDDED";
  // An advice that carries an error instead ("invalid_token", say), with its description and URI.
  std::optional<std::string> adviceError;
  std::optional<std::string> adviceErrorDescription;
  std::optional<std::string> adviceErrorURI;
  // External advice without its code verifier; advice whose page URL is this text instead.
  bool adviceOmitsVerifier = false;
  std::optional<std::string> adviceURI;
  // Revocation: the failure (InvalidGrant answers 400 as providers do for unknown tokens).
  CannedFailure revocationFailure = CannedFailure::None;
  // The people endpoint: the failure, and the path segment that versions the picture URLs (a new
  // version stands for a new picture).
  CannedFailure peopleFailure = CannedFailure::None;
  std::string pictureVersion = "1";
  // The authorisation page is a sign-in form that a person (or the user stand-in) submits with the
  // approving account's e-mail; the approval page or the redirect follows the submission. The form
  // page also lists a link to a page the minimum-age rule refuses and, for the fast-setup screen,
  // its signalling links to `signalHost` (a title, then the account's picture and e-mail).
  bool interactivePages = false;
  std::string signalHost = "signal.accounts.zantor.com";
};

class AccountProvider {
 public:
  // Serves HTTPS on 127.0.0.1 with `certificate` (issued for "localhost").
  explicit AccountProvider(const testserver::TestCertificate& certificate);
  ~AccountProvider();
  AccountProvider(const AccountProvider&) = delete;
  AccountProvider& operator=(const AccountProvider&) = delete;

  testserver::LoopbackServer& server() { return *server_; }
  // "localhost:<port>", as the sign-in's host settings take it.
  std::string host() const;
  std::string url(const std::string& pathAndQuery) const;

  void addClient(const Client& client);
  void addAccount(const Account& account);
  // The account whose consent the authorisation pages give; without one they answer
  // "access_denied".
  void setApprovingAccount(std::optional<std::string> userID);
  Behaviour behaviour() const;
  void setBehaviour(const Behaviour& behaviour);

  // Grants made directly, as if the user had signed in before.
  std::string issueRefreshToken(const std::string& clientID, const std::string& userID, const std::string& scope);
  // Registers a refresh token chosen by the caller (a token stored earlier by a stand-in app).
  void addRefreshToken(const std::string& token, const std::string& clientID, const std::string& userID,
                       const std::string& scope);
  std::string issueAccessToken(const std::string& clientID, const std::string& userID);
  std::string issueCode(const std::string& clientID, const std::string& userID, const std::string& scope,
                        const std::string& redirectURI, std::optional<std::string> codeChallenge);
  void revoke(const std::string& token);
  bool isRevoked(const std::string& token) const;
  // The bytes served for every picture under kPhotosPrefix (as "image/png"); none: 404.
  void setPicture(std::optional<std::string> bytes);
  // The account's session values, as "OAuthLogin" gives them.
  std::string sidFor(const std::string& userID) const;
  std::string lsidFor(const std::string& userID) const;

  // What it saw and issued.
  std::vector<testserver::RecordedRequest> requestsTo(const std::string& path) const;
  std::size_t tokenRequestCount() const;
  // The access and refresh tokens issued so far, oldest first.
  std::vector<std::string> issuedAccessTokens() const;
  std::vector<std::string> issuedRefreshTokens() const;

  // An application/x-www-form-urlencoded text as pairs ("+" is a blank); the later of repeated
  // names wins. Nothing when an escape is malformed.
  static std::optional<std::map<std::string, std::string>> parseForm(std::string_view text);
  // Percent-encoding of every byte but RFC 3986's unreserved characters.
  static std::string encode(std::string_view text);
  static std::string base64URL(std::string_view bytes);

 private:
  struct Grant;
  struct State;

  void handleAuthorizationPage(const httplib::Request& request, httplib::Response& response, bool programmatic);
  // The authorisation's answer (the approval page, the redirect or the programmatic cookie) for the
  // page's fields.
  void answerAuthorization(const std::map<std::string, std::string>& query, httplib::Response& response,
                           bool programmatic);
  // The interactive pages: the sign-in form (with a notice after a refused e-mail), its submission.
  void respondWithSignInForm(const std::map<std::string, std::string>& query, std::optional<std::string> notice,
                             httplib::Response& response);
  void handleSignInSubmit(const httplib::Request& request, httplib::Response& response);
  void handleToken(const httplib::Request& request, httplib::Response& response);
  void handleRevocation(const httplib::Request& request, httplib::Response& response);
  void handleUserInfo(const httplib::Request& request, httplib::Response& response);
  void handleOAuthLogin(const httplib::Request& request, httplib::Response& response);
  void handleIssueAuthToken(const httplib::Request& request, httplib::Response& response);
  void handleTokenAuth(const httplib::Request& request, httplib::Response& response);
  void handleIssueToken(const httplib::Request& request, httplib::Response& response);
  void handleAuthAdvice(const httplib::Request& request, httplib::Response& response);
  void handlePeople(const httplib::Request& request, httplib::Response& response);
  void handlePhoto(const httplib::Request& request, httplib::Response& response);

  std::unique_ptr<testserver::LoopbackServer> server_;
  std::unique_ptr<State> state_;
};

}  // namespace accountprovider
