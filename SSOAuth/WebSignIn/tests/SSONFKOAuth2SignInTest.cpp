// The library's gated web sign-in: it loads only on the second of beginSignIn and startSigningIn,
// whichever comes second, and its page request carries only the additional parameters and the
// device and browser-view headers.
#include <gtest/gtest.h>

#include "SSOAuth/SSOService.h"
#include "SSOAuth/WebSignIn/SSONFKOAuth2SignIn.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "fetcher/NFKOAuth2Authentication.h"

namespace {

// Keeps every page request the sign-in asks to load in requests_, so the tests can count loads and
// inspect the one request.
class SSONFKOAuth2SignInTest : public ssotest::KeychainTest {
 protected:
  std::shared_ptr<SSONFKOAuth2SignIn> make() {
    auto auth = SSONFKOAuth2SignIn::standardZantorAuthenticationForScope(std::string("scope"), std::string("client"),
                                                                        std::string("secret"));
    // The URL given here carries client_id=lib. The second test replaces it, to show the request
    // uses the URL set last.
    auto signIn = std::static_pointer_cast<SSONFKOAuth2SignIn>(SSONFKOAuth2SignIn::classObject().makeSignIn(
        auth, platform::Url::parse("https://accounts.test/o/oauth2/programmatic_auth?client_id=lib"), nullptr,
        [this](const std::shared_ptr<NFKOAuth2SignIn>&, const std::optional<platform::UrlRequest>& request) {
          requests_.push_back(request);
        },
        nullptr));
    signIn->setNetworkLossTimeoutInterval(0);
    return signIn;
  }
  std::vector<std::optional<platform::UrlRequest>> requests_;
};

// Every order, including the same call twice, loads nothing after the first call, even though
// shouldBeginSignIn already turns true. Exactly one request follows the second call.
TEST_F(SSONFKOAuth2SignInTest, ThePageLoadsOnTheSecondCallWhicheverComesSecond) {
  using Step = void (*)(SSONFKOAuth2SignIn&);
  const Step begin = [](SSONFKOAuth2SignIn& s) { s.beginSignIn(); };
  const Step start = [](SSONFKOAuth2SignIn& s) { EXPECT_TRUE(s.startSigningIn()); };
  const std::pair<const char*, std::pair<Step, Step>> orders[] = {
      {"begin, then start", {begin, start}},
      {"start, then begin", {start, begin}},
      {"begin twice", {begin, begin}},
      {"start twice", {start, start}},
  };
  for (const auto& [name, steps] : orders) {
    requests_.clear();
    auto signIn = make();
    EXPECT_FALSE(signIn->shouldBeginSignIn()) << name;
    steps.first(*signIn);
    EXPECT_TRUE(signIn->shouldBeginSignIn()) << name;
    EXPECT_TRUE(requests_.empty()) << name;
    steps.second(*signIn);
    EXPECT_EQ(requests_.size(), 1u) << name;
    // Cancelled in every case, so no sign-in from one order outlives its iteration.
    signIn->cancelSigningIn();
  }
}

TEST_F(SSONFKOAuth2SignInTest, ThePageRequestCarriesOnlyTheAdditionalParametersAndTheMarkers) {
  auto signIn = make();
  signIn->setAdditionalAuthorizationParameters({{"hl", "de"}});
  // Replaces the URL given in make, and the request below carries client_id=advised. The extra
  // parameter hl=de is appended after the existing query.
  signIn->setAuthorizationURL(platform::Url::parse("https://accounts.test/o/oauth2/programmatic_auth?client_id=advised"));
  signIn->beginSignIn();
  // The second beginSignIn is the call that loads. One request results, as the order test also
  // shows for begin twice.
  signIn->beginSignIn();
  ASSERT_EQ(requests_.size(), 1u);
  ASSERT_TRUE(requests_[0]);
  const auto& request = *requests_[0];
  EXPECT_EQ(request.url()->absoluteString(), "https://accounts.test/o/oauth2/programmatic_auth?client_id=advised&hl=de");
  EXPECT_EQ(request.cachePolicy(), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData);
  EXPECT_EQ(request.valueForHttpHeaderField("X-IOS-Device-ID"), SSOService::deviceIdentifier());
  EXPECT_EQ(request.valueForHttpHeaderField("X-Browser-View"), "embedded");
  signIn->cancelSigningIn();
}

}  // namespace
