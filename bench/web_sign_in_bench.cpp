// The stand-in provider's sign-in (its page, then the form's POST to the approval page) loaded
// through the web view, as the sign-in screen loads it, against the same two requests through the
// URL session directly. Prints "ratio: signin-page-load".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/ratio_reporter.h"
#include "tools/accountprovider/user_stand_in.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/server_trust.h"
#include "platform/net/url_session.h"
#include "platform/net/url_session_configuration.h"
#include "platform/net/url_session_delegate.h"
#include "platform/net/url_session_task.h"
#include "platform/ui/webview/web_view.h"
#include "tools/accountprovider/account_provider.h"
#include "tools/testserver/test_ca.h"

namespace {

// Shared fixture for both benchmarks: the certificate authority, the provider serving a loopback
// certificate that authority issued, and the authorization page URL both benchmarks start from.
struct Stage {
  testserver::TestCertificateAuthority authority;
  std::unique_ptr<accountprovider::AccountProvider> provider;
  std::string pageURL;
};

Stage& stage() {
  // Built on the first call and never freed, so the provider keeps serving for every run. main
  // calls stage() before any benchmark, so this setup is never timed.
  static Stage* s = [] {
    auto* made = new Stage;
    // The authority's certificate becomes the trusted CA file before the provider is created, so
    // requests to the loopback certificate it issues are checked against this authority.
    platform::setTrustedCAFile(made->authority.certificateFile());
    made->provider = std::make_unique<accountprovider::AccountProvider>(made->authority.issueLoopback());
    made->provider->addClient({"bench-client", "bench-secret"});
    made->provider->addAccount({"1001", "ada@example.test", true, "Ada"});
    // Account 1001 is the one added just above, whose email the form submission sends.
    made->provider->setApprovingAccount(std::string("1001"));
    // The behaviour is copied, changed and set back, so its other settings keep their current
    // values.
    auto behaviour = made->provider->behaviour();
    behaviour.interactivePages = true;
    made->provider->setBehaviour(behaviour);
    // The redirect URI is itself a URI, so it is encoded before it goes into the query string.
    made->pageURL = made->provider->url(std::string(accountprovider::kAuthorizationPath) +
                                        "?client_id=bench-client&response_type=code&scope=email&redirect_uri=" +
                                        accountprovider::AccountProvider::encode(accountprovider::kOutOfBandRedirectURI));
    return made;
  }();
  return *s;
}

// The counters only grow across iterations, so the loop compares them against a count taken before
// each load.
class LoadEvents : public platform::ui::WebViewDelegate {
 public:
  void webViewDidFinishLoad(platform::ui::WebView&) override { ++finished; }
  void webViewDidFailLoad(platform::ui::WebView&, const platform::Error&) override { ++failed; }
  int finished = 0;
  int failed = 0;
};

void WebViewSignIn(benchmark::State& state) {
  auto& s = stage();
  auto events = std::make_shared<LoadEvents>();
  for (auto _ : state) {
    // A new view and new cookie storage each iteration, so no cookie from an earlier sign-in is
    // sent with the next one.
    auto webView = std::make_shared<platform::ui::WebView>(platform::ui::Rect{}, std::make_shared<platform::HttpCookieStorage>());
    webView->setDelegate(events);
    int before = events->finished;
    webView->loadRequest(platform::UrlRequest(*platform::Url::parse(s.pageURL)));
    // Waits for the page itself. failed is never reset, so once one load fails, every later wait
    // ends at once and each later iteration reports an error.
    platform::runMainLoopUntil([&] { return events->finished > before || events->failed; }, 20);
    user_stand_in::submitSignInForm(*webView, "ada@example.test");
    // Two finishes since the snapshot: the page, then the page the form's POST leads to.
    platform::runMainLoopUntil([&] { return events->finished > before + 1 || events->failed; }, 20);
    // rfind with position 0 only tests whether the title starts with Success.
    if (events->failed || webView->documentTitle().rfind("Success", 0) != 0) state.SkipWithError("sign-in failed");
  }
}

class SessionEvents : public platform::UrlSessionDelegate {
 public:
  void didReceiveData(const SessionPtr&, const TaskPtr&, const platform::Bytes& data) override {
    body.insert(body.end(), data.begin(), data.end());
  }
  void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<platform::Error>& error) override {
    done = true;
    failed = error.has_value();
  }
  platform::Bytes body;
  bool done = false;
  bool failed = false;
};

// The two requests as the web view sends them, through a session of the same configuration.
void SessionSignIn(benchmark::State& state) {
  auto& s = stage();
  for (auto _ : state) {
    // New events each iteration, so done, failed and body start clear.
    auto events = std::make_shared<SessionEvents>();
    auto configuration = platform::UrlSessionConfiguration::ephemeralSessionConfiguration();
    // Ephemeral configuration with fresh cookie storage, matching the web view's per-iteration
    // storage.
    configuration.setHttpCookieStorage(std::make_shared<platform::HttpCookieStorage>());
    auto session = platform::UrlSession::make(std::move(configuration), events, platform::MainQueue::instance());
    session->dataTaskWithRequest(platform::UrlRequest(*platform::Url::parse(s.pageURL)))->resume();
    platform::runMainLoopUntil([&] { return events->done; }, 20);
    // The form's fields, as the stand-in page carries them.
    std::string body = "client_id=bench-client&redirect_uri=" +
                       accountprovider::AccountProvider::encode(accountprovider::kOutOfBandRedirectURI) +
                       "&response_type=code&scope=email&email=" + accountprovider::AccountProvider::encode("ada@example.test");
    platform::UrlRequest post(*platform::Url::parse(s.provider->url(accountprovider::kSignInSubmitPath)));
    post.setHttpMethod("POST");
    post.setValueForHttpHeaderField(std::string("application/x-www-form-urlencoded"), "Content-Type");
    post.setHttpBody(platform::Bytes(body.begin(), body.end()));
    // Cleared so the wait below waits for the POST, and the check sees only its response body
    // rather than the page's.
    events->done = false;
    events->body.clear();
    session->dataTaskWithRequest(std::move(post))->resume();
    platform::runMainLoopUntil([&] { return events->done; }, 20);
    std::string page(events->body.begin(), events->body.end());
    if (events->failed || page.find("<title>Success") == std::string::npos) state.SkipWithError("sign-in failed");
    // Cancels any unfinished task and ends the session before the next iteration makes a new one.
    session->invalidateAndCancel();
  }
}

// Real time is measured because the work runs on the main loop and the network, not on the
// benchmark thread's CPU.
BENCHMARK(WebViewSignIn)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SessionSignIn)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  stage();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names carry the /real_time suffix because both benchmarks use UseRealTime.
  reporter.printRatio("signin-page-load", "WebViewSignIn/real_time", "SessionSignIn/real_time");
  benchmark::Shutdown();
  return 0;
}
