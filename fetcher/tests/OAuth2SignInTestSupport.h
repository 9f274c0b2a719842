// Shared pieces of the web sign-in tests: a recording delegate, a headless "browser" that loads a
// page request with a session fetcher and asks the sign-in about every redirect (as the sign-in's
// view controller does), and a reachability target the test drives.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKOAuth2SignIn.h"
#include "fetcher/tests/OAuth2TestSupport.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/http_cookie_storage.h"

namespace oauth2test {

// What the sign-in told its delegate.
struct DelegateRecorder {
  std::vector<std::optional<platform::UrlRequest>> shown;
  int finishedCalls = 0;
  std::optional<platform::Error> error;

  bool windowClosed() const { return !shown.empty() && !shown.back(); }
};

inline NFKOAuth2SignInWebRequestSelector showInto(const std::shared_ptr<DelegateRecorder>& recorder) {
  return [recorder](const std::shared_ptr<NFKOAuth2SignIn>&, const std::optional<platform::UrlRequest>& request) {
    recorder->shown.push_back(request);
  };
}

inline NFKOAuth2SignInFinishedSelector finishInto(const std::shared_ptr<DelegateRecorder>& recorder) {
  return [recorder](const std::shared_ptr<NFKOAuth2SignIn>&, const std::shared_ptr<NFKOAuth2Authentication>&,
                    const std::optional<platform::Error>& error) {
    ++recorder->finishedCalls;
    recorder->error = error;
  };
}

inline bool waitForResult(const std::shared_ptr<DelegateRecorder>& recorder, double timeout = 20) {
  return platform::runMainLoopUntil([&] { return recorder->finishedCalls > 0; }, timeout);
}

// One page load of the headless browser.
struct PageLoad {
  bool redirectRecognized = false;
  std::int64_t status = 0;
  std::string body;

  // The text between <title> and </title>.
  std::string title() const {
    auto start = body.find("<title>");
    auto end = body.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    return body.substr(start + 7, end - start - 7);
  }
};

// Loads `request`, handing every redirect to the sign-in first (after `tamper`, when given); a
// redirect the sign-in recognises is not followed.
inline PageLoad loadPage(const std::shared_ptr<NFKOAuth2SignIn>& signIn, const platform::UrlRequest& request,
                         const std::shared_ptr<platform::HttpCookieStorage>& cookies,
                         std::function<platform::UrlRequest(platform::UrlRequest)> tamper = nullptr) {
  auto load = std::make_shared<PageLoad>();
  auto fetcher = NFKSessionFetcher::fetcherWithRequest(request);
  fetcher->setCookieStorage(cookies);
  fetcher->setWillRedirectBlock([signIn, load, tamper](std::shared_ptr<const platform::HttpUrlResponse>,
                                                       platform::UrlRequest proposed,
                                                       NFKSessionFetcherWillRedirectResponse respond) {
    if (tamper) proposed = tamper(std::move(proposed));
    if (signIn->requestRedirectedToRequest(proposed)) {
      load->redirectRecognized = true;
      respond(std::nullopt);
    } else {
      respond(std::move(proposed));
    }
  });
  auto done = std::make_shared<bool>(false);
  fetcher->beginFetchWithCompletionHandler([done, load](NFKData data, std::optional<platform::Error> error) {
    *done = true;
    if (!data && error) {
      if (const auto* body = platform::infoValue<NFKData>(error->userInfo(), kNFKSessionFetcherStatusDataKey)) data = *body;
    }
    load->body = text(data);
  });
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return *done; }, 20));
  load->status = fetcher->statusCode();
  return *load;
}

// A reachability target the test reports flags through.
class FakeReachabilityTarget : public NFKOAuth2ReachabilityTarget {
 public:
  explicit FakeReachabilityTarget(std::string hostName) : host(std::move(hostName)) {}
  bool setCallback(Callback newCallback) override {
    callback = std::move(newCallback);
    return true;
  }
  bool scheduleWithRunLoop(const std::shared_ptr<platform::RunLoop>&, std::string_view) override {
    scheduled = true;
    return true;
  }
  void unscheduleFromRunLoop(const std::shared_ptr<platform::RunLoop>&, std::string_view) override {
    scheduled = false;
  }
  void report(std::uint32_t flags) {
    if (callback) callback(flags);
  }

  std::string host;
  Callback callback;
  bool scheduled = false;
};

// Installs a factory of fake targets for the process while alive.
class FakeReachability {
 public:
  FakeReachability() {
    NFKOAuth2ReachabilityTarget::setFactory([this](const std::string& host) {
      targets.push_back(std::make_shared<FakeReachabilityTarget>(host));
      return targets.back();
    });
  }
  ~FakeReachability() { NFKOAuth2ReachabilityTarget::setFactory(nullptr); }

  std::vector<std::shared_ptr<FakeReachabilityTarget>> targets;
};

// A timer scheduler whose timers never fire on their own: the test fires them.
struct ManualTimers {
  std::vector<double> intervals;
  std::vector<std::shared_ptr<platform::Timer>> timers;

  NFKOAuth2SignIn::TimerScheduler scheduler() {
    return [this](double interval, std::function<void()> fired) {
      intervals.push_back(interval);
      timers.push_back(platform::Timer::make(interval, false, [fired](platform::Timer&) { fired(); }));
      return timers.back();
    };
  }
};

}  // namespace oauth2test
