#include <gtest/gtest.h>

#include "platform/ui/observe/tests/observe_fixtures.h"

namespace platform::ui {
namespace {

using testing::Node;
using testing::Recorder;
using testing::text;

constexpr ObservingOptions kNewOld = ObservingOptions::New | ObservingOptions::Old;

TEST(KeyValueObserving, DeliversOldAndNewValuesWithTheContext) {
  auto node = Node::make("first");
  auto recorder = std::make_shared<Recorder>();
  static const int context = 0;
  node->addObserver(recorder, "name", kNewOld, &context);
  node->setName("second");
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].keyPath, "name");
  EXPECT_EQ(text(recorder->seen[0].change.oldValue), "first");
  EXPECT_EQ(text(recorder->seen[0].change.newValue), "second");
  EXPECT_EQ(recorder->seen[0].context, &context);
  EXPECT_FALSE(recorder->seen[0].change.isPrior);
}

TEST(KeyValueObserving, OptionsDecideWhichValuesAndNotificationsArrive) {
  struct Case {
    ObservingOptions options;
    std::vector<std::string> expected;  // per notification: prior flag, old, new
  };
  const Case cases[] = {
      {ObservingOptions::None, {"after <absent> <absent>"}},
      {ObservingOptions::New, {"after <absent> b"}},
      {ObservingOptions::Old, {"after a <absent>"}},
      {ObservingOptions::Initial | ObservingOptions::New, {"after <absent> a", "after <absent> b"}},
      {ObservingOptions::Prior | ObservingOptions::Old, {"prior a <absent>", "after a <absent>"}},
      {ObservingOptions::Prior | kNewOld, {"prior a <absent>", "after a b"}},
  };
  for (const auto& c : cases) {
    auto node = Node::make("a");
    auto recorder = std::make_shared<Recorder>();
    node->addObserver(recorder, "name", c.options);
    node->setName("b");
    std::vector<std::string> got;
    for (auto& seen : recorder->seen)
      got.push_back(std::string(seen.change.isPrior ? "prior " : "after ") + text(seen.change.oldValue) + " " +
                    text(seen.change.newValue));
    EXPECT_EQ(got, c.expected) << static_cast<unsigned>(c.options);
  }
}

TEST(KeyValueObserving, FollowsAKeyPathWhenAnIntermediateObjectIsReplaced) {
  auto a = Node::make("a");
  auto b = Node::make("b");
  auto c = Node::make("c");
  a->setChild(b);
  b->setChild(c);
  auto recorder = std::make_shared<Recorder>();
  a->addObserver(recorder, "child.child.name", kNewOld);

  c->setName("c2");
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(text(recorder->seen[0].change.oldValue), "c");
  EXPECT_EQ(text(recorder->seen[0].change.newValue), "c2");

  // Replacing b (with a new b whose child is d) is a change of the whole path.
  auto b2 = Node::make("b2");
  auto d = Node::make("d");
  b2->setChild(d);
  a->setChild(b2);
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(text(recorder->seen[1].change.oldValue), "c2");
  EXPECT_EQ(text(recorder->seen[1].change.newValue), "d");

  // The old chain is no longer watched; the new one is.
  c->setName("ignored");
  b->setChild(Node::make("ignored too"));
  EXPECT_EQ(recorder->seen.size(), 2u);
  d->setName("d2");
  ASSERT_EQ(recorder->seen.size(), 3u);
  EXPECT_EQ(text(recorder->seen[2].change.newValue), "d2");

  // A path broken in the middle reads null, and mends when an object appears again.
  b2->setChild(nullptr);
  ASSERT_EQ(recorder->seen.size(), 4u);
  EXPECT_EQ(text(recorder->seen[3].change.newValue), "<null>");
  b2->setChild(Node::make("e"));
  ASSERT_EQ(recorder->seen.size(), 5u);
  EXPECT_EQ(text(recorder->seen[4].change.oldValue), "<null>");
  EXPECT_EQ(text(recorder->seen[4].change.newValue), "e");
}

TEST(KeyValueObserving, ARemovedObserverIsNeverCalledAgain) {
  auto node = Node::make("a");
  auto recorder = std::make_shared<Recorder>();
  node->addObserver(recorder, "name", ObservingOptions::New);
  EXPECT_TRUE(node->removeObserver(*recorder, "name"));
  EXPECT_FALSE(node->removeObserver(*recorder, "name"));
  node->setName("b");
  EXPECT_TRUE(recorder->seen.empty());
}

TEST(KeyValueObserving, AnObserverRemovedDuringANotificationOfTheSameChangeIsNotCalled) {
  auto node = Node::make("a");
  auto first = std::make_shared<Recorder>();
  auto second = std::make_shared<Recorder>();
  node->addObserver(first, "name", ObservingOptions::Prior);
  node->addObserver(second, "name", ObservingOptions::Prior);
  // The first observer removes the second in the prior notification: the second sees neither the
  // prior nor the after notification, although both were due to it when the change began.
  first->onCall = [&] { node->removeObserver(*second, "name"); };
  node->setName("b");
  EXPECT_EQ(first->seen.size(), 2u);
  EXPECT_TRUE(second->seen.empty());
}

TEST(KeyValueObserving, AnObserverThatWentAwayIsSkippedAndItsRegistrationEnds) {
  auto node = Node::make("a");
  auto recorder = std::make_shared<Recorder>();
  node->addObserver(recorder, "name", ObservingOptions::New);
  std::weak_ptr<Recorder> weak = recorder;
  recorder.reset();
  EXPECT_TRUE(weak.expired());
  node->setName("b");  // no call into freed memory (the sanitizer build checks)
  auto fresh = std::make_shared<Recorder>();
  node->addObserver(fresh, "name", ObservingOptions::New);
  node->setName("c");
  EXPECT_EQ(fresh->seen.size(), 1u);
}

TEST(KeyValueObserving, RemovalPicksTheRegistrationWithTheGivenContext) {
  auto node = Node::make("a");
  auto recorder = std::make_shared<Recorder>();
  static const int one = 1, two = 2;
  node->addObserver(recorder, "name", ObservingOptions::None, &one);
  node->addObserver(recorder, "name", ObservingOptions::None, &two);
  EXPECT_TRUE(node->removeObserver(*recorder, "name", &one));
  EXPECT_FALSE(node->removeObserver(*recorder, "name", &one));
  node->setName("b");
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(recorder->seen[0].context, &two);
}

TEST(KeyValueObserving, ManualAnnouncementsAreDeliveredAndNestedOnesPairUp) {
  auto node = Node::make("a");
  auto recorder = std::make_shared<Recorder>();
  node->addObserver(recorder, "manual", kNewOld);
  node->setManual(0);  // unchanged: the class announces nothing
  EXPECT_TRUE(recorder->seen.empty());
  node->setManual(5);
  ASSERT_EQ(recorder->seen.size(), 1u);
  EXPECT_EQ(*recorder->seen[0].change.oldValue, PropertyValue(0));
  EXPECT_EQ(*recorder->seen[0].change.newValue, PropertyValue(5));

  // Nested announcements of one key: each did pairs with the latest will.
  node->willChangeValueForKey("manual");
  node->willChangeValueForKey("manual");
  node->didChangeValueForKey("manual");
  node->didChangeValueForKey("manual");
  EXPECT_EQ(recorder->seen.size(), 3u);
}

// An observer that changes the key again while told of a change: the inner change is announced in
// full before the outer one goes on, each with the old value from before it, both with the value
// current when the notification is delivered; an observer added by the inner round hears only
// changes from then on.
TEST(KeyValueObserving, AChangeMadeWhileAnnouncingAChangeOfTheSameKeyIsAnnouncedInFull) {
  auto node = Node::make("a");
  auto resetter = std::make_shared<Recorder>();
  auto recorder = std::make_shared<Recorder>();
  auto late = std::make_shared<Recorder>();
  node->addObserver(resetter, "count", ObservingOptions::New);
  node->addObserver(recorder, "count", kNewOld);
  resetter->onCall = [&] {
    if (node->valueForKey("count") != PropertyValue(1)) return;
    node->addObserver(late, "count", ObservingOptions::New);
    node->setCount(2);
  };
  node->setCount(1);
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(*recorder->seen[0].change.oldValue, PropertyValue(1));
  EXPECT_EQ(*recorder->seen[0].change.newValue, PropertyValue(2));
  EXPECT_EQ(*recorder->seen[1].change.oldValue, PropertyValue(0));
  EXPECT_EQ(*recorder->seen[1].change.newValue, PropertyValue(2));
  ASSERT_EQ(late->seen.size(), 1u);
  EXPECT_EQ(resetter->seen.size(), 2u);
}

TEST(KeyValueObserving, KeyValueCodingSetsThroughTheSetterAndAnnounces) {
  auto node = Node::make("a");
  auto recorder = std::make_shared<Recorder>();
  node->addObserver(recorder, "child.name", ObservingOptions::New);
  node->setValueForKey(PropertyValue(Node::make("kid")), "child");
  node->setValueForKeyPath(PropertyValue("renamed"), "child.name");
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(text(recorder->seen[0].change.newValue), "kid");
  EXPECT_EQ(text(recorder->seen[1].change.newValue), "renamed");
  EXPECT_EQ(text(node->valueForKeyPath("child.name")), "renamed");
}

TEST(KeyValueObserving, DestroyingTheObservedObjectEndsItsObservations) {
  auto recorder = std::make_shared<Recorder>();
  auto child = Node::make("kid");
  {
    auto root = Node::make("root");
    root->setChild(child);
    root->addObserver(recorder, "child.name", ObservingOptions::New);
  }
  child->setName("after the root went away");  // the root's observation must not fire (nor touch freed memory)
  EXPECT_TRUE(recorder->seen.empty());
}

}  // namespace
}  // namespace platform::ui
