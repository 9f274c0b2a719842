// Observing while the registrations change under an announcement: on the main thread (where the
// observers are found without a lock) and from another thread at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

#include "platform/ui/observe/tests/observe_fixtures.h"

namespace platform::ui {
namespace {

using testing::Node;
using testing::Recorder;

// Two keys that the quick "may anyone watch this key" check cannot tell apart (same length, same
// first and last letters): only the list may decide who is told.
class Twins : public ObservableObject {
 public:
  Twins() {
    declareProperty("a1z", [this] { return PropertyValue(first_); });
    declareProperty("a2z", [this] { return PropertyValue(second_); });
  }
  void setFirst(int value) { changeProperty("a1z", [&] { first_ = value; }); }
  void setSecond(int value) { changeProperty("a2z", [&] { second_ = value; }); }

 private:
  int first_ = 0;
  int second_ = 0;
};

TEST(KeyValueObservingLifetime, KeysThatLookAlikeAreToldApart) {
  auto twins = std::make_shared<Twins>();
  auto first = std::make_shared<Recorder>();
  twins->addObserver(first, "a1z", ObservingOptions::New);
  twins->setSecond(2);
  EXPECT_TRUE(first->seen.empty());
  twins->setFirst(1);
  ASSERT_EQ(first->seen.size(), 1u);
  EXPECT_EQ(*first->seen[0].change.newValue, PropertyValue(1));
}

// Observers that add or remove registrations of the same object while it announces: the change goes
// to exactly those observing when it began and not removed since, in order of registration.
TEST(KeyValueObservingLifetime, RegistrationsChangedByAnObserverTakeEffectForLaterChanges) {
  struct Case {
    const char* name;
    ObservingOptions options;
  };
  const Case cases[] = {{"after the change", ObservingOptions::None}, {"before the change", ObservingOptions::Prior}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = Node::make("a");
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    auto third = std::make_shared<Recorder>();
    auto added = std::make_shared<Recorder>();
    node->addObserver(first, "name", c.options);
    node->addObserver(second, "name", ObservingOptions::None);
    node->addObserver(third, "name", ObservingOptions::None);
    bool once = false;
    first->onCall = [&] {
      if (std::exchange(once, true)) return;
      node->removeObserver(*second, "name");
      node->addObserver(added, "name", ObservingOptions::None);
    };
    node->setName("b");
    EXPECT_TRUE(second->seen.empty());
    EXPECT_EQ(third->seen.size(), 1u);
    EXPECT_TRUE(added->seen.empty());  // it came after the change began

    node->setName("c");
    EXPECT_TRUE(second->seen.empty());
    EXPECT_EQ(third->seen.size(), 2u);
    EXPECT_EQ(added->seen.size(), 1u);
  }
}

// The observed object goes while it tells its observers (an observer let go of the last reference):
// the observers after that one are not called, and nothing freed is read (the sanitizer build checks).
TEST(KeyValueObservingLifetime, AnObjectReleasedByItsObserverEndsItsAnnouncement) {
  auto node = Node::make("a");
  std::weak_ptr<Node> weak = node;
  auto releaser = std::make_shared<Recorder>();
  auto later = std::make_shared<Recorder>();
  auto child = Node::make("kid");
  node->setChild(child);
  node->addObserver(releaser, "count", ObservingOptions::Old | ObservingOptions::New);
  node->addObserver(later, "count", ObservingOptions::New);
  later->onCall = [] { FAIL() << "an observer of a released object was called"; };
  releaser->onCall = [&] { node.reset(); };
  Node* raw = node.get();
  raw->setCount(1);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(releaser->seen.size(), 1u);
  EXPECT_TRUE(later->seen.empty());
}

// Counts its calls; safe to call from any thread.
class CallCounter : public KeyValueObserver {
 public:
  void observeValue(const std::string&, ObservableObject&, const KeyValueChange&, const void*) override { ++calls; }
  std::atomic<int> calls{0};
};

// Remembers whether the new counts came one by one, in order; main thread only.
class CountFollower : public KeyValueObserver {
 public:
  void observeValue(const std::string&, ObservableObject&, const KeyValueChange& change, const void*) override {
    const auto value = change.newValue ? change.newValue->json().int64() : std::nullopt;
    if (!value || *value != last + 1) inOrder = false;
    if (value) last = *value;
    ++calls;
  }
  std::int64_t last = 0;
  int calls = 0;
  bool inOrder = true;
};

// Another thread registers, announces (to its own observers) and removes registrations on an object
// while the main thread changes it: the main thread's observer hears every change, once and in order;
// the other thread's observer hears its own change, once.
TEST(KeyValueObservingLifetime, RegistrationsChangingOnAnotherThreadLoseNoNotification) {
  auto node = Node::make("a");
  auto follower = std::make_shared<CountFollower>();
  node->addObserver(follower, "count", ObservingOptions::New);

  constexpr int kRounds = 2000;
  std::atomic<bool> finished{false};
  std::atomic<int> wrongCounts{0};
  std::thread other([&] {
    for (int round = 0; round < kRounds; ++round) {
      auto counted = std::make_shared<CallCounter>();  // told of some of the main thread's changes
      auto named = std::make_shared<CallCounter>();
      node->addObserver(counted, "count", ObservingOptions::None);
      node->addObserver(named, "name", ObservingOptions::New);
      node->setName("round " + std::to_string(round));  // announced on this thread
      node->removeObserver(*named, "name");
      node->setName("unobserved");
      node->removeObserver(*counted, "count");
      if (named->calls != 1) ++wrongCounts;
    }
    finished = true;
  });
  std::int64_t changes = 0;
  while (!finished || changes < 1000) node->setCount(++changes);
  other.join();

  EXPECT_EQ(wrongCounts, 0);
  EXPECT_EQ(follower->calls, changes);
  EXPECT_EQ(follower->last, changes);
  EXPECT_TRUE(follower->inOrder);
}

}  // namespace
}  // namespace platform::ui
