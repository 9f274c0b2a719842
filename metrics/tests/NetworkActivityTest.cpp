// The network activity indicator and the bridge from fetcher notifications.
#include <gtest/gtest.h>

#include <thread>

#include "fetcher/NFKSessionFetcher.h"
#include "metrics/ZVLNetworkActivityIndicator.h"
#include "platform/dispatch/run_main_loop.h"

namespace {

TEST(NetworkActivity, CounterNeverGoesBelowZeroAndShowsWhileAboveIt) {
  ZVLNetworkActivityIndicator indicator;
  indicator.increment();
  indicator.increment();
  EXPECT_TRUE(indicator.isIndicatorVisible());
  indicator.decrement();
  indicator.decrement();
  // The third decrement after two increments is clamped at zero, so the next increment gives 1 and
  // not 0.
  indicator.decrement();
  EXPECT_EQ(indicator.activityCounter(), 0);
  EXPECT_FALSE(indicator.isIndicatorVisible());
  EXPECT_FALSE(indicator.isNetworkActivityInProgress());
  indicator.increment();
  EXPECT_TRUE(indicator.isIndicatorVisible());
  EXPECT_EQ(indicator.activityCounter(), 1);
}

TEST(NetworkActivity, BridgeCountsFetchesAndRetryDelaysFromAnyThread) {
  platform::NotificationCenter center;
  auto indicator = std::make_shared<ZVLNetworkActivityIndicator>();
  {
    // Start notifications increment the counter and stop notifications decrement it, for fetches
    // and for retry delays alike.
    ZVLHTTPFetcherActivityBridge bridge(indicator,
                                        {kNFKSessionFetcherStartedNotification,
                                         kNFKSessionFetcherRetryDelayStartedNotification},
                                        {kNFKSessionFetcherStoppedNotification,
                                         kNFKSessionFetcherRetryDelayStoppedNotification},
                                        center);
    center.post(kNFKSessionFetcherStartedNotification);
    center.post(kNFKSessionFetcherRetryDelayStartedNotification);
    // Posts from the test's own thread are already counted when post returns.
    EXPECT_EQ(indicator->activityCounter(), 2);
    // A stop posted from another thread is waited for by turning the main loop until the counter
    // reads 1.
    std::thread([&] { center.post(kNFKSessionFetcherStoppedNotification); }).join();
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return indicator->activityCounter() == 1; }));
    center.post(kNFKSessionFetcherRetryDelayStoppedNotification);
    EXPECT_FALSE(indicator->isIndicatorVisible());
  }
  center.post(kNFKSessionFetcherStartedNotification);  // the bridge stopped observing
  // Destroying the bridge at the end of its scope removed its observers, so the counter stays at
  // 0.
  EXPECT_EQ(indicator->activityCounter(), 0);
}

}  // namespace
