// Authorises 10 000 requests through a sign-in authoriser that holds a valid token (fetched once
// from the stand-in account provider on loopback before timing), as a session fetcher asks for it,
// against setting the same "Authorization" header on each request directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOIdentity.h"
#include "bench/ratio_reporter.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/test_ca.h"

namespace {

// Both benchmarks walk this many requests per iteration; the cached run also checks that each one
// was stamped.
constexpr int kRequests = 10000;

// Globals because the benchmark functions receive only their State; main fills them before the
// runs and empties them before the provider goes out of scope.
std::shared_ptr<SSOAuthorizationImpl> gAuthorizer;
std::vector<platform::UrlRequest> gRequests;

void BM_AuthorizeCached(benchmark::State& state) {
  for (auto _ : state) {
    int stamped = 0;
    for (const auto& request : gRequests) {
      // The callback counts only requests that come back without an error.
      gAuthorizer->authorizeRequest(request, [&stamped](const auto&, platform::UrlRequest authorized,
                                                        std::optional<platform::Error> error) {
        if (!error) ++stamped;
        benchmark::DoNotOptimize(authorized);
      });
    }
    // An unstamped request ends the benchmark with an error rather than timing a failing path.
    if (stamped != kRequests) state.SkipWithError("a request was not stamped");
  }
}

void BM_SetHeaderDirectly(benchmark::State& state) {
  // The token is read once, outside the timed loop, so this side pays only for the copy and the
  // header.
  const std::string token = *gAuthorizer->accessToken();
  for (auto _ : state) {
    for (const auto& original : gRequests) {
      // Copied so that gRequests stay unchanged between iterations.
      platform::UrlRequest request = original;
      request.setValueForHttpHeaderField("Bearer " + token, "Authorization");
      benchmark::DoNotOptimize(request);
    }
  }
}

BENCHMARK(BM_AuthorizeCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetHeaderDirectly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The device identifier lives in a keychain: keep it out of the user's own.
  auto folder = std::filesystem::temp_directory_path() / ("vell-authorize-bench-" + std::to_string(::getpid()));
  // A folder per process id, so runs side by side do not share keychains or preferences.
  std::filesystem::create_directories(folder);
  ::setenv("VELL_KEYCHAIN_DIR", (folder / "keychains").c_str(), 1);
  ::setenv("VELL_PREFERENCES_DIR", (folder / "preferences").c_str(), 1);

  // Set inside the scope and returned after it, so the clean-up below runs whether or not the
  // token came.
  int status = 0;
  {
    testserver::TestCertificateAuthority authority;
    // The process trusts the authority's certificate, which also signs the provider's loopback
    // certificate.
    platform::setTrustedCAFile(authority.certificateFile());
    accountprovider::AccountProvider provider(authority.issueLoopback());
    auto configuration = SSOConfiguration::make("bench-client.apps.test");
    provider.addClient({configuration->libraryClientID(), configuration->libraryClientSecret()});
    // The provider knows both the library's client and the configured id, the latter with an empty
    // secret.
    provider.addClient({"bench-client.apps.test", ""});
    provider.addAccount({"1001", "ada@zmail.com", true, "Ada"});
    // All three sign-in host settings point at the local provider for the whole run.
    NFKOAuth2SignInInternal::setAccountsHost(provider.host());
    NFKOAuth2SignInInternal::setAuthorizationHost(provider.host());
    NFKOAuth2SignInInternal::setUserInfoHost(provider.host());

    auto identity = SSOIdentityPrivate::make(configuration);
    identity->auth()->setUserID("1001");
    identity->auth()->setUserEmail("ada@zmail.com");
    // With a refresh token in place, the authoriser can obtain an access token on its first
    // request.
    identity->auth()->setRefreshToken(
        provider.issueRefreshToken(configuration->libraryClientID(), "1001", kSSOLoginScope));
    gAuthorizer = SSOAuthorizationImpl::make(identity, {"https://www.zantorapis.com/auth/notes"});

    bool ready = false;
    // One untimed request fetches the access token, so the timed runs find it already held.
    gAuthorizer->authorizeRequest(std::make_shared<platform::UrlRequest>(*platform::Url::parse("https://notes.test/")),
                                  [&](std::optional<platform::Error> error) { ready = !error; });
    // Waits on the main loop, with a limit of 30, for the callback; a failure or a missing token
    // ends the run with status 1.
    if (!platform::runMainLoopUntil([&] { return ready; }, 30) || !gAuthorizer->accessToken()) {
      std::fprintf(stderr, "no access token from the stand-in provider\n");
      status = 1;
    } else {
      for (int i = 0; i < kRequests; ++i) {
        platform::UrlRequest request(*platform::Url::parse("https://notes.test/notes/v1/changes?n=" + std::to_string(i)));
        request.setHttpMethod("POST");
        request.setValueForHttpHeaderField(std::string("application/json"), "Content-Type");
        gRequests.push_back(std::move(request));
      }
      // The benchmarks are set up only once the token and the requests are ready.
      benchmark::Initialize(&argc, argv);
      RatioReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      benchmark::Shutdown();
      // Prints the cached run's time against the direct header set.
      reporter.printRatio("authorize-cached", "BM_AuthorizeCached", "BM_SetHeaderDirectly");
    }
    // Released while the provider is still alive.
    gAuthorizer.reset();
    gRequests.clear();
    // The host overrides are cleared so they do not outlive the provider.
    NFKOAuth2SignInInternal::setAccountsHost(std::nullopt);
    NFKOAuth2SignInInternal::setAuthorizationHost(std::nullopt);
    NFKOAuth2SignInInternal::setUserInfoHost(std::nullopt);
  }
  std::error_code ignored;
  // The error_code form does not throw, so a failed removal leaves the exit status alone.
  std::filesystem::remove_all(folder, ignored);
  return status;
}
