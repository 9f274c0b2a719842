// The fetcher service's support for tests: a service whose fetches are answered without the
// network, and a wait for all its fetchers.
#include <chrono>
#include <thread>

#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"

std::shared_ptr<NFKSessionFetcherService> NFKSessionFetcherService::mockFetcherServiceWithFakedData(
    NFKData fakedData, std::optional<platform::Error> fakedError) {
  auto service = make();
  service->setAllowedInsecureSchemes(std::vector<std::string>{"http"});
  service->setTestBlock([fakedData, fakedError](const std::shared_ptr<NFKSessionFetcher>&,
                                                NFKSessionFetcherTestResponse response) {
    // A host under the reserved ".invalid" name, which never resolves.
    // Never destroyed: a test's fetch may be answered while its program exits.
    static const auto* url = new platform::Url(*platform::Url::parse("http://mock.fetcher-service.invalid/"));
    auto answer = std::make_shared<platform::HttpUrlResponse>(*url, fakedError ? 500 : 200, "HTTP/1.1",
                                                              platform::HttpHeaderFields());
    response(answer, fakedData, fakedError);
  });
  return service;
}

bool NFKSessionFetcherService::waitForCompletionOfAllFetchersWithTimeout(double timeoutInSeconds) {
  const auto giveUp = platform::deadlineAfter(timeoutInSeconds);  // monotonic, not the injected clock
  {
    std::lock_guard lock(lock_);
    stoppedFetchersToWaitFor_.emplace();
  }
  bool onMainThread = platform::isMainThread();
  bool finished = true;
  for (;;) {
    std::shared_ptr<NFKSessionFetcher> stopped;
    {
      std::lock_guard lock(lock_);
      if (numberOfFetchers() == 0 && stoppedFetchersToWaitFor_->empty()) break;
      if (!stoppedFetchersToWaitFor_->empty()) {
        stopped = stoppedFetchersToWaitFor_->front();
        stoppedFetchersToWaitFor_->erase(stoppedFetchersToWaitFor_->begin());
      }
    }
    if (platform::MonotonicClock::now() >= giveUp) {
      finished = false;
      break;
    }
    // Its callbacks have run once its own wait ends.
    if (stopped) stopped->waitForCompletionWithTimeout(0.01);
    if (onMainThread) {
      platform::RunLoop::current()->runInMode(platform::kRunLoopDefaultMode, 0.001);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::lock_guard lock(lock_);
  stoppedFetchersToWaitFor_.reset();
  return finished;
}
