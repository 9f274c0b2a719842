/*
 * Tests a notification center that calls observers chosen by name and sender, either at once or
 * through an executor. `ManualExecutor` holds queued deliveries until the test drains them, so the
 * order of posting, removal and running can be set exactly. The tests also cover removal during
 * handling, repeated or null removal, `hasObservers` matching, and threads adding and removing
 * observers while one stays registered.
 */
#include "platform/base/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace platform {
namespace {

// Collects queued blocks so that the test decides when they run.
class ManualExecutor : public Executor {
 public:
  // Stores the block instead of running it; nothing runs until `drain`.
  void async(std::function<void()> block) override { blocks.push_back(std::move(block)); }
  void drain() {
    while (!blocks.empty()) {
      // The block is moved out and popped before it runs, so blocks it queues are added safely and
      // run in the same drain.
      auto block = std::move(blocks.front());
      blocks.pop_front();
      block();
    }
  }
  std::deque<std::function<void()>> blocks;
};

TEST(NotificationCenterTest, DeliversByNameAndSender) {
  NotificationCenter center;
  auto sender = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  std::vector<std::string> seen;
  center.addObserver("changed", sender.get(), nullptr, [&](const Notification& n) {
    seen.push_back("from-sender:" + n.name);
  });
  // An empty name and a null sender register for every notification from anyone.
  center.addObserver("", nullptr, nullptr, [&](const Notification& n) { seen.push_back("any:" + n.name); });

  center.post("changed", sender);
  // The sender-filtered observer sees only the post from `sender`, while the catch-all sees all
  // three.
  center.post("changed", other);
  center.post("other");

  EXPECT_EQ(seen, (std::vector<std::string>{"from-sender:changed", "any:changed", "any:changed", "any:other"}));
}

TEST(NotificationCenterTest, QueuedDeliveryCarriesUserInfoAndHonoursRemoval) {
  NotificationCenter center;
  auto queue = std::make_shared<ManualExecutor>();
  int calls = 0;
  std::string value;
  auto token = center.addObserver("n", nullptr, queue, [&](const Notification& n) {
    ++calls;
    // Reads the "key" entry of the posted user info as a string.
    value = *infoValue<std::string>(n.userInfo, "key");
  });

  center.post("n", nullptr, {{"key", std::string("v")}});
  EXPECT_EQ(calls, 0);  // nothing runs until the queue does
  queue->drain();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value, "v");

  center.post("n");
  // Removed after posting but before the queued block runs, so the delivery must be dropped.
  center.removeObserver(token);
  queue->drain();
  EXPECT_EQ(calls, 1);  // removed before the queued delivery started
}

TEST(NotificationCenterTest, ObserverMayRemoveItselfWhileHandling) {
  NotificationCenter center;
  int calls = 0;
  NotificationCenter::ObserverToken token;
  // The handler captures `token` by reference, so it sees the value assigned here when it runs.
  token = center.addObserver("n", nullptr, nullptr, [&](const Notification&) {
    ++calls;
    center.removeObserver(token);
  });
  center.post("n");
  center.post("n");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, HasObserversFollowsRegistrationsOfTheNameOrOfEveryName) {
  NotificationCenter center;
  auto sender = std::make_shared<int>(1);
  EXPECT_FALSE(center.hasObservers("n"));

  // An observer that filters on a sender still counts: the sender is not known before posting.
  auto named = center.addObserver("n", sender.get(), nullptr, [](const Notification&) {});
  EXPECT_TRUE(center.hasObservers("n"));
  EXPECT_FALSE(center.hasObservers("other"));
  // Matching is by exact name, so "n2" does not match an observer of "n".
  EXPECT_FALSE(center.hasObservers("n2"));

  auto every = center.addObserver("", nullptr, nullptr, [](const Notification&) {});
  EXPECT_TRUE(center.hasObservers("other"));

  center.removeObserver(every);
  EXPECT_FALSE(center.hasObservers("other"));
  center.removeObserver(named);
  EXPECT_FALSE(center.hasObservers("n"));
}

// Removing a token twice, or an empty one, must not hide observers that are still registered.
TEST(NotificationCenterTest, RepeatedRemovalKeepsOtherObserversVisible) {
  NotificationCenter center;
  int received = 0;
  auto kept = center.addObserver("n", nullptr, nullptr, [&](const Notification&) { ++received; });
  auto dropped = center.addObserver("n", nullptr, nullptr, [](const Notification&) {});
  center.removeObserver(dropped);
  center.removeObserver(dropped);
  // A null token must be a no-op.
  center.removeObserver(nullptr);
  EXPECT_TRUE(center.hasObservers("n"));
  center.post("n");
  EXPECT_EQ(received, 1);
  center.removeObserver(kept);
  EXPECT_FALSE(center.hasObservers("n"));
}

// An observer that stays registered is seen by every check and receives every post while other
// threads add and remove observers.
TEST(NotificationCenterTest, RegisteredObserverStaysVisibleWhileOthersComeAndGo) {
  NotificationCenter center;
  std::atomic<int> received{0};
  auto kept = center.addObserver("n", nullptr, nullptr, [&](const Notification&) { ++received; });
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  // Odd-numbered threads register for "n", even ones for every name; each removes its token twice.
  for (int t = 0; t < 3; ++t) {
    churn.emplace_back([&, t] {
      while (!stop) {
        auto token = center.addObserver(t % 2 ? "n" : "", nullptr, nullptr, [](const Notification&) {});
        center.removeObserver(token);
        center.removeObserver(token);
      }
    });
  }
  int missed = 0;
  for (int i = 0; i < 2000; ++i) {
    // Counts any moment when the kept observer is not seen by the check.
    if (!center.hasObservers("n")) ++missed;
    center.post("n");
  }
  stop = true;
  for (auto& thread : churn) thread.join();
  EXPECT_EQ(missed, 0);
  // Every post must reach the kept observer despite the churn; `received` is atomic for safe
  // counting.
  EXPECT_EQ(received, 2000);
  center.removeObserver(kept);
  EXPECT_FALSE(center.hasObservers("n"));
}

}  // namespace
}  // namespace platform
