// The page loader's events without a server: refused navigations, schemes it does not load and a
// connection that fails. (Loads over loopback HTTPS, with redirects and cookies, are exercised by
// the sign-in library's cookie fetcher tests.)
#include <gtest/gtest.h>

#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"
#include "platform/ui/web/page_loader.h"

namespace {

using platform::ui::PageLoader;

class Events : public platform::ui::PageLoaderDelegate {
 public:
  bool shouldStartLoad(PageLoader&, const platform::UrlRequest&) override {
    log.push_back("decide");
    return allow;
  }
  void didStartLoad(PageLoader&) override { log.push_back("start"); }
  void didFinishLoad(PageLoader&) override { log.push_back("finish"); }
  void didFailLoad(PageLoader&, const platform::Error& error) override {
    log.push_back("fail");
    errors.push_back(error);
  }
  bool allow = true;
  std::vector<std::string> log;
  std::vector<platform::Error> errors;
};

platform::UrlRequest requestFor(const char* url) { return platform::UrlRequest(*platform::Url::parse(url)); }

TEST(PageLoaderTest, ARefusedNavigationLoadsNothingAndReportsNothingMore) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  events->allow = false;
  loader->setDelegate(events);
  loader->loadRequest(requestFor("https://127.0.0.1:1/"));
  EXPECT_FALSE(loader->isLoading());
  EXPECT_EQ(events->log, std::vector<std::string>{"decide"});
}

TEST(PageLoaderTest, OnlyWebSchemesLoad) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  loader->loadRequest(requestFor("file:///etc/hostname"));
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide", "start", "fail"}));
  ASSERT_EQ(events->errors.size(), 1u);
  EXPECT_TRUE(events->errors[0].is(platform::kURLErrorDomain, platform::url_error::kUnsupportedURL));
}

TEST(PageLoaderTest, AFailedConnectionReportsAFailedLoadAndKeepsNoCookies) {
  auto loader = PageLoader::make();
  auto events = std::make_shared<Events>();
  loader->setDelegate(events);
  loader->loadRequest(requestFor("http://127.0.0.1:1/"));
  EXPECT_TRUE(loader->isLoading());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !events->errors.empty(); }, 20));
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide", "start", "fail"}));
  EXPECT_FALSE(loader->isLoading());
  EXPECT_TRUE(loader->cookies().empty());
}

}  // namespace
