// The web view over loopback: navigation events and types, redirects, history, HTML strings, the
// title script, cookies in the given storage and TLS failures.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dispatch/run_main_loop.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/server_trust.h"
#include "platform/net/url_error.h"
#include "platform/ui/webview/web_view.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace {

using platform::ui::WebView;
using platform::ui::WebViewNavigationType;

// Records every callback in order in `log`, and the path and type of each decision in `asked`;
// setting `refuse` to a path refuses any request for it.
class WebViewEvents : public platform::ui::WebViewDelegate {
 public:
  bool webViewShouldStartLoad(WebView&, const platform::UrlRequest& request, WebViewNavigationType type) override {
    asked.push_back({request.url()->path(), type});
    log.push_back("decide");
    // Refuses only when `refuse` is set and equals this request's path; every other navigation and
    // hop is allowed.
    return !refuse || request.url()->path() != *refuse;
  }
  void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override {
    log.push_back("finish");
    // `finished` plus the size of `errors` counts ended loads; the fixture waits on that sum.
    ++finished;
  }
  void webViewDidFailLoad(WebView&, const platform::Error& error) override {
    log.push_back("fail");
    errors.push_back(error);
  }
  std::optional<std::string> refuse;
  std::vector<std::pair<std::string, WebViewNavigationType>> asked;
  std::vector<std::string> log;
  std::vector<platform::Error> errors;
  int finished = 0;
};

class WebViewTest : public ::testing::Test {
 protected:
  // Makes the test authority the trusted CA file, so the view's HTTPS loads of the loopback server
  // are accepted; TearDown puts the earlier file back for the rest of the process.
  void SetUp() override {
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    server_ = testserver::LoopbackServer::https(authority_.issueLoopback());
    // /one sets a Secure cookie, /two carries only a title, and /hop redirects to /two, so a
    // redirect shows up as a second decision.
    server_->on("GET", "/one", testserver::respond::with(200, "<title>One</title><p>first page</p>",
                                                         {{"Content-Type", "text/html"}, {"Set-Cookie", "SID=1; Path=/; Secure"}}));
    server_->on("GET", "/two", testserver::respond::with(200, "<title>Two</title>", {{"Content-Type", "text/html"}}));
    server_->on("GET", "/hop", testserver::respond::with(302, "", {{"Location", server_->url("/two", "localhost")}}));
    // Each test gets its own cookie storage instead of the shared one, so cookie counts start at
    // zero.
    view_ = std::make_shared<WebView>(platform::ui::Rect(0, 0, 320, 480), storage_);
    view_->setDelegate(events_);
  }
  void TearDown() override { platform::setTrustedCAFile(previousCA_); }

  // Takes the count of ended loads first and runs the main loop until it grows, so it returns
  // after a finish or a failure alike, within a bounded wait.
  void load(const std::string& path, WebViewNavigationType type = WebViewNavigationType::Other) {
    int before = events_->finished + static_cast<int>(events_->errors.size());
    view_->loadRequest(platform::UrlRequest(*platform::Url::parse(server_->url(path, "localhost"))), type);
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] { return events_->finished + static_cast<int>(events_->errors.size()) > before; }, 30));
  }
  // Waits out any load under way, an HTML string's included, for calls that start one without
  // going through load().
  void settle() {
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return !view_->isLoading(); }, 30));
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<testserver::LoopbackServer> server_;
  std::shared_ptr<platform::HttpCookieStorage> storage_ = std::make_shared<platform::HttpCookieStorage>();
  std::shared_ptr<WebViewEvents> events_ = std::make_shared<WebViewEvents>();
  std::shared_ptr<WebView> view_;
};

TEST_F(WebViewTest, LoadsAPageReportingItsEventsTitleTextAndCookies) {
  load("/one", WebViewNavigationType::LinkClicked);
  // A load reports its decision, its start and its finish, in that order and once each.
  EXPECT_EQ(events_->log, (std::vector<std::string>{"decide", "start", "finish"}));
  EXPECT_EQ(events_->asked[0].second, WebViewNavigationType::LinkClicked);
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("document.title"), "One");
  // Only document.title gets an answer, so this is empty even though the page's cookie was stored.
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("document.cookie"), "");
  EXPECT_EQ(view_->documentText(), "first page");
  ASSERT_EQ(storage_->cookies().size(), 1u);
  EXPECT_EQ(storage_->cookies()[0].name(), "SID");
  EXPECT_FALSE(view_->canGoBack());
}

TEST_F(WebViewTest, KeepsThePagesCookiesUnderTheMainDocumentPolicyAndNoneUnderNever) {
  // Each page is offered to the storage as its own main document, so under this policy its own
  // cookie is kept.
  storage_->setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain);
  load("/one");
  EXPECT_EQ(storage_->cookies().size(), 1u);
  storage_->removeAllCookies();
  storage_->setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::Never);
  load("/one");
  EXPECT_TRUE(storage_->cookies().empty());
}

// The first decision carries the caller's type and the redirect hop is asked as Other; the
// document URL and title are the hop target's.
TEST_F(WebViewTest, AsksBeforeEveryRedirectHopAndShowsTheLastURL) {
  load("/hop", WebViewNavigationType::FormSubmitted);
  ASSERT_EQ(events_->asked.size(), 2u);
  EXPECT_EQ(events_->asked[0], (std::pair<std::string, WebViewNavigationType>("/hop", WebViewNavigationType::FormSubmitted)));
  EXPECT_EQ(events_->asked[1], (std::pair<std::string, WebViewNavigationType>("/two", WebViewNavigationType::Other)));
  EXPECT_EQ(view_->documentURL()->path(), "/two");
  EXPECT_EQ(view_->documentTitle(), "Two");
}

// /hop is allowed but its redirect to /two is refused, so the load ends with neither finish nor
// fail, /one stays shown and the history keeps one entry.
TEST_F(WebViewTest, ARefusedNavigationLeavesThePageShown) {
  load("/one");
  events_->refuse = "/two";
  view_->loadRequest(platform::UrlRequest(*platform::Url::parse(server_->url("/hop", "localhost"))));
  settle();
  EXPECT_EQ(view_->documentTitle(), "One");
  EXPECT_EQ(view_->history().size(), 1u);
  EXPECT_TRUE(events_->errors.empty());
}

TEST_F(WebViewTest, GoesBackAndForwardThroughItsHistory) {
  load("/one");
  load("/two");
  ASSERT_TRUE(view_->canGoBack());
  EXPECT_FALSE(view_->canGoForward());
  view_->goBack();
  settle();
  // History moves are asked about with BackForward as their type.
  EXPECT_EQ(events_->asked.back().second, WebViewNavigationType::BackForward);
  EXPECT_EQ(view_->documentTitle(), "One");
  EXPECT_FALSE(view_->canGoBack());
  EXPECT_TRUE(view_->canGoForward());
  view_->goForward();
  settle();
  EXPECT_EQ(view_->documentTitle(), "Two");
  view_->goBack();
  settle();
  // A new page drops what lay ahead.
  load("/hop");
  // /hop ends at /two, which replaces the forward entry: history [/one, /two] at index 1, so the
  // size stays 2.
  EXPECT_EQ(view_->history().size(), 2u);
  EXPECT_FALSE(view_->canGoForward());
}

TEST_F(WebViewTest, AStoppedLoadReportsCancelled) {
  // The handler sleeps 500 ms so the load is still under way when stopLoading runs.
  server_->on("GET", "/slow", [](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    response.set_content("late", "text/html");
  });
  view_->loadRequest(platform::UrlRequest(*platform::Url::parse(server_->url("/slow", "localhost"))));
  // True straight after loadRequest, before the main loop has run.
  EXPECT_TRUE(view_->isLoading());
  view_->stopLoading();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events_->errors.empty(); }, 30));
  // A stopped load fails through webViewDidFailLoad with the URL-domain cancelled code.
  EXPECT_TRUE(events_->errors[0].is(platform::kURLErrorDomain, platform::url_error::kCancelled));
}

TEST_F(WebViewTest, ShowsAnHtmlStringWithoutTheNetworkOrTheHistory) {
  // An HTML string is not put to the delegate for a decision, so the log shows no "decide".
  view_->loadHTMLString("<title>Clock</title><b>wrong</b>");
  EXPECT_TRUE(view_->isLoading());
  // Start and finish come only from the main queue, so the loop has to run.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return events_->finished == 1; }, 5));
  EXPECT_EQ(events_->log, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("document.title"), "Clock");
  // With no base URL the page is shown as about:blank.
  EXPECT_EQ(view_->documentURL()->absoluteString(), "about:blank");
  EXPECT_TRUE(view_->history().empty());
  EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(WebViewTest, AnHtmlStringReplacedBeforeItShowsReportsNothing) {
  view_->loadHTMLString("<title>first</title>");
  // Stopping before the queued block runs bumps the generation, so the first string's start and
  // finish are dropped.
  view_->stopLoading();
  view_->loadHTMLString("<title>second</title>");
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return events_->finished == 1; }, 5));
  // Runs the loop a little longer, so a late event from the first string would show as a second
  // finish.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(events_->finished, 1);
  EXPECT_EQ(view_->documentTitle(), "second");
}

TEST_F(WebViewTest, AnUntrustedCertificateFailsAsASecureConnectionFailureWithItsURL) {
  // A second authority that is never made trusted, so its server's certificate fails verification.
  testserver::TestCertificateAuthority stranger;
  auto untrusted = testserver::LoopbackServer::https(stranger.issueLoopback());
  untrusted->on("GET", "/", testserver::respond::with(200, "never"));
  auto url = untrusted->url("/", "localhost");
  view_->loadRequest(platform::UrlRequest(*platform::Url::parse(url)));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events_->errors.empty(); }, 30));
  const auto& error = events_->errors[0];
  // Whatever the session reported for the certificate, the view reports kSecureConnectionFailed;
  // the description is printed when it does not.
  EXPECT_TRUE(error.is(platform::kURLErrorDomain, platform::url_error::kSecureConnectionFailed)) << error.description();
  // The mapped error keeps the URL that failed.
  EXPECT_EQ(error.failingURLString(), url);
}

}  // namespace
