/*
 * Tests the associated-object side table on a test Node: values go with their owner, the three
 * policies keep or copy or watch a value, reading checks the type, and a value released during the
 * owner's end may read from the owner again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/observe/tests/observe_fixtures.h"

namespace platform::ui {
namespace {

using testing::Node;

// Two separate objects have two separate addresses, so their equal values do not matter: only
// &kKey and &kOtherKey serve as keys.
const char kKey = 0;
const char kOtherKey = 0;

// Counts its destructions in an outside int, so each test sees exactly when a held value is freed.
struct Tracked {
  explicit Tracked(int* destroyed) : destroyed(destroyed) {}
  Tracked(const Tracked& other) = default;
  ~Tracked() { ++*destroyed; }
  int* destroyed;
  int value = 0;
};

TEST(AssociatedObjects, AreReleasedWithTheirOwner) {
  int destroyed = 0;
  std::weak_ptr<Tracked> weak;
  {
    auto owner = Node::make("owner");
    auto value = std::make_shared<Tracked>(&destroyed);
    weak = value;
    owner->setAssociatedObject(&kKey, std::move(value), AssociationPolicy::Retain);
    EXPECT_FALSE(weak.expired());  // the owner keeps it alive
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(destroyed, 1);
}

TEST(AssociatedObjects, PoliciesRetainCopyOrWatch) {
  int destroyed = 0;
  auto owner = Node::make("owner");
  auto value = std::make_shared<Tracked>(&destroyed);

  // Copy runs Tracked's copy constructor, so the table holds a second Tracked sharing the counter
  // but not the value field.
  owner->setAssociatedObject(&kKey, value, AssociationPolicy::Copy);
  value->value = 9;  // the copy does not follow the original
  EXPECT_NE(owner->associatedObject<Tracked>(&kKey), value);
  EXPECT_EQ(owner->associatedObject<Tracked>(&kKey)->value, 0);

  owner->setAssociatedObject(&kOtherKey, value, AssociationPolicy::Weak);
  EXPECT_EQ(owner->associatedObject<Tracked>(&kOtherKey), value);
  EXPECT_EQ(destroyed, 0);
  value.reset();
  EXPECT_EQ(destroyed, 1);  // the weak association did not keep it
  EXPECT_EQ(owner->associatedObject<Tracked>(&kOtherKey), nullptr);

  // Setting null erases the entry; the copy had no other owner, so the counter reaches 2.
  owner->setAssociatedObject<Tracked>(&kKey, nullptr, AssociationPolicy::Retain);  // removes, releasing the copy
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(owner->associatedObject<Tracked>(&kKey), nullptr);
}

TEST(AssociatedObjects, ReadingWithAnotherTypeGivesNull) {
  auto owner = Node::make("owner");
  owner->setAssociatedObject(&kKey, std::make_shared<std::string>("text"), AssociationPolicy::Retain);
  EXPECT_EQ(owner->associatedObject<int>(&kKey), nullptr);
  EXPECT_EQ(*owner->associatedObject<std::string>(&kKey), "text");
}

TEST(AssociatedObjects, AnAssociatedObjectMayReferToItsOwnerWhileBeingReleased) {
  // An owner's forwarder-like helper that, when released, reads back from the owner.
  struct Helper {
    Node* owner;
    ~Helper() { (void)owner->associatedObject<Helper>(&kKey); }
  };
  auto owner = Node::make("owner");
  owner->setAssociatedObject(&kKey, std::make_shared<Helper>(Helper{owner.get()}), AssociationPolicy::Retain);
  // The owner's end swaps the table out under the lock and frees it afterwards, so Helper's lookup
  // takes the lock without blocking and finds the table already empty.
  owner.reset();  // no deadlock on the owner's side-table lock
}

}  // namespace
}  // namespace platform::ui
