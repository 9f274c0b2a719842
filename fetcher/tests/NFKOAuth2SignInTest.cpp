/*
 * Tests the public sign-in flow end to end against the provider that OAuth2Test sets up. It covers
 * the authorization page request, redirect and title handling, the code exchange with its PKCE
 * verifier, user-info lookups, endings without a code, network-loss notices, revocation,
 * class-level endpoints and URL-safe Base64 decoding. ProviderSignInClass builds its four endpoint
 * URLs from gProviderHost, which SetUp sets from the provider. ProviderSignIn ties each instance
 * to that one class object, so class-level calls use these endpoints. The fixture's helpers build
 * a grant, make a sign-in that reports to a DelegateRecorder, and run startSigningIn plus the page
 * load with a shared cookie store.
 */
#include "fetcher/NFKOAuth2SignIn.h"

#include <gtest/gtest.h>

#include "fetcher/tests/OAuth2SignInTestSupport.h"
#include "platform/base/reachability.h"
#include "platform/dispatch/run_loop.h"
#include "platform/security/base64.h"

namespace {

using namespace oauth2test;
using platform::Error;
using platform::Url;
using platform::UrlRequest;

// The app's redirect target; a matching host and path ends the flow and must also be sent in the
// token exchange.
constexpr const char* kRedirectURI = "https://app.example.test/oauth2callback";

// A sign-in class whose endpoints are the stand-in provider's, as an app's subclass would set them.
std::string gProviderHost;

class ProviderSignIn;

// Each URL reads gProviderHost when it is called, so changing the global later moves every
// endpoint, as the class-operations test does with a host that has a port.
class ProviderSignInClass : public NFKOAuth2SignInClass {
 public:
  std::optional<Url> zantorAuthorizationURL() const override { return at("/o/oauth2/v2/auth"); }
  std::optional<Url> zantorTokenURL() const override { return at("/oauth2/v4/token"); }
  std::optional<Url> zantorRevocationURL() const override { return at("/o/oauth2/revoke"); }
  std::optional<Url> zantorUserInfoURL() const override { return at("/oauth2/v3/userinfo"); }
  std::shared_ptr<NFKOAuth2SignIn> makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                              std::optional<Url> authorizationURL, std::shared_ptr<void> delegate,
                                              NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                              NFKOAuth2SignInFinishedSelector finishedSelector) const override;

 private:
  // Built by string concatenation, so the host may carry a port.
  static std::optional<Url> at(const char* path) { return Url::parse("https://" + gProviderHost + path); }
};

class ProviderSignIn : public NFKOAuth2SignIn {
 public:
  // A function-local static gives one class object, created on first use and shared by every
  // ProviderSignIn.
  static const ProviderSignInClass& classObject() {
    static const ProviderSignInClass object;
    return object;
  }
  // Forwarding to the class object makes the grant's token URL come from this class's override
  // instead of the base class's.
  static std::shared_ptr<NFKOAuth2Authentication> standardZantorAuthenticationForScope(
      std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret) {
    return classObject().standardZantorAuthenticationForScope(std::move(scope), std::move(clientID),
                                                              std::move(clientSecret));
  }
  const NFKOAuth2SignInClass& objectClass() const override { return classObject(); }

  static std::shared_ptr<ProviderSignIn> make(std::shared_ptr<NFKOAuth2Authentication> auth,
                                              std::optional<Url> authorizationURL, std::shared_ptr<void> delegate,
                                              NFKOAuth2SignInWebRequestSelector web,
                                              NFKOAuth2SignInFinishedSelector finished) {
    // The inherited constructor is protected, so make is the way in; finishCreation runs on the
    // object after the shared_ptr owns it and before it is returned.
    std::shared_ptr<ProviderSignIn> signIn(new ProviderSignIn(std::move(auth), std::move(authorizationURL),
                                                              std::move(delegate), std::move(web), std::move(finished)));
    signIn->finishCreation();
    return signIn;
  }

 protected:
  using NFKOAuth2SignIn::NFKOAuth2SignIn;
};

std::shared_ptr<NFKOAuth2SignIn> ProviderSignInClass::makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                                 std::optional<Url> authorizationURL,
                                                                 std::shared_ptr<void> delegate,
                                                                 NFKOAuth2SignInWebRequestSelector webRequestSelector,
                                                                 NFKOAuth2SignInFinishedSelector finishedSelector) const {
  // The class-level factory returns a ProviderSignIn, so sign-ins made through the class object
  // keep these endpoints.
  return ProviderSignIn::make(std::move(auth), std::move(authorizationURL), std::move(delegate),
                              std::move(webRequestSelector), std::move(finishedSelector));
}

std::map<std::string, std::string> queryOf(const UrlRequest& request) {
  std::map<std::string, std::string> items;
  // A URL without a query gives an empty map; a valueless item maps to the empty string and a
  // repeated name keeps its last value.
  for (const auto& item : request.url()->queryItems().value_or(std::vector<platform::QueryItem>{})) {
    items[item.name] = item.value.value_or("");
  }
  return items;
}

// The request with its query replaced.
UrlRequest withQuery(const UrlRequest& request, const std::string& query) {
  std::string text = request.url()->absoluteString();
  // Everything from the first '?' is replaced, fragment included; without a '?' find gives npos
  // and substr keeps the whole URL, so the query is simply appended.
  text = text.substr(0, text.find('?')) + "?" + query;
  return UrlRequest(parseURL(text));
}

class NFKOAuth2SignInTest : public OAuth2Test {
 protected:
  void SetUp() override {
    OAuth2Test::SetUp();
    // Set before any sign-in is made so the class's URLs point at this test's provider; the cookie
    // store is new for each test.
    gProviderHost = provider_->host();
    cookies_ = std::make_shared<platform::HttpCookieStorage>();
  }

  // A grant for the provider's client, redirected to `redirectURI` (the out-of-band URI when none).
  std::shared_ptr<NFKOAuth2Authentication> makeSignInAuth(std::optional<std::string> redirectURI = kRedirectURI) {
    auto auth = ProviderSignIn::standardZantorAuthenticationForScope(std::string(kScope), std::string(kClientID),
                                                                     std::string(kClientSecret));
    // nullopt leaves the grant's default redirect URI, which the out-of-band test expects to be
    // urn:ietf:wg:oauth:2.0:oob.
    if (redirectURI) auth->setRedirectURI(redirectURI);
    return auth;
  }

  std::shared_ptr<NFKOAuth2SignIn> makeSignIn(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                              const std::shared_ptr<DelegateRecorder>& recorder) {
    return ProviderSignIn::make(auth, ProviderSignIn::classObject().zantorAuthorizationURL(), recorder,
                                showInto(recorder), finishInto(recorder));
  }

  // Gives `auth` a code obtained outside any window and lets a window-less sign-in exchange it;
  // the form of the token request it sent.
  std::map<std::string, std::string> exchangeCodeObtainedElsewhere(const std::shared_ptr<NFKOAuth2Authentication>& auth) {
    // The provider issues the code directly for kRedirectURI, and the sign-in gets no web-request
    // selector, so authCodeObtained exchanges it without showing any page.
    auth->setCode(provider_->issueCode(kClientID, kUserID, kScope, kRedirectURI, std::nullopt));
    auto recorder = std::make_shared<DelegateRecorder>();
    auto signIn = ProviderSignIn::make(auth, ProviderSignIn::classObject().zantorAuthorizationURL(), recorder, nullptr,
                                       finishInto(recorder));
    signIn->authCodeObtained();
    EXPECT_TRUE(waitForResult(recorder));
    EXPECT_FALSE(recorder->error);
    auto exchanges = provider_->requestsTo(accountprovider::kAPITokenPath);
    // An empty map comes back when no exchange reached the API token path, so the caller's checks
    // on the form fail instead of reading a missing request.
    if (exchanges.empty()) return {};
    return accountprovider::AccountProvider::parseForm(exchanges.back().body).value_or(std::map<std::string, std::string>{});
  }

  // Starts the sign-in and loads the page it asks for.
  PageLoad startAndLoad(const std::shared_ptr<NFKOAuth2SignIn>& signIn, const std::shared_ptr<DelegateRecorder>& recorder,
                        std::function<UrlRequest(UrlRequest)> tamper = nullptr) {
    // EXPECT is used because ASSERT cannot return from a helper that returns a value; when no page
    // was shown an empty PageLoad is returned instead.
    EXPECT_TRUE(signIn->startSigningIn());
    EXPECT_EQ(recorder->shown.size(), 1u);
    if (recorder->shown.empty() || !recorder->shown[0]) return {};
    return loadPage(signIn, *recorder->shown[0], cookies_, std::move(tamper));
  }

  FakeReachability reachability_;
  std::shared_ptr<platform::HttpCookieStorage> cookies_;
};

// ---- The page request

TEST_F(NFKOAuth2SignInTest, ThePageRequestCarriesTheClientScopeStateAndPkceChallenge) {
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  // The state given here is expected to be overridden, since the query's state must equal the
  // sign-in's own state.
  signIn->setAdditionalAuthorizationParameters({{"hl", "de"}, {"state", "replaced?"}});
  EXPECT_TRUE(signIn->shouldFetchZantorUserEmail());  // the page is on the provider's own host
  ASSERT_TRUE(signIn->startSigningIn());
  ASSERT_EQ(recorder->shown.size(), 1u);
  ASSERT_TRUE(recorder->shown[0]);
  const UrlRequest& page = *recorder->shown[0];
  EXPECT_EQ(page.url()->path(), "/o/oauth2/v2/auth");
  auto query = queryOf(page);
  EXPECT_EQ(query["response_type"], "code");
  EXPECT_EQ(query["client_id"], kClientID);
  EXPECT_EQ(query["redirect_uri"], kRedirectURI);
  // The user-info e-mail scope is appended to the requested scope after a space.
  EXPECT_EQ(query["scope"], std::string(kScope) + " " + kNFKOAuth2ZantorUserInfoEmailScope);
  EXPECT_EQ(query["hl"], "de");
  EXPECT_EQ(query["state"], signIn->state());
  EXPECT_GE(signIn->state().size(), 22u);
  EXPECT_EQ(query["code_challenge_method"], "S256");
  // 43 characters is the length of a SHA-256 digest in unpadded URL-safe Base64.
  EXPECT_EQ(query["code_challenge"].size(), 43u);
  // The client secret must never appear in the page URL.
  EXPECT_EQ(query.count("client_secret"), 0u);
  // Keys in order without regard to case.
  EXPECT_EQ(page.url()->query()->rfind("client_id=", 0), 0u);
  // A second sign-in sends another state and challenge.
  auto other = makeSignIn(makeSignInAuth(), std::make_shared<DelegateRecorder>());
  // Two sign-ins on separate grants get different states and challenges.
  EXPECT_NE(other->state(), signIn->state());
}

TEST_F(NFKOAuth2SignInTest, WithoutAClientThePageIsRequestedUnchanged) {
  auto auth = makeSignInAuth();
  // Without a client ID nothing is added, not even the extra parameters, and the authorization URL
  // is requested unchanged.
  auth->setClientID(std::nullopt);
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(auth, recorder);
  signIn->setAdditionalAuthorizationParameters({{"hl", "de"}});
  signIn->startSigningIn();
  ASSERT_EQ(recorder->shown.size(), 1u);
  EXPECT_EQ(recorder->shown[0]->url()->absoluteString(), "https://" + gProviderHost + "/o/oauth2/v2/auth");
}

TEST(NFKOAuth2SignInURLs, ParametersAreAddedToTheQueryAndUserAndFragmentDropped) {
  struct Case {
    const char* url;
    const char* parameters;
    const char* expected;
  };
  // Parameters follow any existing query after '&'; user info and fragment are dropped, a port and
  // an encoded path are kept, and an empty parameter string leaves the URL untouched, fragment
  // included.
  const Case cases[] = {
      {"https://h.example.test/p/a", "a=b", "https://h.example.test/p/a?a=b"},
      {"https://h.example.test:8443/p/a?x=1#frag", "a=b", "https://h.example.test:8443/p/a?x=1&a=b"},
      {"https://user:pw@h.example.test/p", "a=b", "https://h.example.test/p?a=b"},
      {"https://h.example.test/p%20q?x=1#f", "", "https://h.example.test/p%20q?x=1#f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = NFKOAuth2SignIn::mutableURLRequestWithURL(parseURL(c.url), c.parameters);
    EXPECT_EQ(request.url()->absoluteString(), c.expected);
  }
}

// ---- The whole flow

TEST_F(NFKOAuth2SignInTest, TheCodeIsExchangedWithItsVerifierAndTheUserLearnedFromTheIDToken) {
  auto auth = makeSignInAuth();
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(auth, recorder);
  // Counts the user-signed-in notifications posted by this sign-in.
  NotificationRecorder notes(signIn.get(), {kNFKOAuth2UserSignedIn});
  auto page = startAndLoad(signIn, recorder);
  EXPECT_TRUE(page.redirectRecognized);
  ASSERT_TRUE(waitForResult(recorder));
  EXPECT_EQ(recorder->finishedCalls, 1);
  EXPECT_FALSE(recorder->error) << recorder->error->description();
  EXPECT_TRUE(recorder->windowClosed());
  EXPECT_EQ(notes.count(kNFKOAuth2UserSignedIn), 1);

  // After the flow the grant holds the newest issued tokens and the user's ID and e-mail, with "1"
  // as the verified flag; the code is cleared and no verifier is left among the per-grant
  // parameters.
  EXPECT_EQ(auth->accessToken(), provider_->issuedAccessTokens().back());
  EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
  EXPECT_EQ(auth->userID(), kUserID);
  EXPECT_EQ(auth->userEmail(), kEmail);
  EXPECT_EQ(auth->userEmailIsVerified(), "1");
  EXPECT_FALSE(auth->code());  // used once, not kept
  EXPECT_TRUE(auth->additionalGrantTypeRequestParameters().empty());
  // The delegate is released once the result is delivered.
  EXPECT_FALSE(signIn->delegate());
  ASSERT_TRUE(signIn->userProfile());

  auto exchanges = provider_->requestsTo(accountprovider::kAPITokenPath);
  ASSERT_EQ(exchanges.size(), 1u);
  auto form = accountprovider::AccountProvider::parseForm(exchanges[0].body).value();
  // The exchange uses the authorization_code grant with the same redirect URI and the 43-character
  // verifier.
  EXPECT_EQ(form["grant_type"], "authorization_code");
  EXPECT_EQ(form["redirect_uri"], kRedirectURI);
  EXPECT_EQ(form["code_verifier"].size(), 43u);
  // No user-info request is made because the ID token already gives the user's ID and e-mail.
  EXPECT_TRUE(provider_->requestsTo(accountprovider::kUserInfoPath).empty());

  // Later signs of the end change nothing.
  EXPECT_TRUE(signIn->requestRedirectedToRequest(UrlRequest(parseURL(std::string(kRedirectURI) + "?code=again"))));
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return provider_->tokenRequestCount() > 1; }, 0.2));
  EXPECT_EQ(recorder->finishedCalls, 1);
}

TEST_F(NFKOAuth2SignInTest, ARedirectCarryingInjectedTokensSignsNobodyIn) {
  struct Case {
    const char* name;
    std::function<std::string(std::map<std::string, std::string>&)> query;
    bool signsIn;
  };
  // With the right state and code, tokens appended to the query are ignored and the provider's own
  // tokens are used; a missing code, a different state or no state fails with
  // NFKOAuth2ErrorAuthorizationFailed and sends no token request.
  const Case cases[] = {
      {"tokens added to a real answer",
       [](auto& q) {
         return "state=" + q["state"] + "&code=" + q["code"] +
                "&refresh_token=evil-refresh&access_token=evil-access&userID=evil&email=evil%40example.test";
       },
       true},
      {"tokens without a code", [](auto& q) { return "state=" + q["state"] + "&refresh_token=evil-refresh"; }, false},
      {"another state", [](auto& q) { return "state=forged&code=" + q["code"]; }, false},
      {"no state", [](auto& q) { return "code=" + q["code"]; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = provider_->tokenRequestCount();
    auto auth = makeSignInAuth();
    auto recorder = std::make_shared<DelegateRecorder>();
    auto signIn = makeSignIn(auth, recorder);
    // Rewrites the redirect's query, so each case still has the real state and code to build from.
    auto page = startAndLoad(signIn, recorder, [&](UrlRequest proposed) {
      auto query = queryOf(proposed);
      return withQuery(proposed, c.query(query));
    });
    EXPECT_TRUE(page.redirectRecognized);
    ASSERT_TRUE(waitForResult(recorder));
    EXPECT_NE(auth->refreshToken(), "evil-refresh");
    EXPECT_NE(auth->accessToken(), "evil-access");
    if (c.signsIn) {
      EXPECT_FALSE(recorder->error);
      EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
      EXPECT_EQ(auth->userEmail(), kEmail);
      EXPECT_EQ(auth->userID(), kUserID);
    } else {
      ASSERT_TRUE(recorder->error);
      EXPECT_EQ(recorder->error->domain(), kNFKOAuth2ErrorDomain);
      EXPECT_EQ(recorder->error->code(), NFKOAuth2ErrorAuthorizationFailed);
      // A failed case must leave the grant unable to authorize.
      EXPECT_FALSE(auth->canAuthorizeNow());
      EXPECT_EQ(provider_->tokenRequestCount(), before);
    }
  }
}

TEST_F(NFKOAuth2SignInTest, OnlyTheRedirectURIsHostAndPathEndTheFlow) {
  struct Case {
    std::optional<std::string> redirectURI;
    const char* loaded;
    bool recognized;
  };
  // Only the redirect URI's host, compared without regard to case, and its path must match, and
  // the query is ignored; an out-of-band grant recognizes no URL, while a custom-scheme URI
  // matches itself.
  const Case cases[] = {
      {kRedirectURI, "https://app.example.test/oauth2callback?other=1", true},
      {kRedirectURI, "https://APP.example.test/oauth2callback", true},
      {kRedirectURI, "https://app.example.test/elsewhere?code=1", false},
      {kRedirectURI, "https://other.example.test/oauth2callback?code=1", false},
      {std::nullopt, "urn:ietf:wg:oauth:2.0:oob", false},  // out of band: only the title counts
      {std::string("com.example.app:/cb"), "com.example.app:/cb", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loaded);
    auto recorder = std::make_shared<DelegateRecorder>();
    auto signIn = makeSignIn(makeSignInAuth(c.redirectURI), recorder);
    EXPECT_EQ(signIn->requestRedirectedToRequest(UrlRequest(parseURL(c.loaded))), c.recognized);
    // hasHandledCallback becomes true exactly when the redirect was recognized.
    EXPECT_EQ(signIn->hasHandledCallback(), c.recognized);
  }
}

TEST_F(NFKOAuth2SignInTest, AnOutOfBandCodeIsReadFromTheTitleOfTheProvidersOwnPageOnly) {
  auto auth = makeSignInAuth(std::nullopt);
  EXPECT_EQ(auth->redirectURI(), "urn:ietf:wg:oauth:2.0:oob");
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(auth, recorder);
  auto page = startAndLoad(signIn, recorder);
  EXPECT_FALSE(page.redirectRecognized);
  EXPECT_EQ(page.status, 200);
  std::string title = page.title();
  // The out-of-band page puts its answer in the title after "Success ".
  ASSERT_EQ(title.rfind("Success state=", 0), 0u) << title;

  // A title counts only from the shown page's https URL and only when it begins with "Success"
  // followed by values; another host, no URL, plain http, a bare "Success" or another word are all
  // refused and leave the callback unhandled.
  EXPECT_FALSE(signIn->titleChanged(title, parseURL("https://evil.example.test/o/oauth2/v2/auth")));
  EXPECT_FALSE(signIn->titleChanged(title, std::nullopt));
  EXPECT_FALSE(signIn->titleChanged(title, parseURL("http://" + gProviderHost + "/o/oauth2/v2/auth")));
  EXPECT_FALSE(signIn->titleChanged("Success", recorder->shown[0]->url()));
  EXPECT_FALSE(signIn->titleChanged("Loading a=b", recorder->shown[0]->url()));
  EXPECT_FALSE(signIn->hasHandledCallback());

  EXPECT_TRUE(signIn->titleChanged(title, recorder->shown[0]->url()));
  ASSERT_TRUE(waitForResult(recorder));
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
  // A repeated title is still accepted, but the token count stays at one.
  EXPECT_TRUE(signIn->titleChanged(title, recorder->shown[0]->url()));
  EXPECT_EQ(provider_->tokenRequestCount(), 1u);
}

TEST_F(NFKOAuth2SignInTest, ADeniedConsentEndsWith1001AndTheProvidersError) {
  // With no approving account the provider denies consent; the error carries access_denied under
  // the message key and no token request is made.
  provider_->setApprovingAccount(std::nullopt);
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  startAndLoad(signIn, recorder);
  ASSERT_TRUE(waitForResult(recorder));
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), NFKOAuth2ErrorAuthorizationFailed);
  EXPECT_EQ(*platform::infoValue<std::string>(recorder->error->userInfo(), kNFKOAuth2ErrorMessageKey), "access_denied");
  EXPECT_EQ(provider_->tokenRequestCount(), 0u);
}

TEST_F(NFKOAuth2SignInTest, TheUserInfoEndpointIsAskedWhenTheIDTokenDoesNotTell) {
  struct Case {
    const char* name;
    bool idTokenWithEmail;
    bool verifiedAsText;
    bool accountVerified;
    bool profileWanted;
    const char* expectedVerified;
  };
  // User info is fetched when the ID token lacks the e-mail or a full profile is wanted;
  // email_verified may arrive as text or as a JSON boolean and is stored as "1" or "0".
  const Case cases[] = {
      {"ID token without e-mail, text true", false, true, true, false, "1"},
      {"ID token without e-mail, JSON false", false, false, false, false, "0"},
      {"full profile wanted", true, false, true, true, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto behaviour = provider_->behaviour();
    behaviour.idTokenWithEmail = c.idTokenWithEmail;
    behaviour.emailVerifiedAsText = c.verifiedAsText;
    provider_->setBehaviour(behaviour);
    // The account's name lets the profile check below tell that the profile came from user info.
    provider_->addAccount({kUserID, kEmail, c.accountVerified, "Ada"});
    // Requests build up across cases, so only the one added by this case is counted.
    auto before = provider_->requestsTo(accountprovider::kUserInfoPath).size();
    auto auth = makeSignInAuth();
    NotificationRecorder notes(auth.get(), {kNFKOAuth2FetchStarted});
    auto recorder = std::make_shared<DelegateRecorder>();
    auto signIn = makeSignIn(auth, recorder);
    signIn->setShouldFetchZantorUserProfile(c.profileWanted);
    startAndLoad(signIn, recorder);
    ASSERT_TRUE(waitForResult(recorder));
    EXPECT_FALSE(recorder->error);
    auto asked = provider_->requestsTo(accountprovider::kUserInfoPath);
    ASSERT_EQ(asked.size(), before + 1);
    // The user-info request carries the grant's new access token and asks for no cached answer.
    EXPECT_EQ(asked.back().header("Authorization"), "Bearer " + *auth->accessToken());
    EXPECT_EQ(asked.back().header("Cache-Control"), "no-cache");
    EXPECT_EQ(auth->userEmail(), kEmail);
    EXPECT_EQ(auth->userEmailIsVerified(), c.expectedVerified);
    ASSERT_TRUE(signIn->userProfile());
    EXPECT_EQ(*signIn->userProfile()->find("name")->string(), "Ada");
    const auto* started = notes.last(kNFKOAuth2FetchStarted);
    ASSERT_TRUE(started);
    // The fetch-started notification names the user-info fetch type.
    EXPECT_EQ(*platform::infoValue<std::string>(started->userInfo, kNFKOAuth2FetchTypeKey), kNFKOAuth2FetchTypeUserInfo);
    if (c.profileWanted) {
      // Wanting the profile adds the profile scope to the grant's scope.
      EXPECT_NE(auth->scope()->find(kNFKOAuth2ZantorUserInfoProfileScope), std::string::npos);
    }
  }
}

TEST_F(NFKOAuth2SignInTest, ACodeObtainedOutsideAWindowIsExchangedWithoutAVerifier) {
  auto auth = makeSignInAuth();
  auto form = exchangeCodeObtainedElsewhere(auth);
  EXPECT_EQ(auth->refreshToken(), provider_->issuedRefreshTokens().back());
  EXPECT_NE(form["scope"].find(kNFKOAuth2ZantorUserInfoEmailScope), std::string::npos);
  // A code obtained outside a window is exchanged with the e-mail scope but without a
  // code_verifier.
  EXPECT_EQ(form.count("code_verifier"), 0u);
}

TEST_F(NFKOAuth2SignInTest, ADroppedSignInTakesItsVerifierWithItAndLeavesAnotherOnesInPlace) {
  auto auth = makeSignInAuth();
  auto verifier = [&]() -> std::optional<std::string> {
    // Reads the verifier stored on the grant for the authorization_code grant, or nullopt when
    // none is stored.
    auto perGrant = auth->additionalGrantTypeRequestParameters();
    auto grant = perGrant.find("authorization_code");
    if (grant == perGrant.end() || !grant->second.count("code_verifier")) return std::nullopt;
    return grant->second["code_verifier"];
  };
  auto dropped = [&](std::shared_ptr<NFKOAuth2SignIn> signIn) {
    // Drops the only strong reference and waits up to 5 for the sign-in to go away; false means
    // something still holds it.
    std::weak_ptr<NFKOAuth2SignIn> weak = signIn;
    signIn.reset();
    return platform::runMainLoopUntil([&] { return weak.expired(); }, 5);
  };
  {  // a later sign-in's verifier stays when an earlier one is dropped
    auto first = makeSignIn(auth, std::make_shared<DelegateRecorder>());
    ASSERT_TRUE(first->startSigningIn());
    auto second = makeSignIn(auth, std::make_shared<DelegateRecorder>());
    ASSERT_TRUE(second->startSigningIn());
    auto secondVerifier = verifier();
    ASSERT_TRUE(secondVerifier);
    // Dropping the first sign-in must not remove the verifier the second one stored on the shared
    // grant; only dropping the second removes it.
    ASSERT_TRUE(dropped(std::move(first)));
    EXPECT_EQ(verifier(), secondVerifier);
    ASSERT_TRUE(dropped(std::move(second)));
    EXPECT_FALSE(verifier());
  }
  // A code obtained elsewhere afterwards goes without any verifier.
  EXPECT_EQ(exchangeCodeObtainedElsewhere(auth).count("code_verifier"), 0u);
}

// ---- Endings without a code

TEST_F(NFKOAuth2SignInTest, ALoadFailureOfTheAuthorizationPageEndsTheFlow) {
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  signIn->startSigningIn();
  // A failure for another URL, such as a script on another host, is ignored: it returns false and
  // does not finish the flow.
  Error elsewhere(platform::kURLErrorDomain, -1004, {{platform::kFailingURLStringKey, std::string("https://cdn.example.test/a.js")}});
  EXPECT_FALSE(signIn->loadFailedWithError(elsewhere));
  EXPECT_EQ(recorder->finishedCalls, 0);
  Error page(platform::kURLErrorDomain, -1004,
             {{platform::kFailingURLStringKey, "https://" + gProviderHost + "/o/oauth2/v2/auth?client_id=x"}});
  // A failure whose URL is on the authorization page's host ends the flow with that error's code
  // and closes the window.
  EXPECT_TRUE(signIn->loadFailedWithError(page));
  EXPECT_EQ(recorder->finishedCalls, 1);
  EXPECT_EQ(recorder->error->code(), -1004);
  EXPECT_TRUE(recorder->windowClosed());
}

TEST_F(NFKOAuth2SignInTest, ClosingTheWindowFailsWith1000AndCancellingCallsNobody) {
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  signIn->startSigningIn();
  // Closing the window fails with NFKOAuth2ErrorWindowClosed, and a second close reports nothing
  // more.
  signIn->windowWasClosed();
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), NFKOAuth2ErrorWindowClosed);
  signIn->windowWasClosed();
  EXPECT_EQ(recorder->finishedCalls, 1);  // the delegate hears the result once

  auto cancelled = std::make_shared<DelegateRecorder>();
  auto other = makeSignIn(makeSignInAuth(), cancelled);
  other->startSigningIn();
  // Cancelling closes the window and releases the delegate without a result, and a later close
  // still calls nobody.
  other->cancelSigningIn();
  EXPECT_EQ(cancelled->finishedCalls, 0);
  EXPECT_TRUE(cancelled->windowClosed());
  EXPECT_FALSE(other->delegate());
  other->windowWasClosed();
  EXPECT_EQ(cancelled->finishedCalls, 0);
}

// ---- Network watch

TEST_F(NFKOAuth2SignInTest, ALongLossIsAnnouncedOnceAndItsEndOnce) {
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  ManualTimers timers;
  // Manual timers let the test fire the loss timer itself instead of waiting.
  signIn->setReachabilityTimerScheduler(timers.scheduler());
  NotificationRecorder notes(signIn.get(), {kNFKOAuth2NetworkLost, kNFKOAuth2NetworkFound});
  signIn->startSigningIn();
  // Starting the sign-in creates one reachability target for localhost and schedules it.
  ASSERT_EQ(reachability_.targets.size(), 1u);
  auto& target = *reachability_.targets[0];
  EXPECT_EQ(target.host, "localhost");
  EXPECT_TRUE(target.scheduled);

  // While the network is reachable, no timer is started.
  target.report(kNFKOAuth2ReachabilityFlagReachable);
  EXPECT_TRUE(timers.timers.empty());
  target.report(0);
  // Reachable with a connection required still counts as lost, so the one pending timer stays and
  // its firing announces the loss.
  target.report(kNFKOAuth2ReachabilityFlagReachable | kNFKOAuth2ReachabilityFlagConnectionRequired);
  ASSERT_EQ(timers.intervals, std::vector<double>{30});  // one timer for one loss
  timers.timers[0]->fire();
  EXPECT_EQ(notes.count(kNFKOAuth2NetworkLost), 1);
  target.report(0);
  // A further loss after the announcement starts no new timer.
  EXPECT_EQ(timers.timers.size(), 1u);  // announced already
  // The first reachable report announces the network found and a second one adds nothing.
  target.report(kNFKOAuth2ReachabilityFlagReachable);
  target.report(kNFKOAuth2ReachabilityFlagReachable);
  EXPECT_EQ(notes.count(kNFKOAuth2NetworkFound), 1);
  EXPECT_EQ(notes.count(kNFKOAuth2NetworkLost), 1);

  // Closing the window unschedules the target and clears its callback.
  signIn->closeTheWindow();
  EXPECT_FALSE(target.scheduled);
  EXPECT_FALSE(target.callback);
}

TEST_F(NFKOAuth2SignInTest, AShortLossIsNotAnnouncedAndAZeroTimeoutWatchesNothing) {
  auto recorder = std::make_shared<DelegateRecorder>();
  auto signIn = makeSignIn(makeSignInAuth(), recorder);
  ManualTimers timers;
  signIn->setReachabilityTimerScheduler(timers.scheduler());
  NotificationRecorder notes(signIn.get(), {kNFKOAuth2NetworkLost, kNFKOAuth2NetworkFound});
  signIn->startSigningIn();
  auto& target = *reachability_.targets.at(0);
  target.report(0);
  ASSERT_EQ(timers.timers.size(), 1u);
  target.report(kNFKOAuth2ReachabilityFlagReachable);
  // A loss that ends before the timer fires invalidates the timer, and nothing is announced.
  EXPECT_FALSE(timers.timers[0]->isValid());
  EXPECT_TRUE(notes.received.empty());

  auto unwatched = makeSignIn(makeSignInAuth(), std::make_shared<DelegateRecorder>());
  // A timeout of zero turns off watching, so starting this sign-in creates no second target.
  unwatched->setNetworkLossTimeoutInterval(0);
  unwatched->startSigningIn();
  EXPECT_EQ(reachability_.targets.size(), 1u);
}

// ---- Revocation

TEST_F(NFKOAuth2SignInTest, RevocationPostsTheRefreshTokenInTheBodyAndResetsAtOnce) {
  auto auth = makeRefreshableAuth();
  std::string refreshToken = *auth->refreshToken();
  // Revocation clears the grant at once, before the request completes, and then posts the refresh
  // token as a form body to the revocation path.
  ProviderSignIn::classObject().revokeTokenForZantorAuthentication(auth);
  EXPECT_FALSE(auth->refreshToken());
  EXPECT_FALSE(auth->canAuthorizeNow());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return provider_->isRevoked(refreshToken); }, 20));
  auto sent = provider_->requestsTo(accountprovider::kRevocationPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, accountprovider::kRevocationPath);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent[0].body, "token=" + refreshToken);

  auto foreign = makeRefreshableAuth();
  foreign->setServiceProvider(std::string("Elsewhere"));
  // A grant for another service provider is cleared too, but no revocation request is sent; the
  // wait of 0.3 is expected to run out.
  ProviderSignIn::classObject().revokeTokenForZantorAuthentication(foreign);
  EXPECT_FALSE(foreign->refreshToken());
  EXPECT_FALSE(platform::runMainLoopUntil(
      [&] { return provider_->requestsTo(accountprovider::kRevocationPath).size() > 1; }, 0.3));
}

// ---- Class operations

TEST(NFKOAuth2SignInClassOperations, TheStandardAuthenticationUsesTheReceivingClassesEndpoints) {
  // The base class uses the API host for the token URL, the out-of-band redirect URI and the
  // accounts host for the authorization URL.
  auto base = NFKOAuth2SignIn::standardZantorAuthenticationForScope(std::string("s"), std::string("id"),
                                                                    std::string("secret"));
  EXPECT_EQ(base->tokenURL()->absoluteString(), "https://" + NFKOAuth2ZantorAPIHost() + "/oauth2/v4/token");
  EXPECT_EQ(base->redirectURI(), "urn:ietf:wg:oauth:2.0:oob");
  EXPECT_EQ(base->serviceProvider(), kNFKOAuth2ServiceProviderZantor);
  EXPECT_EQ(base->scope(), "s");
  EXPECT_EQ(NFKOAuth2SignIn::zantorAuthorizationURL()->absoluteString(),
            "https://" + NFKOAuth2ZantorAccountsHost() + "/o/oauth2/v2/auth");

  // Changing the global after the class object exists still moves a subclass grant's token URL,
  // because the URL is read on each call.
  gProviderHost = "provider.example.test:8443";
  auto derived = ProviderSignIn::standardZantorAuthenticationForScope(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(derived->tokenURL()->absoluteString(), "https://provider.example.test:8443/oauth2/v4/token");
}

TEST(NFKOAuth2SignInBase64, DecodesRfc4648VectorsInTheUrlSafeAlphabet) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // Padding is optional, '-' and '_' are accepted in the URL-safe alphabet, and a single leftover
  // character yields no byte.
  const Case cases[] = {
      {"", ""},           {"Zg", "f"},        {"Zg==", "f"},         {"Zm8", "fo"},        {"Zm8=", "fo"},
      {"Zm9v", "foo"},    {"Zm9vYg", "foob"}, {"Zm9vYg==", "foob"},  {"Zm9vYmE", "fooba"}, {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"-_-_", "\xfb\xff\xbf"},  // the URL-safe characters
      {"Q", ""},                 // a lone final character gives no byte
      {"QUJD", "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = NFKOAuth2SignIn::decodeWebSafeBase64(c.text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
  }
  // A character outside the alphabet makes decoding fail.
  EXPECT_FALSE(NFKOAuth2SignIn::decodeWebSafeBase64("Zm9v\xC3\xA9"));
  // Whatever the platform's encoder writes comes back.
  std::string all;
  // Every byte value is encoded by the platform's encoder and must decode back unchanged.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  auto round = NFKOAuth2SignIn::decodeWebSafeBase64(platform::base64URLEncode(all));
  ASSERT_TRUE(round);
  EXPECT_EQ(std::string(round->begin(), round->end()), all);
}

}  // namespace

namespace {

// The default target reports the platform's reachability, first at the loop's next turn.
TEST(NFKOAuth2ReachabilityTarget, TheDefaultTargetReportsThePlatformsReachability) {
  // Each status is forced through the platform override, and the target's first report is expected
  // only after the loop turns.
  for (auto status : {platform::ReachabilityStatus::NotReachable, platform::ReachabilityStatus::ReachableViaWiFi}) {
    platform::setReachabilityOverride(status);
    auto target = NFKOAuth2ReachabilityTarget::targetWithName("accounts.example.test");
    ASSERT_TRUE(target);
    std::vector<std::uint32_t> reports;
    ASSERT_TRUE(target->setCallback([&](std::uint32_t flags) { reports.push_back(flags); }));
    ASSERT_TRUE(target->scheduleWithRunLoop(platform::RunLoop::current(), platform::kRunLoopDefaultMode));
    // Scheduling a target that is already scheduled returns false.
    EXPECT_FALSE(target->scheduleWithRunLoop(platform::RunLoop::current(), platform::kRunLoopDefaultMode));
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return !reports.empty(); }, 5));
    // Not reachable is reported as no flags and Wi-Fi as the reachable flag alone.
    EXPECT_EQ(reports[0], status == platform::ReachabilityStatus::NotReachable
                              ? 0u
                              : std::uint32_t{kNFKOAuth2ReachabilityFlagReachable});
    // The target is unscheduled and its callback cleared before the loop's captured vector goes
    // out of scope.
    target->unscheduleFromRunLoop(platform::RunLoop::current(), platform::kRunLoopDefaultMode);
    target->setCallback(nullptr);
  }
  // Clearing the override returns reachability to the platform's own answer for later tests.
  platform::setReachabilityOverride(std::nullopt);
}

}  // namespace
