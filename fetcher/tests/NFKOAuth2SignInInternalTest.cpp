/*
 * Tests the internal sign-in variant against the provider that OAuth2Test sets up: host overrides
 * and the endpoint URLs built from them, the programmatic page request and its one-cookie code
 * exchange, and the account-token calls (login values, uber-auth token, issued token and
 * token-auth URL). The fixture points all three hosts at the provider in SetUp, and its HostsReset
 * member restores the defaults when the fixture is destroyed, so each test starts and ends on
 * default hosts. Asynchronous calls report through recordParse into a shared ParseResult. waitFor
 * then turns the main loop until that callback has run at least once.
 */
#include "fetcher/NFKOAuth2SignInInternal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fetcher/internal/NFKFetchLogCore.h"
#include "fetcher/tests/OAuth2SignInTestSupport.h"
#include "platform/net/url_error.h"

// Declared without a header so the logging test can reset the fetch-log settings both before
// turning logging on and after its fetches end, keeping logging confined to that test.
nfk_fetch_log::Settings& NFKSessionFetcherLogSettingsForTesting();

namespace {

using namespace oauth2test;
using platform::Error;
using platform::Url;
using platform::UrlRequest;

// Puts the three hosts back to their defaults when a test ends.
struct HostsReset {
  // Passing nullopt returns a host to its default; the hosts test checks this for the
  // authorization host, whose default is the accounts host.
  ~HostsReset() {
    NFKOAuth2SignInInternal::setAccountsHost(std::nullopt);
    NFKOAuth2SignInInternal::setAuthorizationHost(std::nullopt);
    NFKOAuth2SignInInternal::setUserInfoHost(std::nullopt);
  }
};

// Holds the last value and error a callback received and how many times it ran; the count lets a
// test tell one failure from a repeated report.
template <class T>
struct ParseResult {
  int calls = 0;
  std::optional<T> value;
  std::optional<Error> error;
};

template <class T>
std::function<void(std::optional<T>, std::optional<Error>)> recordParse(const std::shared_ptr<ParseResult<T>>& result) {
  // The lambda captures the shared_ptr by value, so the record stays alive however late the
  // callback runs; each call overwrites the previous value and error.
  return [result](std::optional<T> value, std::optional<Error> error) {
    ++result->calls;
    result->value = std::move(value);
    result->error = std::move(error);
  };
}

template <class T>
bool waitFor(const std::shared_ptr<ParseResult<T>>& result) {
  // Returns false if the callback has not run when the limit of 20 passes; callers wrap this in
  // ASSERT_TRUE so a missing answer ends the test.
  return platform::runMainLoopUntil([&] { return result->calls > 0; }, 20);
}

class NFKOAuth2SignInInternalTest : public OAuth2Test {
 protected:
  void SetUp() override {
    OAuth2Test::SetUp();
    // Each static setter is used through a plain function pointer; pointing all three hosts at the
    // provider makes authorization, token, user-info and account requests all reach it.
    for (auto set : {&NFKOAuth2SignInInternal::setAccountsHost, &NFKOAuth2SignInInternal::setAuthorizationHost,
                     &NFKOAuth2SignInInternal::setUserInfoHost}) {
      set(provider_->host());
    }
  }

  // A grant that holds a valid access token of the provider's account.
  std::shared_ptr<NFKOAuth2Authentication> makeSignedInAuth() {
    // The access token is one the provider issued for kClientID and kUserID, and the expiry is set
    // 3600 seconds ahead, so the grant holds an unexpired token when the account calls read it.
    auto auth = NFKOAuth2SignInInternal::standardZantorAuthenticationForScope(
        std::string(kScope), std::string(kClientID), std::string(kClientSecret));
    auth->setAccessToken(provider_->issueAccessToken(kClientID, kUserID));
    auth->setExpirationDate(platform::Date::now().addingSeconds(3600));
    return auth;
  }

  // As a member, its destructor runs when the fixture is destroyed after each test, so the hosts
  // are reset even when an ASSERT ends the test early.
  HostsReset resetHosts_;
  FakeReachability reachability_;
};

// ---- Hosts and endpoints

TEST(NFKOAuth2SignInInternalHosts, EndpointsFollowTheAuthorizationHostWhileAccountRequestsStayOnTheAccountsHost) {
  // A plain TEST has no fixture, so it resets the hosts itself; it starts from the defaults, where
  // the user-info host is the API host.
  HostsReset reset;
  std::string accounts = NFKOAuth2ZantorAccountsHost();
  EXPECT_EQ(NFKOAuth2SignInInternal::accountsHost(), accounts);
  EXPECT_EQ(NFKOAuth2SignInInternal::userInfoHost(), NFKOAuth2ZantorAPIHost());
  auto auth = NFKOAuth2SignInInternal::standardZantorAuthenticationForScope(std::nullopt, std::string("id"), std::nullopt);
  // With no override the token URL is on the accounts host, and this variant leaves the redirect
  // URI unset.
  EXPECT_EQ(auth->tokenURL()->absoluteString(), "https://" + accounts + "/o/oauth2/token");
  EXPECT_FALSE(auth->redirectURI());  // no redirect URI needed

  // Overriding only the authorization host moves the authorization, token and revocation URLs to
  // it, while the token-auth URL below stays on the accounts host.
  NFKOAuth2SignInInternal::setAuthorizationHost(std::string("auth.example.test"));
  EXPECT_EQ(NFKOAuth2SignInInternal::zantorAuthorizationURL()->absoluteString(),
            "https://auth.example.test/o/oauth2/programmatic_auth");
  EXPECT_EQ(NFKOAuth2SignInInternal::zantorTokenURL()->absoluteString(), "https://auth.example.test/o/oauth2/token");
  EXPECT_EQ(NFKOAuth2SignInInternal::zantorRevocationURL()->absoluteString(), "https://auth.example.test/o/oauth2/revoke");
  EXPECT_EQ(NFKOAuth2SignInInternal::tokenAuthURLWithAuthToken("t", std::nullopt, std::string("s"), "https://c.test/")
                ->host(),
            accounts);
  // A host override may carry a port, which appears in the URL exactly as given.
  NFKOAuth2SignInInternal::setUserInfoHost(std::string("api.example.test:8443"));
  EXPECT_EQ(NFKOAuth2SignInInternal::zantorUserInfoURL()->absoluteString(), "https://api.example.test:8443/oauth2/v3/userinfo");

  // Clearing the override makes authorizationHost fall back to the accounts host.
  NFKOAuth2SignInInternal::setAuthorizationHost(std::nullopt);
  EXPECT_EQ(NFKOAuth2SignInInternal::authorizationHost(), accounts);
}

// ---- The programmatic page

TEST_F(NFKOAuth2SignInInternalTest, ThePageRequestHasNoResponseTypeOrRedirectAndCarriesEmailAndTemplateWhenSet) {
  // Before any setter runs, the request parameters carry no response_type, redirect_uri, email or
  // tmpl, but they do carry the sign-in's state and the S256 challenge method.
  auto auth = NFKOAuth2SignInInternal::standardZantorAuthenticationForScope(std::string(kScope), std::string(kClientID),
                                                                            std::string(kClientSecret));
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = NFKOAuth2SignInInternal::make(auth, NFKOAuth2SignInInternal::zantorAuthorizationURL(), recorder,
                                              showInto(recorder), finishInto(recorder));
  // Compares addresses, so the instance must report the single shared class object rather than a
  // copy.
  EXPECT_EQ(&signIn->objectClass(), &NFKOAuth2SignInInternal::classObject());
  auto parameters = signIn->parametersForWebRequest().value();
  EXPECT_EQ(parameters.count("response_type"), 0u);
  EXPECT_EQ(parameters.count("redirect_uri"), 0u);
  EXPECT_EQ(parameters.count("email"), 0u);
  EXPECT_EQ(parameters.count("tmpl"), 0u);
  EXPECT_EQ(parameters["state"], signIn->state());
  EXPECT_EQ(parameters["code_challenge_method"], "S256");

  // These are set before startSigningIn so they reach the shown page's query; with the login scope
  // on, the scope holds both the login scope and the user-info e-mail scope.
  signIn->setAuthorizationEmail(std::string(kEmail));
  signIn->setAuthorizationTemplate(std::string("embedded"));
  signIn->setShouldUseLoginScope(true);
  signIn->startSigningIn();
  ASSERT_EQ(recorder->shown.size(), 1u);
  std::map<std::string, std::string> query;
  auto items = recorder->shown[0]->url()->queryItems().value();
  // An item without a value is stored as the empty string.
  for (const auto& item : items) query[item.name] = item.value.value_or("");
  EXPECT_EQ(query["email"], kEmail);
  EXPECT_EQ(query["tmpl"], "embedded");
  EXPECT_NE(query["scope"].find(kNFKOAuth2ZantorLoginScope), std::string::npos);
  EXPECT_NE(query["scope"].find(kNFKOAuth2ZantorUserInfoEmailScope), std::string::npos);
  // A page title holding a code is not taken up here: titleChanged returns false for this variant,
  // which gets its code from the cookie tested next.
  EXPECT_FALSE(signIn->titleChanged("Success code=abc", recorder->shown[0]->url()));
}

TEST_F(NFKOAuth2SignInInternalTest, OnlyASecureHttpOnlyCodeCookieIsExchanged) {
  struct Case {
    bool secure;
    bool httpOnly;
    bool exchanged;
  };
  // Only the case with both Secure and HttpOnly set is expected to reach the token endpoint;
  // dropping either flag leaves the cookie unused and the flow unfinished.
  const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.secure ? "secure" : "plain") + (c.httpOnly ? ", http-only" : ""));
    // The behaviour is copied, changed and set back, so each case alters only the two cookie
    // flags; the token request count is taken first so a refused cookie can be shown to send
    // nothing.
    auto behaviour = provider_->behaviour();
    behaviour.codeCookieSecure = c.secure;
    behaviour.codeCookieHttpOnly = c.httpOnly;
    provider_->setBehaviour(behaviour);
    auto before = provider_->tokenRequestCount();
    auto auth = NFKOAuth2SignInInternal::standardZantorAuthenticationForScope(
        std::string(kScope), std::string(kClientID), std::string(kClientSecret));
    auto recorder = std::make_shared<DelegateRecorder>();
    auto signIn = NFKOAuth2SignInInternal::make(auth, NFKOAuth2SignInInternal::zantorAuthorizationURL(), recorder,
                                                showInto(recorder), finishInto(recorder));
    signIn->startSigningIn();
    auto cookies = std::make_shared<platform::HttpCookieStorage>();
    // The page load puts exactly one cookie in the store, and cookiesChanged is then asked whether
    // it takes that cookie up.
    auto page = loadPage(signIn, *recorder->shown.at(0), cookies);
    EXPECT_EQ(page.status, 200);
    ASSERT_EQ(cookies->cookies().size(), 1u);
    EXPECT_EQ(signIn->cookiesChanged(cookies), c.exchanged);
    if (c.exchanged) {
      ASSERT_TRUE(waitForResult(recorder));
      EXPECT_FALSE(recorder->error) << recorder->error->description();
      EXPECT_TRUE(cookies->cookies().empty());  // used once
      EXPECT_FALSE(signIn->cookiesChanged(cookies));
      // The grant receives the refresh token the provider issued most recently, together with the
      // account's e-mail.
      EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
      EXPECT_EQ(auth->userEmail(), kEmail);
      // The exchange form carries no redirect_uri and a 43-character code_verifier, the shortest
      // verifier length PKCE allows.
      auto exchange = provider_->requestsTo(accountprovider::kTokenPath).back();
      auto form = accountprovider::AccountProvider::parseForm(exchange.body).value();
      EXPECT_EQ(form.count("redirect_uri"), 0u);
      EXPECT_EQ(form["code_verifier"].size(), 43u);
    } else {
      // A refused cookie must neither finish the flow nor send any token request.
      EXPECT_EQ(recorder->finishedCalls, 0);
      EXPECT_EQ(provider_->tokenRequestCount(), before);
    }
  }
}

// ---- Account tokens

TEST_F(NFKOAuth2SignInInternalTest, LoginValuesComeWithTheAccessTokenAndEncodedArguments) {
  auto result = std::make_shared<ParseResult<NFKOAuth2StringDictionary>>();
  // The service holds '&' and '=' and the source a space, so the sent target shows both are
  // percent-encoded instead of adding query parameters.
  NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(makeSignedInAuth(), std::string("notes&x=1"),
                                                          std::string("my app"), recordParse(result));
  ASSERT_TRUE(waitFor(result));
  ASSERT_FALSE(result->error) << result->error->description();
  ASSERT_TRUE(result->value);
  EXPECT_EQ((*result->value)["SID"], provider_->sidFor(kUserID));
  EXPECT_EQ((*result->value)["LSID"], provider_->lsidFor(kUserID));
  // Auth is checked only by its prefix, since its value is chosen by the provider.
  EXPECT_EQ((*result->value)["Auth"].rfind("auth-", 0), 0u);
  auto sent = provider_->requestsTo(accountprovider::kOAuthLoginPath).at(0);
  EXPECT_EQ(sent.target, "/accounts/OAuthLogin?source=my%20app&service=notes%26x%3D1");
  // The grant's access token is sent as a Bearer Authorization header.
  EXPECT_EQ(sent.header("Authorization").rfind("Bearer at-", 0), 0u);
}

TEST_F(NFKOAuth2SignInInternalTest, AnUberAuthTokenIsTheTrimmedBody) {
  auto result = std::make_shared<ParseResult<std::string>>();
  // With no service and no source, the request names defaultSourceString as the source and adds
  // issueuberauth=1; the token is expected to contain no newline because the body is trimmed.
  NFKOAuth2SignInInternal::fetchUberAuthTokenWithAuth(makeSignedInAuth(), std::nullopt, std::nullopt,
                                                      recordParse(result));
  ASSERT_TRUE(waitFor(result));
  ASSERT_TRUE(result->value);
  EXPECT_EQ(result->value->rfind("uber-", 0), 0u);
  EXPECT_EQ(result->value->find('\n'), std::string::npos);
  auto sent = provider_->requestsTo(accountprovider::kOAuthLoginPath).at(0);
  EXPECT_EQ(sent.target, "/accounts/OAuthLogin?source=" + NFKOAuth2SignInInternal::defaultSourceString() +
                             "&issueuberauth=1");
}

// With fetch logging on, the account answers leave none of their values in the log: the login
// values (SID, LSID and Auth lines), the uber-auth token (a bare token) and the issued token, nor
// the SID and LSID that IssueAuthToken carries in its URL.
TEST_F(NFKOAuth2SignInInternalTest, AccountTokenAnswersNeverReachTheFetchLog) {
  // Resetting the settings before and again once all three answers are in keeps logging switched
  // on only for these fetches.
  nfk_fetch_log::resetForTesting(NFKSessionFetcherLogSettingsForTesting());
  // The directory name includes the process ID so concurrent test processes do not share it; it is
  // removed first so leftover files cannot affect the search.
  const auto root = std::filesystem::temp_directory_path() / ("nfk-account-log-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  NFKSessionFetcher::setLoggingDirectory(root);
  NFKSessionFetcher::setLoggingEnabled(true);

  auto values = std::make_shared<ParseResult<NFKOAuth2StringDictionary>>();
  NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(makeSignedInAuth(), std::nullopt, std::nullopt,
                                                          recordParse(values));
  auto uber = std::make_shared<ParseResult<std::string>>();
  NFKOAuth2SignInInternal::fetchUberAuthTokenWithAuth(makeSignedInAuth(), std::nullopt, std::nullopt, recordParse(uber));
  auto issued = std::make_shared<ParseResult<std::string>>();
  NFKOAuth2SignInInternal::fetchAuthTokenWithValues(
      {{"SID", provider_->sidFor(kUserID)}, {"LSID", provider_->lsidFor(kUserID)}}, std::nullopt, false,
      recordParse(issued));
  ASSERT_TRUE(waitFor(values));
  ASSERT_TRUE(waitFor(uber));
  ASSERT_TRUE(waitFor(issued));
  // Logging is switched off before the files are read.
  nfk_fetch_log::resetForTesting(NFKSessionFetcherLogSettingsForTesting());
  ASSERT_TRUE(values->value && uber->value && issued->value);

  std::string all;
  // Every regular file under the directory is joined into one string, so a secret found in any log
  // file fails the test.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(root);
  // This check fails the test if nothing was logged at all, which would otherwise let every secret
  // check below pass.
  EXPECT_NE(all.find("OAuthLogin"), std::string::npos) << "the fetches were logged";
  for (const std::string& secret : {(*values->value)["SID"], (*values->value)["LSID"], (*values->value)["Auth"],
                                    *uber->value, *issued->value})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " was logged";
}

// A 2xx answer that is not UTF-8 gives neither values nor a token: each request fails once.
TEST_F(NFKOAuth2SignInInternalTest, AnAnswerThatIsNotUtf8FailsTheRequestOnce) {
  // With this behaviour both OAuthLogin calls are expected to fail with the URL domain's
  // cannot-decode error and to give no value.
  auto behaviour = provider_->behaviour();
  behaviour.invalidUtf8OAuthLogin = true;
  provider_->setBehaviour(behaviour);
  auto values = std::make_shared<ParseResult<NFKOAuth2StringDictionary>>();
  NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(makeSignedInAuth(), std::nullopt, std::nullopt,
                                                          recordParse(values));
  auto token = std::make_shared<ParseResult<std::string>>();
  NFKOAuth2SignInInternal::fetchUberAuthTokenWithAuth(makeSignedInAuth(), std::nullopt, std::nullopt, recordParse(token));
  ASSERT_TRUE(waitFor(values));
  ASSERT_TRUE(waitFor(token));
  for (const auto& error : {values->error, token->error}) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::kURLErrorDomain);
    EXPECT_EQ(error->code(), platform::url_error::kCannotDecodeContentData);
  }
  EXPECT_FALSE(values->value);
  EXPECT_FALSE(token->value);
  // One call each: the failure must be reported once, not once for the status and again for the
  // body.
  EXPECT_EQ(values->calls, 1);
  EXPECT_EQ(token->calls, 1);
}

TEST_F(NFKOAuth2SignInInternalTest, AGrantWithoutATokenFailsBeforeAnythingIsSent) {
  auto auth = makeSignedInAuth();
  // Without an access token the call fails with NFKOAuth2ErrorAuthorizationFailed before any
  // OAuthLogin request goes out.
  auth->setAccessToken(std::nullopt);
  auto result = std::make_shared<ParseResult<NFKOAuth2StringDictionary>>();
  NFKOAuth2SignInInternal::fetchClientLoginValuesWithAuth(auth, std::nullopt, std::nullopt, recordParse(result));
  ASSERT_TRUE(waitFor(result));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->code(), NFKOAuth2ErrorAuthorizationFailed);
  EXPECT_TRUE(provider_->requestsTo(accountprovider::kOAuthLoginPath).empty());
}

TEST_F(NFKOAuth2SignInInternalTest, IssueAuthTokenTurnsSessionValuesIntoATokenAndAnEmptyAnswerIntoMinusOne) {
  NFKOAuth2StringDictionary values{{"SID", provider_->sidFor(kUserID)}, {"LSID", provider_->lsidFor(kUserID)}};
  auto issued = std::make_shared<ParseResult<std::string>>();
  // With no service given the target names service drevik and carries SID in the query; no
  // Authorization header is sent, since the session values are the credential.
  NFKOAuth2SignInInternal::fetchAuthTokenWithValues(values, std::nullopt, false, recordParse(issued));
  ASSERT_TRUE(waitFor(issued));
  ASSERT_TRUE(issued->value);
  EXPECT_EQ(issued->value->rfind("issued-", 0), 0u);
  auto sent = provider_->requestsTo(accountprovider::kIssueAuthTokenPath).at(0);
  EXPECT_EQ(sent.target.rfind("/accounts/IssueAuthToken?service=drevik&SID=", 0), 0u);
  EXPECT_FALSE(sent.hasHeader("Authorization"));

  auto refused = std::make_shared<ParseResult<std::string>>();
  // Unknown session values get a 403 from the provider, reported in the session fetcher's status
  // domain with the HTTP status as the code.
  NFKOAuth2SignInInternal::fetchAuthTokenWithValues({{"SID", "wrong"}, {"LSID", "wrong"}}, std::string("mail"), false,
                                                    recordParse(refused));
  ASSERT_TRUE(waitFor(refused));
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->domain(), kNFKSessionFetcherStatusDomain);
  EXPECT_EQ(refused->error->code(), 403);

  auto behaviour = provider_->behaviour();
  // A successful but empty answer is expected to fail in the OAuth2 domain with
  // NFKOAuth2ErrorIssueAuthTokenFailed.
  behaviour.emptyIssueAuthToken = true;
  provider_->setBehaviour(behaviour);
  auto empty = std::make_shared<ParseResult<std::string>>();
  NFKOAuth2SignInInternal::fetchAuthTokenWithValues(values, std::nullopt, false, recordParse(empty));
  ASSERT_TRUE(waitFor(empty));
  ASSERT_TRUE(empty->error);
  EXPECT_EQ(empty->error->domain(), kNFKOAuth2ErrorDomain);
  EXPECT_EQ(empty->error->code(), NFKOAuth2ErrorIssueAuthTokenFailed);
}

TEST_F(NFKOAuth2SignInInternalTest, TokenAuthURLsSignAPageInAtTheProvider) {
  // The continue URL holds '?' and '&', so it only survives the round trip if it is encoded as a
  // single value.
  const std::string next = "https://mail.example.test/inbox?a=1&b=2";
  auto fromAuth = std::make_shared<ParseResult<Url>>();
  NFKOAuth2SignInInternal::fetchTokenAuthURLWithAuth(makeSignedInAuth(), std::string("mail"), std::string("app"), next,
                                                     recordParse(fromAuth));
  auto fromValues = std::make_shared<ParseResult<Url>>();
  NFKOAuth2SignInInternal::fetchTokenAuthURLWithValues(
      {{"SID", provider_->sidFor(kUserID)}, {"LSID", provider_->lsidFor(kUserID)}}, std::nullopt, std::string("app"),
      next, recordParse(fromValues));
  ASSERT_TRUE(waitFor(fromAuth));
  ASSERT_TRUE(waitFor(fromValues));
  for (const auto& result : {fromAuth, fromValues}) {
    ASSERT_TRUE(result->value) << (result->error ? result->error->description() : "");
    // The provider accepts the URL and sends the page on to the continue URL.
    auto location = std::make_shared<std::optional<std::string>>();
    auto fetcher = NFKSessionFetcher::fetcherWithURL(*result->value);
    // Records the URL the provider redirects to; the test then expects it to equal the continue
    // URL.
    fetcher->setWillRedirectBlock([location](std::shared_ptr<const platform::HttpUrlResponse>, UrlRequest proposed,
                                             NFKSessionFetcherWillRedirectResponse respond) {
      *location = proposed.url()->absoluteString();
      respond(std::nullopt);
    });
    auto done = std::make_shared<bool>(false);
    fetcher->beginFetchWithCompletionHandler([done](NFKData, std::optional<Error>) { *done = true; });
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return *done; }, 20));
    EXPECT_EQ(*location, next);
  }
  // Only the call given a service adds one to the URL.
  EXPECT_NE(fromAuth->value->absoluteString().find("&service=mail"), std::string::npos);
  EXPECT_EQ(fromValues->value->absoluteString().find("service="), std::string::npos);
}

TEST(NFKOAuth2SignInInternalAccountTokens, TheTokenAuthURLEncodesEveryValue) {
  HostsReset reset;
  // Every value is percent-encoded, including '/' and '+' in the token and the whole continue URL,
  // and the parameters appear in the order sarp, source, auth, continue, service.
  NFKOAuth2SignInInternal::setAccountsHost(std::string("accounts.example.test"));
  auto url = NFKOAuth2SignInInternal::tokenAuthURLWithAuthToken("tok/en+1", std::string("mail"), std::string("my app"),
                                                                "https://c.example.test/?a=1&b=2");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->absoluteString(),
            "https://accounts.example.test/accounts/TokenAuth?sarp=1&source=my%20app&auth=tok%2Fen%2B1&"
            "continue=https%3A%2F%2Fc.example.test%2F%3Fa%3D1%26b%3D2&service=mail");
  // An empty service string is treated like no service and leaves the parameter out.
  auto withoutService = NFKOAuth2SignInInternal::tokenAuthURLWithAuthToken("t", std::string(""), std::string("s"), "x");
  EXPECT_EQ(withoutService->absoluteString().find("service"), std::string::npos);
}

TEST(NFKOAuth2SignInInternalAccountTokens, LoginAnswersParseLinesWithAKeyAndAValue) {
  struct Case {
    std::string text;
    NFKOAuth2StringDictionary expected;
  };
  // Lines without '=', with an empty key or with an empty value are skipped, a later duplicate key
  // replaces an earlier one, and empty text gives an empty dictionary.
  const Case cases[] = {
      {"SID=a\nnoise\nLSID=b\n", {{"SID", "a"}, {"LSID", "b"}}},
      {"=novalue\nnokey=\nK=v", {{"K", "v"}}},
      {"  Auth=x=y\r\nAuth=z", {{"Auth", "z"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NFKOAuth2SignInInternal::dictionaryWithClientLoginResponseString(c.text), c.expected);
  }
  // No text at all gives nullopt rather than an empty dictionary.
  EXPECT_FALSE(NFKOAuth2SignInInternal::dictionaryWithClientLoginResponseString(std::nullopt));
}

}  // namespace
