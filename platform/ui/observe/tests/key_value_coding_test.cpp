/*
 * Tests key-value coding through keys and dotted paths on the test Node, the undefined-key hooks
 * and their overrides, and PropertyValue's equality and typed reads for each kind of value it
 * holds.
 */
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/observe/tests/observe_fixtures.h"

namespace platform::ui {
namespace {

using testing::Node;
using testing::text;

TEST(KeyValueCoding, ReadsAndWritesByKeyAndKeyPath) {
  auto node = Node::make("a");
  node->setValueForKey(PropertyValue(7), "count");
  EXPECT_EQ(node->valueForKey("count"), PropertyValue(7));
  // With no child, the path stops at a step holding no object and yields null, which text prints
  // as <null>; the write below stops there too and is dropped.
  EXPECT_EQ(text(node->valueForKeyPath("child.name")), "<null>");  // no child: null, no failure
  node->setValueForKeyPath(PropertyValue("x"), "child.name");      // nothing to set it on
  node->setChild(Node::make("kid"));
  node->setValueForKeyPath(PropertyValue("x"), "child.name");
  EXPECT_EQ(text(node->valueForKeyPath("child.name")), "x");
}

TEST(KeyValueCoding, UndefinedAndReadOnlyKeysRaiseUnlessTheClassAnswers) {
  auto node = Node::make("a");
  for (auto key : {"missing", "child.missing"}) {
    // A fresh child each time, so "child.missing" reaches the kid, and it is the kid's default
    // hook that raises.
    node->setChild(Node::make("kid"));
    try {
      node->valueForKeyPath(key);
      ADD_FAILURE() << key;
    } catch (const Exception& error) {
      EXPECT_EQ(error.name(), kUndefinedKeyException);
    }
  }
  // Setting a read-only key goes to setValueForUndefinedKey, whose default raises as well.
  EXPECT_THROW(node->setValueForKey(PropertyValue(1), "manual"), Exception);  // declared read-only

  class Lenient : public Node {
   public:
    PropertyValue valueForUndefinedKey(std::string_view key) const override { return PropertyValue(std::string(key)); }
    void setValueForUndefinedKey(const PropertyValue& value, std::string_view) override { last = value; }
    PropertyValue last;
  };
  Lenient lenient;
  EXPECT_EQ(text(lenient.valueForKey("anything")), "anything");
  lenient.setValueForKey(PropertyValue(3), "anything");
  EXPECT_EQ(lenient.last, PropertyValue(3));
}

TEST(PropertyValue, ComparesByContentIdentityOrType) {
  struct Point {
    double x, y;
    bool operator==(const Point&) const = default;
  };
  auto node = Node::make("a");
  EXPECT_EQ(PropertyValue(), PropertyValue(nullptr));
  // An empty shared pointer takes the null path in the constructor, so it equals the default
  // value.
  EXPECT_EQ(PropertyValue(std::shared_ptr<Node>()), PropertyValue());
  EXPECT_EQ(PropertyValue("x"), PropertyValue(std::string("x")));
  // Both become JSON numbers; the difference rests on json::Value's comparison telling an integer
  // from a floating value.
  EXPECT_NE(PropertyValue(1), PropertyValue(1.0));
  EXPECT_EQ(PropertyValue(node), PropertyValue(node));
  // Objects compare by identity: another Node with the same name is a different pointer.
  EXPECT_NE(PropertyValue(node), PropertyValue(Node::make("a")));
  EXPECT_EQ(PropertyValue::of(Point{1, 2}), PropertyValue::of(Point{1, 2}));
  EXPECT_NE(PropertyValue::of(Point{1, 2}), PropertyValue::of(Point{1, 3}));
  EXPECT_EQ(PropertyValue::of(Point{1, 2}).as<Point>()->y, 2);
  EXPECT_EQ(PropertyValue::of(Point{1, 2}).as<int>(), nullptr);
}

// Small plain values are kept in place and larger ones elsewhere; either way a value reads back
// only as its own type and compares only with a value of that type.
TEST(PropertyValue, SmallAndLargeValuesReadBackAndCompareOnlyAsTheirOwnType) {
  struct Pair {
    double a, b;
    bool operator==(const Pair&) const = default;
  };
  struct OtherPair {
    double a, b;
    bool operator==(const OtherPair&) const = default;
  };
  // Four doubles fill exactly the 32 bytes kept in place; Big's 40 bytes go into std::any instead.
  struct Box {  // the largest kept in place
    double v[4];
    bool operator==(const Box&) const = default;
  };
  struct Big {
    double v[5];
    bool operator==(const Big&) const = default;
  };
  struct Opaque {  // no operator==: never equal, not even to itself
    int id;
  };
  EXPECT_NE(PropertyValue::of(Pair{1, 2}), PropertyValue::of(OtherPair{1, 2}));
  EXPECT_EQ(PropertyValue::of(Pair{1, 2}).as<OtherPair>(), nullptr);
  EXPECT_EQ(PropertyValue::of(Box{{1, 2, 3, 4}}).as<Box>()->v[3], 4);
  EXPECT_EQ(PropertyValue::of(Box{{1, 2, 3, 4}}), PropertyValue::of(Box{{1, 2, 3, 4}}));
  EXPECT_NE(PropertyValue::of(Box{{1, 2, 3, 4}}), PropertyValue::of(Box{{1, 2, 3, 5}}));
  EXPECT_EQ(PropertyValue::of(Big{{1, 2, 3, 4, 5}}).as<Big>()->v[4], 5);
  EXPECT_EQ(PropertyValue::of(Big{{1, 2, 3, 4, 5}}), PropertyValue::of(Big{{1, 2, 3, 4, 5}}));
  // Big is held as Other and Box as Small, so the alternatives differ and the comparison stops at
  // the index check.
  EXPECT_NE(PropertyValue::of(Big{{1, 2, 3, 4, 5}}), PropertyValue::of(Box{{1, 2, 3, 4}}));
  EXPECT_EQ(PropertyValue::of(Big{{1, 2, 3, 4, 5}}).as<Box>(), nullptr);
  // std::string is not trivially copyable, so it goes into std::any whatever its length; the text
  // has 39 characters.
  EXPECT_EQ(PropertyValue::of(std::string("long enough to live on the heap, surely")).as<std::string>()->size(), 39u);
  const auto opaque = PropertyValue::of(Opaque{7});
  EXPECT_EQ(opaque.as<Opaque>()->id, 7);
  // Opaque fits in place but recorded no equal function, so a value compared with itself is
  // unequal.
  EXPECT_NE(opaque, opaque);
  // A copy holds its own value.
  auto copy = PropertyValue::of(Pair{3, 4});
  const PropertyValue kept = copy;
  // Copying a PropertyValue copies the in-place bytes, so reassigning copy leaves kept holding 3.
  copy = PropertyValue::of(Pair{5, 6});
  EXPECT_EQ(kept.as<Pair>()->a, 3);
  // isNull looks only at which alternative is held, so a value made of zero bytes is still not
  // null.
  EXPECT_TRUE(PropertyValue::of(Pair{0, 0}).as<Pair>() != nullptr && !PropertyValue::of(Pair{0, 0}).isNull());
}

}  // namespace
}  // namespace platform::ui
