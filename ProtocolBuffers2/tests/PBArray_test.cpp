/*
 * These tests cover the typed number-or-object array and its mutable subclass: how capacity grows,
 * how the delegate is told of additions, index and type checks with their exact exceptions,
 * descriptions, equality and hashing, copies and enumeration. RecordingDelegate logs each
 * willAddElements count together with the capacity at that moment, which shows that the delegate
 * hears of an addition before storage grows. DelegatedArray pairs an array with such a delegate
 * and detaches it before destruction. Raises and RaisesWithPrefix compare the exception name and
 * its message text.
 */
#include "ProtocolBuffers2/PBArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ProtocolBuffers2/PBString.h"
#include "ProtocolBuffers2/PBType.h"
#include "TestSupport.h"

namespace {

// Records every willAddElements call.
class RecordingDelegate : public PBMutableArrayDelegate {
 public:
  // This receives the number of elements about to be added. The capacity read here is the one
  // before any growth for that addition, as the expected 0, 1, 32 in the delegate test show.
  void pbMutableArray(PBMutableArray& array, std::uint64_t willAddElements) override {
    calls.push_back(willAddElements);
    capacityWhenTold.push_back(array.capacity());
  }
  // These hold one entry per call, in call order, and stay parallel to capacityWhenTold.
  std::vector<std::uint64_t> calls;
  std::vector<std::uint64_t> capacityWhenTold;
};

// Installs a recording delegate and clears it again before the array goes away.
struct DelegatedArray {
  explicit DelegatedArray(PBArrayValueType type) : array(PBMutableArray::arrayWithValueType(type)) {
    array->setDelegate(delegate.get());
  }
  // The destructor body runs before any member is destroyed, and delegate, declared last, is
  // destroyed first. Clearing it here means the array never keeps the raw pointer it was given
  // past that point.
  ~DelegatedArray() { array->setDelegate(nullptr); }
  std::shared_ptr<PBMutableArray> array;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// This is shorthand for a string object element.
PBObjectRef str(const char* text) { return PBString::stringWithString(text); }

}  // namespace

// The first add allocates exactly 1, the second grows to 32, and the 33rd grows to 64. A preset
// capacity of 10 is used as given, and the 11th element grows it to 32.
TEST(PBArray, GrowsExactlyFirstThenToMultiplesOf32) {
  auto array = PBMutableArray::arrayWithValueType(PBArrayValueTypeInt32);
  EXPECT_EQ(array->capacity(), 0u);
  // An empty array owns no storage: data() is null while capacity is 0.
  EXPECT_EQ(array->data(), nullptr);
  std::vector<std::uint64_t> capacities;
  for (int i = 0; i < 33; ++i) {
    array->addInt32(i);
    capacities.push_back(array->capacity());
  }
  EXPECT_EQ(capacities[0], 1u);
  EXPECT_EQ(capacities[1], 32u);
  EXPECT_EQ(capacities[31], 32u);
  EXPECT_EQ(capacities[32], 64u);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(array->int32AtIndex(i), i);

  auto sized = PBMutableArray::arrayWithValueType(PBArrayValueTypeDouble, 10);
  EXPECT_EQ(sized->capacity(), 10u);
  for (int i = 0; i < 10; ++i) sized->addDouble(i);
  EXPECT_EQ(sized->capacity(), 10u);
  sized->addDouble(10);
  EXPECT_EQ(sized->capacity(), 32u);
}

// Past the first steps the capacity at least doubles on each growth, so filling an array one
// element at a time (as parsing does) reallocates O(log n) times, not n / 32 times.
TEST(PBArray, GrowthPastTheFirstStepsIsGeometric) {
  constexpr std::uint64_t kElements = 100000;
  for (const PBArrayValueType type : {PBArrayValueTypeObject, PBArrayValueTypeBool, PBArrayValueTypeInt32,
                                      PBArrayValueTypeDouble}) {
    auto array = PBMutableArray::arrayWithValueType(type);
    const PBObjectRef element = str("x");
    // appendValues reads one element of the array's type through this pointer. An all-zero uint64
    // is at least as wide as a bool, an int32 or a double, and its zero bytes read as false, 0 or
    // 0.0.
    const std::uint64_t zero = 0;  // wide enough for any number type
    std::uint64_t growths = 0;
    std::uint64_t capacity = array->capacity();
    for (std::uint64_t i = 0; i < kElements; ++i) {
      if (type == PBArrayValueTypeObject) {
        array->addObject(element);
      } else {
        array->appendValues(&zero, type, 1);
      }
      // Each change of capacity counts as one growth and must at least double; the first step,
      // from 0 to 1, passes trivially.
      if (array->capacity() != capacity) {
        ++growths;
        EXPECT_GE(array->capacity(), 2 * capacity) << type << " at " << i;
        capacity = array->capacity();
      }
    }
    // 1, 32, 64, ..., 2^17: eighteen growths at most.
    EXPECT_LE(growths, 18u) << type;
    // Growth must not overshoot either: 100000 elements allow a capacity of at most 200000.
    EXPECT_LE(array->capacity(), 2 * kElements) << type;
    EXPECT_EQ(array->count(), kElements) << type;
  }
}

// The delegate is told of each addition, even one that fits, and appendArray tells it once with
// the whole count 4. removeAllValues tells nothing and releases storage, so the next add is told
// again, starting from capacity 0.
TEST(PBArray, DelegateHearsEveryAdditionBeforeItHappens) {
  DelegatedArray d(PBArrayValueTypeInt64);
  d.array->addInt64(1);  // grows to 1
  d.array->addInt64(2);  // grows to 32
  d.array->addInt64(3);  // fits, and is told all the same
  EXPECT_EQ(d.delegate->calls, (std::vector<std::uint64_t>{1, 1, 1}));
  EXPECT_EQ(d.delegate->capacityWhenTold, (std::vector<std::uint64_t>{0, 1, 32}));

  auto other = PBArray::arrayWithValues(std::vector<std::int64_t>{7, 8, 9, 10}.data(), 4, PBArrayValueTypeInt64);
  d.array->appendArray(other.get());
  EXPECT_EQ(d.delegate->calls.back(), 4u);
  EXPECT_EQ(d.array->count(), 7u);

  const auto callsBefore = d.delegate->calls.size();
  d.array->removeAllValues();
  EXPECT_EQ(d.delegate->calls.size(), callsBefore);
  EXPECT_EQ(d.array->capacity(), 0u);
  d.array->addInt64(4);
  EXPECT_EQ(d.delegate->calls.size(), callsBefore + 1);
}

// A null or empty source adds nothing, so there is no delegate call, no change to the mutation
// count and no type check. An empty Float array therefore goes into this UInt32 array without
// raising.
TEST(PBArray, AppendingNothingTellsNobody) {
  DelegatedArray d(PBArrayValueTypeUInt32);
  const auto mutations = d.array->mutationCount();
  d.array->appendArray(nullptr);
  d.array->appendArray(PBArray::arrayWithValueType(PBArrayValueTypeFloat).get());  // never filled: no type check either
  EXPECT_TRUE(d.delegate->calls.empty());
  EXPECT_EQ(d.array->mutationCount(), mutations);

  // A raw block of 0 elements still counts as a change.
  d.array->appendValues(nullptr, PBArrayValueTypeUInt32, 0);
  EXPECT_EQ(d.delegate->calls, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(d.array->mutationCount(), mutations + 1);
}

// Appending an array to itself adds exactly its current elements once, so {5, 6} becomes {5, 6, 5,
// 6}. setArray with the receiver itself leaves the four objects as they are.
TEST(PBArray, AppendingAnArrayToItselfDoublesIt) {
  auto numbers = PBMutableArray::arrayWithInt32(5);
  numbers->addInt32(6);
  numbers->appendArray(numbers.get());
  EXPECT_TRUE(numbers->isEqual(*PBArray::arrayWithInt32s({5, 6, 5, 6})));

  auto objects = PBArray::arrayWithObjects({str("a"), str("b")});
  objects->appendArray(objects.get());
  EXPECT_EQ(objects->count(), 4u);
  EXPECT_TRUE(objects->objectAtIndex(3)->isEqual(*str("b")));
  objects->setArray(objects.get());  // the receiver itself: nothing
  EXPECT_EQ(objects->count(), 4u);
}

// Readers check the index first: int32AtIndex(1) on a one-element array is out of range, while
// int32AtIndex(0) is a type mismatch. Replacers check the type first, so replaceInt32AtIndex(5) is
// a mismatch and replaceFloatAtIndex(5) is out of range. Append mismatches quote the expression
// that was checked.
TEST(PBArray, IndexIsCheckedBeforeTypeWhenReadingAndAfterWhenReplacing) {
  auto floats = PBMutableArray::arrayWithValueType(PBArrayValueTypeFloat);
  floats->addFloat(1.5f);
  EXPECT_TRUE(Raises([&] { floats->int32AtIndex(1); }, "NSRangeException", "idx (1) beyond bounds (1)"));
  EXPECT_TRUE(Raises([&] { floats->int32AtIndex(0); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'PBArrayValueTypeInt32')"));
  EXPECT_TRUE(Raises([&] { floats->replaceInt32AtIndex(5, 1); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'PBArrayValueTypeInt32')"));
  EXPECT_TRUE(Raises([&] { floats->replaceFloatAtIndex(5, 1); }, "NSRangeException", "idx (5) beyond bounds (1)"));
  EXPECT_TRUE(Raises([&] { floats->addObject(str("x")); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'PBArrayValueTypeObject')"));
  EXPECT_TRUE(Raises([&] { floats->appendArray(PBArray::arrayWithInt32(1).get()); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'array->_valueType')"));
  EXPECT_TRUE(Raises([&] { floats->arrayByAppendingArray(*PBArray::arrayWithInt32(1)); },
                     "PBArrayTypeMismatchException", "array value type mismatch (expected 'array->_valueType')"));
  const double value = 1;
  EXPECT_TRUE(Raises([&] { floats->appendValues(&value, PBArrayValueTypeDouble, 1); }, "PBArrayTypeMismatchException",
                     "array value type mismatch (expected 'valueType')"));
  // None of the refused calls changed the stored element.
  EXPECT_EQ(floats->floatAtIndex(0), 1.5f);
}

// Null is refused both on add and on replace, and the count stays at 1.
TEST(PBArray, ObjectArraysRefuseNull) {
  auto objects = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject);
  EXPECT_TRUE(Raises([&] { objects->addObject(nullptr); }, "NSInvalidArgumentException",
                     "Attempting to add nil to a PBArray"));
  objects->addObject(str("a"));
  EXPECT_TRUE(Raises([&] { objects->replaceObjectAtIndex(0, nullptr); }, "NSInvalidArgumentException",
                     "Attempting to add nil to a PBArray"));
  EXPECT_EQ(objects->count(), 1u);
}

// setObject at index count appends, below count it replaces, and above count it raises. a at 0 and
// b at 1, then c at 0, leaves {c, b}; index 3 with count 2 is out of range.
TEST(PBArray, SubscriptSetterAppendsAtTheEndAndReplacesBefore) {
  auto objects = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject);
  objects->setObject(str("a"), 0);
  objects->setObject(str("b"), 1);
  objects->setObject(str("c"), 0);
  ASSERT_EQ(objects->count(), 2u);
  EXPECT_EQ(objects->firstObject()->description(), "c");
  EXPECT_EQ(objects->lastObject()->description(), "b");
  EXPECT_TRUE(Raises([&] { objects->setObject(str("d"), 3); }, "NSRangeException", "idx (3) beyond bounds (2)"));
}

// The element text is built as follows: integers in decimal, true as YES, float and double with
// six decimals, and an empty array as braces around two spaces. Objects go one per line with a
// tab, and a newline inside an element is followed by a tab, so "b\nc" gives "\tb\n\tc".
TEST(PBArray, DescriptionsFollowTheElementType) {
  struct Case {
    std::shared_ptr<PBArray> array;
    std::string elements;  // what follows "<Class 0x…> "
  };
  const bool yes = true;
  const float quarter = 0.25f;
  const double minusHalf = -0.5;
  const std::uint64_t big = UINT64_MAX;
  const Case cases[] = {
      {PBArray::arrayWithInt32s({1, 2}), "{ 1, 2 }"},
      {PBArray::arrayWithValues(&yes, 1, PBArrayValueTypeBool), "{ YES }"},
      {PBArray::arrayWithValues(&quarter, 1, PBArrayValueTypeFloat), "{ 0.250000 }"},
      {PBArray::arrayWithValues(&minusHalf, 1, PBArrayValueTypeDouble), "{ -0.500000 }"},
      {PBArray::arrayWithValues(&big, 1, PBArrayValueTypeUInt64), "{ 18446744073709551615 }"},
      {PBArray::arrayWithValueType(PBArrayValueTypeInt32), "{  }"},
      {PBArray::arrayWithObjects({str("a"), str("b\nc")}), "{ \n\ta,\n\tb\n\tc\n }"},
  };
  for (const Case& c : cases) {
    const std::string text = c.array->description();
    // The prefix is built from className and PBAddressString, so the expected text does not depend
    // on where the array lives.
    const std::string prefix = "<" + c.array->className() + " " + PBAddressString(c.array.get()) + "> ";
    EXPECT_EQ(text, prefix + c.elements);
  }
}

// Number arrays compare bytes, so 0.0 and -0.0 differ while a NaN equals the same NaN. Object
// arrays compare content across the immutable and mutable classes. The value type also counts:
// int32 1 and uint32 1 share bytes but differ. A non-array is never equal.
TEST(PBArray, EqualityComparesBytesOfNumbersAndContentOfObjects) {
  const double zeros[] = {0.0, -0.0};
  auto plus = PBArray::arrayWithValues(&zeros[0], 1, PBArrayValueTypeDouble);
  auto minus = PBArray::arrayWithValues(&zeros[1], 1, PBArrayValueTypeDouble);
  EXPECT_FALSE(plus->isEqual(*minus));
  const double nan = std::nan("");
  EXPECT_TRUE(PBArray::arrayWithValues(&nan, 1, PBArrayValueTypeDouble)
                  ->isEqual(*PBArray::arrayWithValues(&nan, 1, PBArrayValueTypeDouble)));

  auto immutable = PBArray::arrayWithObject(str("x"));
  auto mutableArray = PBMutableArray::arrayWithObject(str("x"));
  EXPECT_TRUE(immutable->isEqual(*mutableArray));
  EXPECT_TRUE(mutableArray->isEqual(*immutable));
  EXPECT_FALSE(immutable->isEqual(*PBArray::arrayWithObject(str("y"))));
  EXPECT_FALSE(PBArray::arrayWithInt32(1)->isEqual(*str("1")));
  // Same bytes, other value type.
  const std::uint32_t one = 1;
  EXPECT_FALSE(PBArray::arrayWithInt32(1)->isEqual(*PBArray::arrayWithValues(&one, 1, PBArrayValueTypeUInt32)));

  // The hash of {1, 2, 3} is pinned to an exact value, so any change to how the hash is computed
  // shows here.
  EXPECT_EQ(PBArray::arrayWithInt32s({1, 2, 3})->hash(), 200003u);
}

// The list builders stop at a marker, INT32_MAX for int32 lists and nullptr for object lists; the
// marker and everything after it are dropped. A list that begins with the marker gives an empty
// array.
TEST(PBArray, ListsEndAtTheirMarker) {
  EXPECT_EQ(PBArray::arrayWithInt32s({5, 6, INT32_MAX, 7})->count(), 2u);
  EXPECT_EQ(PBArray::arrayWithInt32s({INT32_MAX, 1})->count(), 0u);
  EXPECT_EQ(PBArray::arrayWithObjects({str("a"), nullptr, str("b")})->count(), 1u);
  EXPECT_EQ(PBArray::arrayWithObjects({nullptr})->count(), 0u);
}

TEST(PBArray, CopiesAreImmutableAndMutableCopiesStartFresh) {
  auto immutable = PBArray::arrayWithInt32(3);
  // Copying an immutable array returns the very same object.
  EXPECT_EQ(immutable->copy(), immutable);

  DelegatedArray d(PBArrayValueTypeObject);
  auto element = str("shared");
  d.array->addObject(element);
  auto frozen = d.array->copy();
  EXPECT_NE(frozen, d.array);
  EXPECT_EQ(frozen->className(), "PBArray");
  EXPECT_TRUE(frozen->isEqual(*d.array));
  EXPECT_EQ(frozen->objectAtIndex(0), element);  // elements are shared, not copied

  // A mutable copy starts with mutation count 0 and no delegate, and adding to it leaves both
  // frozen and the source at one element.
  auto thawed = frozen->mutableCopy();
  EXPECT_EQ(thawed->mutationCount(), 0u);
  EXPECT_EQ(thawed->delegate(), nullptr);
  thawed->addObject(str("more"));
  EXPECT_EQ(frozen->count(), 1u);
  EXPECT_EQ(d.array->count(), 1u);

  // The appended result keeps the receiver's class: mutable from a mutable receiver, PBArray from
  // an immutable one.
  auto joined = d.array->arrayByAppendingArray(*thawed);
  EXPECT_EQ(joined->className(), "PBMutableArray");
  EXPECT_EQ(joined->count(), 3u);
  EXPECT_EQ(frozen->arrayByAppendingArray(*frozen)->className(), "PBArray");
}

TEST(PBArray, EnumerationStopsOnRequestAndRefusesChanges) {
  auto numbers = PBArray::arrayWithInt32s({4, 5, 6});
  std::vector<std::int32_t> seen;
  // The block runs per element until it sets stop; stopping at index 1 yields only 4 and 5.
  numbers->enumerateInt32sUsingBlock([&](std::int32_t value, std::uint64_t index, bool& stop) {
    seen.push_back(value);
    stop = index == 1;
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 5}));

  auto objects = PBArray::arrayWithObjects({str("a"), str("b")});
  const std::string expected = "*** Collection <PBMutableArray: " + PBAddressString(objects.get()) +
                               "> was mutated while being enumerated.";
  int calls = 0;
  EXPECT_TRUE(Raises(
      [&] {
        objects->enumerateObjectsUsingBlock([&](const PBObjectRef&, std::uint64_t, bool&) {
          ++calls;
          objects->removeAllValues();
        });
      },
      "NSGenericException", expected));
  // The change is detected once the first call returns, so the block runs exactly once before the
  // exception.
  EXPECT_EQ(calls, 1);
  // Object enumeration over a number array raises the type mismatch rather than enumerating.
  EXPECT_TRUE(Raises([&] { numbers->enumerateObjectsUsingBlock([](const PBObjectRef&, std::uint64_t, bool&) {}); },
                     "PBArrayTypeMismatchException", "array value type mismatch (expected 'PBArrayValueTypeObject')"));
}

TEST(PBArray, BoolsAreStoredAsOneByte) {
  auto bools = PBMutableArray::arrayWithValueType(PBArrayValueTypeBool);
  bools->addBool(true);
  bools->addBool(false);
  bools->replaceBoolAtIndex(1, true);
  // Reading data() as bytes shows the first bool stored as the single byte 1.
  EXPECT_EQ(static_cast<const std::uint8_t*>(bools->data())[0], 1);
  EXPECT_TRUE(bools->boolAtIndex(1));
}

// The byte size cannot be allocated: UINT64_MAX / 4 elements of 8 bytes is about 2^65 bytes,
// beyond 64 bits. After a failed growth the stored element 1 is still readable.
TEST(PBArray, ImpossibleGrowthRaisesAllocationFailure) {
  auto array = PBMutableArray::arrayWithValueType(PBArrayValueTypeInt64);
  EXPECT_TRUE(RaisesWithPrefix([&] { array->ensureAdditionalCapacity(UINT64_MAX / 4); },
                               "PBArrayAllocationFailureException", "failed to allocate "));
  array->addInt64(1);
  EXPECT_TRUE(RaisesWithPrefix([&] { array->ensureAdditionalCapacity(UINT64_MAX); },
                               "PBArrayAllocationFailureException", "failed to allocate "));
  EXPECT_EQ(array->int64AtIndex(0), 1);
}

// Fixed and varint kinds map by signedness and width, an enum maps to Int32, and string, bytes,
// message and group map to Object.
TEST(PBArray, ValueTypeOfEachFieldType) {
  const std::pair<PBType, PBArrayValueType> cases[] = {
      {PBTypeBool, PBArrayValueTypeBool},       {PBTypeFixed32, PBArrayValueTypeUInt32},
      {PBTypeSFixed32, PBArrayValueTypeInt32},  {PBTypeFloat, PBArrayValueTypeFloat},
      {PBTypeFixed64, PBArrayValueTypeUInt64},  {PBTypeSFixed64, PBArrayValueTypeInt64},
      {PBTypeDouble, PBArrayValueTypeDouble},   {PBTypeInt32, PBArrayValueTypeInt32},
      {PBTypeInt64, PBArrayValueTypeInt64},     {PBTypeSInt32, PBArrayValueTypeInt32},
      {PBTypeSInt64, PBArrayValueTypeInt64},    {PBTypeUInt32, PBArrayValueTypeUInt32},
      {PBTypeUInt64, PBArrayValueTypeUInt64},   {PBTypeData, PBArrayValueTypeObject},
      {PBTypeString, PBArrayValueTypeObject},   {PBTypeMessage, PBArrayValueTypeObject},
      {PBTypeGroup, PBArrayValueTypeObject},    {PBTypeEnum, PBArrayValueTypeInt32},
  };
  for (const auto& [type, valueType] : cases) EXPECT_EQ(PBArrayValueTypeForPBType(type), valueType) << type;
}
