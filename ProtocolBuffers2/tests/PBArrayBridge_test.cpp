// Typed arrays to and from the platform's collections: numbers unboxed and boxed through the type
// table, objects taken as they are, refused elements, and key-value coding over message elements.
#include <gtest/gtest.h>

#include <cmath>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBString.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

using platform::json::Value;
using Child = PBTTestAllTypes_Child;

// This builds a fresh child message with only field a set, used as an object element whose field
// can be read and written by key.
std::shared_ptr<Child> child(std::int32_t a) {
  auto message = Child::message();
  message->setA(a);
  return message;
}

// Unboxing behaves like a cast from the number's own type. 256 into Bool keeps the low signed 8
// bits, which are 0, so it reads false. 4294967297 into Int32 keeps the low 32 bits, 1. -1 into
// UInt32 wraps to 4294967295, and UINT64_MAX into Int64 reads as -1. A double out of range
// saturates, and NaN gives 0.
TEST(PBArrayBridge, NumbersAreUnboxedAsACastFromTheNumbersOwnType) {
  struct Case {
    PBArrayValueType type;
    Value number;
    Value boxed;  // what `array` gives back for the element
  } cases[] = {
      {PBArrayValueTypeBool, Value(256), Value(false)},  // the low signed 8 bits are 0
      {PBArrayValueTypeBool, Value(257), Value(true)},
      {PBArrayValueTypeBool, Value(true), Value(true)},
      {PBArrayValueTypeBool, Value(0.5), Value(false)},
      {PBArrayValueTypeInt32, Value(std::int64_t{4294967297}), Value(1)},
      {PBArrayValueTypeInt32, Value(-7), Value(-7)},
      {PBArrayValueTypeUInt32, Value(-1), Value(4294967295u)},
      {PBArrayValueTypeInt64, Value(UINT64_MAX), Value(-1)},
      {PBArrayValueTypeUInt64, Value(UINT64_MAX), Value(UINT64_MAX)},
      {PBArrayValueTypeInt64, Value(1e300), Value(INT64_MAX)},  // saturated, never undefined
      {PBArrayValueTypeInt32, Value(std::nan("")), Value(0)},
      {PBArrayValueTypeFloat, Value(1.5), Value(1.5)},
      {PBArrayValueTypeDouble, Value(7), Value(7.0)},
  };
  for (const Case& c : cases) {
    // Each case builds a one-element array of the given type from a platform value and boxes it
    // back with array(). The type's name from PBValueTypes labels any failing case.
    auto array = PBArray::arrayWithArray({c.number}, c.type);
    ASSERT_EQ(array->count(), 1u);
    const auto boxed = array->array();
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_EQ(std::get<Value>(boxed[0]), c.boxed) << PBValueTypes[c.type].name;
  }
  // Typed adds continue after the converted elements, so 3 lands at index 2.
  auto mutableArray = PBMutableArray::arrayWithArray({Value(1), Value(2)}, PBArrayValueTypeInt32);
  mutableArray->addInt32(3);
  EXPECT_EQ(mutableArray->int32AtIndex(2), 3);
}

// A non-number in a number array raises PBArrayNumberExpectedException naming the element's class,
// whether that is a platform string or a PBString. A number inside an object array raises a type
// mismatch instead; all message texts are compared exactly.
TEST(PBArrayBridge, ElementsOfTheWrongKindAreRefused) {
  EXPECT_TRUE(Raises([] { PBArray::arrayWithArray({Value(1), Value("two")}, PBArrayValueTypeInt32); },
                     "PBArrayNumberExpectedException", "NSNumber expected (got 'String')"));
  EXPECT_TRUE(Raises([] { PBArray::arrayWithArray({PBString::stringWithString("x")}, PBArrayValueTypeDouble); },
                     "PBArrayNumberExpectedException", "NSNumber expected (got 'PBString')"));
  EXPECT_TRUE(Raises([] { PBArray::arrayWithArray({PBString::stringWithString("x"), Value(1)}, PBArrayValueTypeObject); },
                     "PBArrayTypeMismatchException", "array value type mismatch (expected 'PBArrayValueTypeObject')"));
}

// Object elements keep their identity: the pointer read back through objectAtIndex and through
// array() compares equal to the one passed in.
TEST(PBArrayBridge, ObjectsCrossAsTheSameObjects) {
  auto first = PBString::stringWithString("a");
  auto second = child(2);
  auto array = PBArray::arrayWithArray({first, second}, PBArrayValueTypeObject);
  EXPECT_EQ(array->objectAtIndex(0), first);
  const auto back = array->array();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(std::get<PBObjectRef>(back[1]), second);
}

// Each element is passed through the closure in order, and elements for which it returns nullopt
// are dropped, so 1, 2, 3 become 10 and 30.
TEST(PBArrayBridge, ConversionKeepsTheClosuresResultsInOrder) {
  auto array = PBArray::arrayWithArray({Value(1), Value(2), Value(3)}, PBArrayValueTypeInt64);
  const auto converted = array->arrayWithConversion([](const PBPlatformValue& element) -> std::optional<PBPlatformValue> {
    const std::int64_t value = *std::get<Value>(element).int64();
    if (value == 2) return std::nullopt;
    return Value(value * 10);
  });
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(std::get<Value>(converted[0]), Value(10));
  EXPECT_EQ(std::get<Value>(converted[1]), Value(30));
}

// The named field is read from each message element, and unset fields read their defaults: 0 for
// a, an empty string for s.
TEST(PBArrayBridge, ValueForKeyReadsEachMessagesField) {
  auto unset = Child::message();
  auto array = PBArray::arrayWithArray({child(5), unset}, PBArrayValueTypeObject);
  const auto values = array->valueForKey("a");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<Value>(values[0]), Value(5));
  EXPECT_EQ(std::get<Value>(values[1]), Value(0)) << "an unset field reads its default";

  const auto strings = array->valueForKey("s");
  EXPECT_EQ(std::get<PBObjectRef>(strings[0])->description(), PBString::stringWithString("")->description());

  // An unknown key raises UndefinedKeyException naming the element's class, both for a message and
  // for a PBString element. An array of numbers raises a type mismatch instead.
  EXPECT_TRUE(RaisesWithPrefix([&] { array->valueForKey("nope"); }, "UndefinedKeyException",
                               "[<PBTTestAllTypes_Child> valueForUndefinedKey:]"));
  auto strings2 = PBArray::arrayWithArray({PBString::stringWithString("x")}, PBArrayValueTypeObject);
  EXPECT_TRUE(RaisesWithPrefix([&] { strings2->valueForKey("a"); }, "UndefinedKeyException",
                               "[<PBString> valueForUndefinedKey:]"));
  auto numbers = PBArray::arrayWithInt32(1);
  EXPECT_TRUE(Raises([&] { numbers->valueForKey("a"); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'PBArrayValueTypeObject')"));
}

// The value is set on every element after conversion, so 9.0 becomes int32 9, and an empty Value
// clears the field on each.
TEST(PBArrayBridge, SetValueForKeyConvertsClearsAndRefusesWithoutPartialChanges) {
  auto first = child(1);
  auto second = child(2);
  auto array = PBArray::arrayWithArray({first, second}, PBArrayValueTypeObject);

  array->setValue(Value(9.0), "a");
  EXPECT_EQ(first->a(), 9);
  EXPECT_EQ(second->a(), 9);

  array->setValue(PBString::stringWithString("hi"), "s");
  EXPECT_EQ(second->s(), "hi");

  array->setValue(Value(), "a");
  EXPECT_FALSE(first->hasA());
  EXPECT_FALSE(second->hasA());

  // second gets a value again so the refused sets below can be seen to leave it alone.
  second->setA(4);
  EXPECT_TRUE(RaisesWithPrefix([&] { array->setValue(Value("four"), "a"); }, "NSInvalidArgumentException",
                               "PBTTestAllTypes_Child: a value of class String"));
  EXPECT_TRUE(RaisesWithPrefix([&] { array->setValue(child(3), "s"); }, "NSInvalidArgumentException",
                               "PBTTestAllTypes_Child: a value of class PBTTestAllTypes_Child"));
  // After the refused sets, first is still cleared and second still holds 4 and "hi", so a refusal
  // changes no element.
  EXPECT_FALSE(first->hasA());
  EXPECT_EQ(second->a(), 4);
  EXPECT_EQ(second->s(), "hi");
}

}  // namespace
