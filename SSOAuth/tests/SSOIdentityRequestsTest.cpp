// An identity's requests against the stand-in account provider: the exact form bodies and headers,
// the replies, and the provider's failures.
#include <gtest/gtest.h>

#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/device.h"
#include "platform/base/json_value.h"
#include "platform/base/tests/test_support.h"

namespace {

using accountprovider::CannedFailure;
using ssotest::kHostClientID;
using ssotest::kUserID;
using ssotest::Recorded;
using std::optional;
using std::string;

using ssotest::kNotesScope;
using ssotest::kLogScope;

using TokenRecord = Recorded<optional<string>, optional<platform::Date>, optional<platform::Error>>;

// Runs an identity's requests against the provider with the current clock replaced by a manual
// one, so token expiry dates can be compared exactly.
class SSOIdentityRequestsTest : public ssotest::ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    // The clock is frozen at 1.7e9 seconds since 1970 and never advanced, so expiry times in these
    // tests are exact differences from now.
    clock_ = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1.7e9));
    platform::setCurrentClock(clock_);
  }
  void TearDown() override {
    // The global clock is reset before the base teardown, so later tests do not keep this
    // fixture's frozen time.
    platform::setCurrentClock(nullptr);
    ProviderTest::TearDown();
  }

  // Asks for the notes and log scopes and waits for the callback; a timeout is reported with
  // EXPECT so the caller still gets the record and checks its fields.
  TokenRecord requestToken() {
    TokenRecord record;
    identity_->requestAccessTokenForScopes({kNotesScope, kLogScope}, record.callback());
    EXPECT_TRUE(record.wait());
    return record;
  }

  // Gives "(none)" when the error carries no debug description, so cases can compare one string
  // either way.
  std::string debugText(const platform::Error& error) {
    const auto* text = platform::infoValue<std::string>(error.userInfo(), kSSOErrorDebugDescriptionKey);
    return text ? *text : "(none)";
  }

  std::shared_ptr<platform::ManualClock> clock_;
};

TEST_F(SSOIdentityRequestsTest, AnAccessTokenRequestSendsItsExactFormWithTheLoginToken) {
  auto record = requestToken();
  ASSERT_FALSE(record.get<2>()) << record.get<2>()->description();
  ASSERT_TRUE(record.get<0>());
  EXPECT_EQ(record.get<0>()->rfind("at-", 0), 0u);

  auto requests = provider_->requestsTo(accountprovider::kIssueTokenPath);
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  const string deviceID = SSOService::deviceIdentifier();
  // The form fields come in name order, and the scopes are joined by a space sent as %20, with ":"
  // and "/" encoded as %3A and %2F.
  EXPECT_EQ(request.body, "app_id=com.zantor.vell.test&client_id=host-client.apps.test&device_id=" + deviceID +
                              "&hl=en-GB&lib_ver=1.0&response_type=token&scope=https%3A%2F%2Fwww.zantorapis.com%2Fauth%"
                              "2Fnotes%20https%3A%2F%2Fwww.zantorapis.com%2Fauth%2Flog");
  // The login access token came from a refresh of the stored refresh token, with the library client.
  auto refresh = lastForm(accountprovider::kTokenPath);
  // The login token used as the bearer below came from a refresh_token grant with the library
  // client, not the host client.
  EXPECT_EQ(refresh["grant_type"], "refresh_token");
  EXPECT_EQ(refresh["client_id"], configuration_->libraryClientID());
  EXPECT_EQ(request.header("Authorization"), "Bearer " + *identity_->auth()->accessToken());
  const string agent = request.header("User-Agent");
  EXPECT_NE(agent.find(" iSL/1.0 "), string::npos) << agent;
  // The last 7 characters are exactly " (gzip)", so the agent must end with that text.
  EXPECT_EQ(agent.substr(agent.size() - 7), " (gzip)") << agent;
}

TEST_F(SSOIdentityRequestsTest, UnderTheCLocaleTheTokenRequestAsksForEnglish) {
  // Each locale runs with VELL_LANGUAGE unset and only LANG set.
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    platform::test_support::ScopedEnvironment language("VELL_LANGUAGE", std::nullopt);
    platform::test_support::ScopedEnvironment lang("LANG", std::string(locale));
    // A fresh SSOConfiguration is built under that environment and its language code is copied
    // onto the shared configuration that the request reads.
    configuration_->setLanguageCode(SSOConfiguration(kHostClientID).languageCode());
    auto record = requestToken();
    ASSERT_FALSE(record.get<2>()) << record.get<2>()->description();
    EXPECT_EQ(lastForm(accountprovider::kIssueTokenPath)["hl"], "en") << locale;
  }
}

TEST_F(SSOIdentityRequestsTest, TheExpiryKeepsAMarginOfATenthUpToFiveMinutes) {
  // Each pair is a lifetime sent by the provider and the expected seconds from now to the reported
  // expiry: 3600 gives 3300, since a tenth (360) is cut to 300; 1000 gives 900; 3000 gives 2700,
  // where a tenth is exactly 300. The -1 row expects 3240.
  const std::pair<long, double> cases[] = {{3600, 3300}, {1000, 900}, {3000, 2700}, {-1, 3240}};
  for (const auto& [lifetime, expected] : cases) {
    // Structured bindings cannot be captured by a C++17 lambda, so lifetime is copied through an
    // init-capture.
    setBehaviour([lifetime = lifetime](accountprovider::Behaviour& b) { b.issueTokenLifetime = lifetime; });
    auto record = requestToken();
    ASSERT_TRUE(record.get<1>()) << lifetime;
    EXPECT_DOUBLE_EQ(record.get<1>()->secondsSince(clock_->now()), expected) << lifetime;
  }
  // A lifetime sent as text is read like a number: 1000 still gives 900.
  setBehaviour([](accountprovider::Behaviour& b) {
    b.issueTokenLifetime = 1000;
    b.issueTokenLifetimeAsText = true;
  });
  auto record = requestToken();
  ASSERT_TRUE(record.get<1>());
  EXPECT_DOUBLE_EQ(record.get<1>()->secondsSince(clock_->now()), 900);
}

TEST_F(SSOIdentityRequestsTest, LibraryTokensUseTheLibraryClientAndExtraFieldsReplaceOthers) {
  TokenRecord library;
  identity_->requestLibraryAccessTokenForScopes({kNotesScope}, library.callback());
  ASSERT_TRUE(library.wait());
  EXPECT_FALSE(library.get<2>());
  auto form = lastForm(accountprovider::kIssueTokenPath);
  EXPECT_EQ(form["client_id"], configuration_->libraryClientID());
  EXPECT_EQ(form["client_secret"], configuration_->libraryClientSecret());
  // A library request names the library client and secret and sends no app_id.
  EXPECT_EQ(form.count("app_id"), 0u);

  TokenRecord replaced;
  // The extra field named scope replaces the scope the request would have built from the scope
  // list.
  identity_->requestTokenForScopes({kNotesScope}, kHostClientID, NFKOAuth2StringDictionary{{"scope", "only-this"}},
                                   replaced.callback());
  ASSERT_TRUE(replaced.wait());
  EXPECT_EQ(lastForm(accountprovider::kIssueTokenPath)["scope"], "only-this");
}

TEST_F(SSOIdentityRequestsTest, FailedTokenRepliesBecomeTheirErrors) {
  struct Case {
    CannedFailure failure;
    const char* domain;
    std::int64_t code;
    string debugPrefix;  // "(none)" when there is no debug text
    optional<string> jsonError;
  };
  // HTTP failures keep their status domain and code, while replies that cannot be used become -206
  // in the SSO domain; only the not-an-object and no-token replies carry debug text saying why.
  const Case cases[] = {
      {CannedFailure::InvalidGrant, kNFKSessionFetcherStatusDomain, 400, "(none)", "invalid_grant"},
      {CannedFailure::ServerError, kNFKSessionFetcherStatusDomain, 500, "(none)", "server_error"},
      {CannedFailure::BadJSON, kSSOErrorDomain, -206, "(none)", std::nullopt},
      {CannedFailure::NotAnObject, kSSOErrorDomain, -206, "Response is not a JSON dictionary", std::nullopt},
      {CannedFailure::NoToken, kSSOErrorDomain, -206, "No token in response: {\"expiresIn\":3600}", std::nullopt},
      // Only a body labelled JSON that parses to an object is attached.
      {CannedFailure::InvalidGrantAsText, kNFKSessionFetcherStatusDomain, 400, "(none)", std::nullopt},
      {CannedFailure::BrokenJSONError, kNFKSessionFetcherStatusDomain, 400, "(none)", std::nullopt},
  };
  for (const auto& c : cases) {
    // c is captured by reference, which holds because the behaviour is applied before the loop
    // moves on.
    setBehaviour([&](accountprovider::Behaviour& b) { b.issueTokenFailure = c.failure; });
    auto record = requestToken();
    ASSERT_TRUE(record.get<2>()) << c.code;
    const platform::Error& error = *record.get<2>();
    EXPECT_TRUE(error.is(c.domain, c.code)) << error.description();
    EXPECT_FALSE(record.get<0>());
    EXPECT_EQ(debugText(error), c.debugPrefix);
    // The provider's JSON error is attached only when the reply is labelled JSON and parses to an
    // object, as the last two rows show.
    const auto* json = platform::infoValue<std::shared_ptr<platform::json::Object>>(error.userInfo(), kSSOErrorJSONKey);
    if (c.jsonError) {
      ASSERT_TRUE(json && *json) << error.description();
      EXPECT_EQ(*(*json)->find("error")->string(), *c.jsonError);
    } else {
      EXPECT_FALSE(json);
    }
  }
}

TEST_F(SSOIdentityRequestsTest, AnAuthorizationCodeRequestTakesCodeOrConsent) {
  using CodeRecord = Recorded<optional<string>, optional<string>, optional<platform::Error>>;
  CodeRecord both;
  identity_->requestAuthorizationCodeForScopesString(string(kNotesScope) + " " + kLogScope, nullptr, kHostClientID,
                                                     "com.zantor.vell.test", NFKOAuth2StringDictionary{{"audience", "aud"}},
                                                     both.callback());
  ASSERT_TRUE(both.wait());
  ASSERT_FALSE(both.get<2>());
  EXPECT_TRUE(both.get<0>());
  // Unlike the access-token form, this body carries the extra audience field and no device_id or
  // lib_ver.
  EXPECT_EQ(provider_->requestsTo(accountprovider::kIssueTokenPath).back().body,
            "app_id=com.zantor.vell.test&audience=aud&client_id=host-client.apps.test&hl=en-GB&response_type=code&"
            "scope=https%3A%2F%2Fwww.zantorapis.com%2Fauth%2Fnotes%20https%3A%2F%2Fwww.zantorapis.com%2Fauth%2Flog");

  // With only consent issued, the reply gives consent "granted", no code and no error.
  setBehaviour([](accountprovider::Behaviour& b) {
    b.issueCode = false;
    b.issueConsent = true;
  });
  CodeRecord consentOnly;
  identity_->requestAuthorizationCodeForScopesString(kNotesScope, nullptr, kHostClientID, "app", std::nullopt,
                                                     consentOnly.callback());
  ASSERT_TRUE(consentOnly.wait());
  EXPECT_FALSE(consentOnly.get<2>());
  EXPECT_FALSE(consentOnly.get<0>());
  EXPECT_EQ(consentOnly.get<1>(), "granted");

  // With neither a code nor consent the request fails, and the debug text shows the empty reply.
  setBehaviour([](accountprovider::Behaviour& b) { b.issueConsent = false; });
  CodeRecord neither;
  identity_->requestAuthorizationCodeForScopesString(kNotesScope, nullptr, kHostClientID, "app", std::nullopt,
                                                     neither.callback());
  ASSERT_TRUE(neither.wait());
  ASSERT_TRUE(neither.get<2>());
  EXPECT_EQ(debugText(*neither.get<2>()), "No code found in response: {}");
}

TEST_F(SSOIdentityRequestsTest, AdviceIsAskedAsAGetInAPostAndItsClientStateIsKept) {
  using AdviceRecord = Recorded<std::shared_ptr<SSOAuthAdvice>, optional<platform::Error>>;
  AdviceRecord first;
  identity_->requestAuthAdviceReauthenticating(string("ada@zmail.com"), first.callback());
  ASSERT_TRUE(first.wait());
  ASSERT_FALSE(first.get<1>()) << first.get<1>()->description();
  ASSERT_TRUE(first.get<0>());
  EXPECT_EQ(first.get<0>()->adviceCode(), SSOAuthAdviceCodeEmbedded);
  EXPECT_TRUE(first.get<0>()->URI());
  // The client state from the reply is kept in the keychain, to be sent back with the next advice
  // request.
  EXPECT_EQ(SSOKeychain::authAdviceState(), "state-1");

  auto request = provider_->requestsTo(accountprovider::kAuthAdvicePath).back();
  EXPECT_EQ(request.method, "POST");
  // The request goes out as a POST that asks for GET through X-HTTP-Method-Override, without an
  // Authorization header.
  EXPECT_EQ(request.header("X-HTTP-Method-Override"), "GET");
  EXPECT_FALSE(request.hasHeader("Authorization"));
  auto form = accountprovider::AccountProvider::parseForm(request.body).value();
  // The form must hold exactly these eleven fields; the first request has no client_state and
  // carries the email it was given.
  const std::map<string, string> expected = {
      {"client_id", kHostClientID},
      {"mediator_client_id", configuration_->libraryClientID()},
      {"lib_ver", "1.0"},
      {"hl", "en-GB"},
      {"device_id", SSOService::deviceIdentifier()},
      {"device_name", platform::deviceName()},
      {"package_name", "com.zantor.vell.test"},
      {"app_version", "unknown"},
      {"redirect_uri", "com.zantor.sso.host-client:/authCallback"},
      {"system_version", platform::systemVersion()},
      {"email", "ada@zmail.com"},
  };
  EXPECT_EQ(form, expected);

  AdviceRecord second;
  identity_->requestAuthAdviceReauthenticating(std::nullopt, second.callback());
  ASSERT_TRUE(second.wait());
  form = lastForm(accountprovider::kAuthAdvicePath);
  // The state kept from the first reply is sent back, and the new reply's state replaces it; with
  // no email given none is sent.
  EXPECT_EQ(form["client_state"], "state-1");
  EXPECT_EQ(form.count("email"), 0u);
  EXPECT_EQ(SSOKeychain::authAdviceState(), "state-2");

  // A reply that is not valid JSON fails with -206 and gives no advice.
  setBehaviour([](accountprovider::Behaviour& b) { b.authAdviceFailure = CannedFailure::BadJSON; });
  AdviceRecord failed;
  identity_->requestAuthAdviceReauthenticating(std::nullopt, failed.callback());
  ASSERT_TRUE(failed.wait());
  EXPECT_FALSE(failed.get<0>());
  ASSERT_TRUE(failed.get<1>());
  EXPECT_TRUE(failed.get<1>()->is(kSSOErrorDomain, -206));
}

TEST_F(SSOIdentityRequestsTest, RevocationPostsTheTokenAndOnlyA200ClearsTheLogin) {
  // A revocation refused with 400 or 500 reports that status and leaves the identity signed in.
  for (auto failure : {CannedFailure::InvalidGrant, CannedFailure::ServerError}) {
    setBehaviour([failure](accountprovider::Behaviour& b) { b.revocationFailure = failure; });
    Recorded<optional<platform::Error>> record;
    ASSERT_TRUE(identity_->revokeToken(record.callback()));
    ASSERT_TRUE(record.wait());
    ASSERT_TRUE(record.get<0>());
    EXPECT_EQ(record.get<0>()->domain(), kNFKSessionFetcherStatusDomain);
    EXPECT_EQ(record.get<0>()->code(), failure == CannedFailure::InvalidGrant ? 400 : 500);
    EXPECT_TRUE(identity_->auth()) << "a refused revocation leaves the login";
  }

  setBehaviour([](accountprovider::Behaviour& b) { b.revocationFailure = CannedFailure::None; });
  Recorded<optional<platform::Error>> record;
  ASSERT_TRUE(identity_->revokeToken(record.callback()));
  ASSERT_TRUE(record.wait());
  EXPECT_FALSE(record.get<0>());
  // Only a successful revocation clears auth; the user ID is still known afterwards.
  EXPECT_FALSE(identity_->auth());
  EXPECT_EQ(identity_->userID(), kUserID);
  EXPECT_TRUE(provider_->isRevoked(refreshToken_));
  auto request = provider_->requestsTo(accountprovider::kRevocationPath).back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, accountprovider::kRevocationPath);  // nothing in the URL
  // The refresh token travels only as the form body, with no Authorization header.
  EXPECT_EQ(request.body, "token=" + refreshToken_);
  EXPECT_FALSE(request.hasHeader("Authorization"));

  // With the grant gone there is nothing left to revoke.
  Recorded<optional<platform::Error>> again;
  // revokeToken returns false once nothing is left to revoke, yet it still runs the callback, with
  // no error.
  EXPECT_FALSE(identity_->revokeToken(again.callback()));
  ASSERT_TRUE(again.wait());
  EXPECT_FALSE(again.get<0>());
}

TEST_F(SSOIdentityRequestsTest, ServiceTokensAndTokenAuthURLs) {
  Recorded<optional<string>, optional<platform::Error>> token;
  identity_->requestTokenForService("mail", token.callback());
  ASSERT_TRUE(token.wait());
  ASSERT_FALSE(token.get<1>()) << token.get<1>()->description();
  EXPECT_EQ(token.get<0>()->rfind("auth-", 0), 0u);
  // The service token comes from the OAuthLogin path, with the app as source and the service name
  // in the query.
  auto login = provider_->requestsTo(accountprovider::kOAuthLoginPath).back();
  EXPECT_NE(login.target.find("source=com.zantor.vell.test"), string::npos) << login.target;
  EXPECT_NE(login.target.find("service=mail"), string::npos) << login.target;

  // The target has an encoded space and its own query, so the continue value must be encoded again
  // as one value.
  auto target = platform::Url::parse("https://notes.zantor.test/a%20b?c=d&e=1");
  ASSERT_TRUE(target);
  Recorded<optional<platform::Url>, optional<platform::Error>> url;
  identity_->requestTokenAuthURL(target, std::nullopt, std::nullopt, url.callback());
  ASSERT_TRUE(url.wait());
  ASSERT_TRUE(url.get<0>()) << url.get<1>()->description();
  auto uber = provider_->requestsTo(accountprovider::kOAuthLoginPath).back();
  // Without a service, the uber token is asked for with service=drevik, but the resulting URL
  // names no service.
  EXPECT_NE(uber.target.find("service=drevik"), string::npos) << uber.target;
  const string text = url.get<0>()->absoluteString();
  const string prefix = "https://" + provider_->host() + "/accounts/TokenAuth?auth=uber-";
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  // The encoded target comes as continue, then sarp=1 and the app's source, in that order.
  EXPECT_NE(text.find("&continue=" + NFKOAuth2Authentication::encodedOAuthValueForString(target->absoluteString()) +
                      "&sarp=1&source=com.zantor.vell.test"),
            string::npos)
      << text;
  EXPECT_EQ(text.find("service="), string::npos) << text;

  Recorded<optional<platform::Url>, optional<platform::Error>> withService;
  identity_->requestTokenAuthURL(target, string("mail"), string("src"), withService.callback());
  ASSERT_TRUE(withService.wait());
  ASSERT_TRUE(withService.get<0>());
  // A named service is added to the URL as service=mail.
  EXPECT_NE(withService.get<0>()->absoluteString().find("&service=mail"), string::npos);

  Recorded<optional<platform::Url>, optional<platform::Error>> noTarget;
  identity_->requestTokenAuthURL(std::nullopt, string("mail"), std::nullopt, noTarget.callback());
  ASSERT_TRUE(noTarget.wait());
  ASSERT_TRUE(noTarget.get<0>());
  const string bare = noTarget.get<0>()->absoluteString();
  // With no target, neither continue nor source appears, even though source is added from the app
  // when a target is given.
  EXPECT_EQ(bare.find("continue="), string::npos) << bare;
  EXPECT_EQ(bare.find("source="), string::npos) << bare;
}

TEST(SSOIdentityRepliesTest, ScopeSummariesNameTheLastPathComponents) {
  // Each scope gives the text after its last "/", joined by commas after "scopes:"; no scopes give
  // an empty string and a scope without "/" is used whole.
  EXPECT_EQ(SSOIdentityPrivate::summaryForScopes({kNotesScope, kLogScope}), "scopes:notes,log");
  EXPECT_EQ(SSOIdentityPrivate::summaryForScopes({}), "");
  EXPECT_EQ(SSOIdentityPrivate::summaryForScopes({"plain"}), "scopes:plain");
}

}  // namespace

namespace {

// Exchanges browser sign-in codes with only the provider setup of the base fixture.
class SSOCodeExchangeTest : public ssotest::ProviderTest {};

TEST_F(SSOCodeExchangeTest, ABrowserSignInsCodeBecomesTheNewLogin) {
  const std::string verifier = "verifier-0123456789-0123456789-0123456789";
  const std::string redirect = configuration_->callbackURLString() + "?login=code";
  // The code is issued for the library client and the login scope, bound to the callback URL with
  // a query added, so the exchange must send that exact redirect.
  const std::string code = provider_->issueCode(configuration_->libraryClientID(), ssotest::kUserID, kSSOLoginScope,
                                                redirect, std::nullopt);
  auto identity = SSOIdentityPrivate::make(configuration_);
  ssotest::Recorded<std::optional<platform::Error>> done;
  identity->authenticateWithCode(code, verifier, done.callback());
  ASSERT_TRUE(done.wait());
  ASSERT_FALSE(done.get<0>()) << done.get<0>()->description();
  // The new login has a refresh token, the login scope and no extra token parameters, and the
  // pending sign-in callback is cleared.
  ASSERT_TRUE(identity->auth());
  EXPECT_TRUE(identity->auth()->refreshToken());
  EXPECT_EQ(identity->auth()->scope(), kSSOLoginScope);
  EXPECT_TRUE(identity->auth()->additionalTokenRequestParameters().empty());
  EXPECT_FALSE(identity->signInCallback());
  // The exchange sends an authorization_code grant with the same redirect URI and the PKCE
  // verifier.
  auto form = lastForm(accountprovider::kTokenPath);
  EXPECT_EQ(form["grant_type"], "authorization_code");
  EXPECT_EQ(form["redirect_uri"], redirect);
  EXPECT_EQ(form["code_verifier"], verifier);

  // A code used once does not sign in again.
  ssotest::Recorded<std::optional<platform::Error>> again;
  // The provider accepts a code once, so the second exchange reports an error.
  identity->authenticateWithCode(code, verifier, again.callback());
  ASSERT_TRUE(again.wait());
  EXPECT_TRUE(again.get<0>());
}

}  // namespace
