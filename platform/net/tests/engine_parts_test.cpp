// The small lock-free parts the URL session engine's transfers rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/net/internal/delivery_backpressure.h"
#include "platform/net/internal/handle_pool.h"
#include "platform/net/internal/one_way_flag.h"
#include "platform/net/internal/response_gate.h"

namespace platform::detail {
namespace {

TEST(DeliveryBackpressure, PausesAboveTheHighWaterMarkAndGoesOnOnceAtTheLowOne) {
  DeliveryBackpressure backpressure;
  backpressure.queued(DeliveryBackpressure::kHighWater);
  EXPECT_FALSE(backpressure.shouldPause());  // at the mark, not above it
  backpressure.queued(1);
  EXPECT_TRUE(backpressure.shouldPause());
  EXPECT_TRUE(backpressure.isPaused());

  // Deliveries that leave more than the low-water mark queued do not resume it.
  EXPECT_FALSE(backpressure.delivered(DeliveryBackpressure::kHighWater - DeliveryBackpressure::kLowWater));
  EXPECT_TRUE(backpressure.isPaused());
  // Reaching the low-water mark resumes it, once.
  EXPECT_TRUE(backpressure.delivered(1));
  EXPECT_FALSE(backpressure.isPaused());
  EXPECT_FALSE(backpressure.delivered(DeliveryBackpressure::kLowWater));
}

TEST(DeliveryBackpressure, DeliveriesWithoutAPauseNeverAskToResume) {
  DeliveryBackpressure backpressure;
  backpressure.queued(100);
  EXPECT_FALSE(backpressure.shouldPause());
  EXPECT_FALSE(backpressure.delivered(100));
}

TEST(DeliveryBackpressure, APausedTransferIsResumedWhateverTheOrderOfPauseAndDelivery) {
  // The delegate queue drains everything while the host decides to pause: either the host sees
  // the drain and does not pause, or the delivery sees the pause and resumes it. Never neither.
  for (int round = 0; round < 200; ++round) {
    DeliveryBackpressure backpressure;
    backpressure.queued(DeliveryBackpressure::kHighWater + 1);
    bool resumed = false;
    std::thread delegate([&] { resumed = backpressure.delivered(DeliveryBackpressure::kHighWater + 1); });
    bool paused = backpressure.shouldPause();
    delegate.join();
    ASSERT_FALSE(paused && !resumed) << "paused for good in round " << round;
  }
}

TEST(ResponseGate, TheLockFreeViewFollowsEveryState) {
  ResponseGate gate;
  EXPECT_TRUE(gate.isOpenWithoutLock());
  for (auto state : {ResponseGate::State::Waiting, ResponseGate::State::Flushing, ResponseGate::State::Cancelled,
                     ResponseGate::State::Open}) {
    gate.set(state);
    EXPECT_EQ(gate.state(), state);
    EXPECT_EQ(gate.isOpenWithoutLock(), state == ResponseGate::State::Open);
  }
}

}  // namespace
}  // namespace platform::detail

namespace platform::detail {
namespace {

TEST(OneWayFlag, ExactlyOneOfManyRacingRaisersWins) {
  for (int round = 0; round < 50; ++round) {
    OneWayFlag flag;
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { winners += flag.raise() ? 1 : 0; });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_TRUE(flag.isRaised());
  }
}

TEST(HandlePool, GivesBackTheLastHandleWithItsOptionsAndKeepsNoMoreThanItsCapacity) {
  HandlePool pool;
  EXPECT_FALSE(pool.take());
  std::vector<CURL*> made;
  for (std::size_t i = 0; i < HandlePool::kCapacity + 2; ++i) {
    CURL* easy = curl_easy_init();
    ASSERT_TRUE(easy);
    made.push_back(easy);
    HandleOptions options;
    options.url = "https://example.test/" + std::to_string(i);
    pool.give(easy, std::move(options));
  }
  EXPECT_EQ(pool.size(), HandlePool::kCapacity);  // the last two were cleaned up
  auto last = pool.take();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->easy, made[HandlePool::kCapacity - 1]);
  EXPECT_EQ(last->options.url, "https://example.test/" + std::to_string(HandlePool::kCapacity - 1));
  curl_easy_cleanup(last->easy);
}

TEST(HandlePool, HandlesLetGoOfASessionsConnectionPoolBeforeItIsFreed) {
  CURLSH* share = curl_share_init();
  ASSERT_TRUE(share);
  HandlePool pool;
  for (int i = 0; i < 2; ++i) {
    CURL* easy = curl_easy_init();
    ASSERT_TRUE(easy);
    ASSERT_EQ(curl_easy_setopt(easy, CURLOPT_SHARE, share), CURLE_OK);
    HandleOptions options;
    options.share = share;
    pool.give(easy, std::move(options));
  }
  pool.releaseShare(share);
  // libcurl refuses to free a pool a handle still uses.
  EXPECT_EQ(curl_share_cleanup(share), CURLSHE_OK);
  EXPECT_EQ(pool.size(), 2u);
  auto kept = pool.take();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->options.share, nullptr);
  curl_easy_cleanup(kept->easy);
}

}  // namespace
}  // namespace platform::detail
