// Generated message storage: defaults, has-bits, setters and clearers, autocreation and
// attachment, accessors by name.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

using Child = PBTTestAllTypes_Child;

// A new message answers the declared defaults (1.5, -1.0, true, "hello", bytes 00 01 ff, Green,
// Small, -5) while no has-bit is set, so it serializes to nothing.
TEST(PBGeneratedMessage, AFreshMessageReadsItsDefaultsAndHasNothingSet) {
  auto m = PBTTestAllTypes::message();
  EXPECT_EQ(m->optionalInt32(), 0);
  EXPECT_EQ(m->optionalUint64(), 0u);
  EXPECT_EQ(m->optionalFloat(), 1.5f);
  EXPECT_EQ(m->optionalDouble(), -1.0);
  EXPECT_TRUE(m->optionalBool());
  EXPECT_EQ(m->optionalString(), "hello");
  EXPECT_EQ(m->optionalBytes()->bytes(), Hex("00 01 ff"));
  EXPECT_EQ(m->colour(), PBTColour_ColourGreen);
  EXPECT_EQ(m->size(), PBTTestAllTypes_Size_Small);
  EXPECT_EQ(m->afterExtensions(), -5);
  EXPECT_FALSE(m->hasOptionalInt32());
  EXPECT_FALSE(m->hasOptionalString());
  EXPECT_FALSE(m->hasColour());
  EXPECT_FALSE(m->hasRepeatedInt32Array());
  EXPECT_EQ(m->data()->length(), 0u);

  // Without a declared default: the empty string and byte string, the enumeration's first value.
  auto few = PBTTestFewFields::message();
  EXPECT_EQ(few->colour(), PBTColour_ColourRed);
  auto reserved = PBTTestReservedNames::message();
  EXPECT_EQ(reserved->data_p(), "");
  EXPECT_EQ(reserved->class_p(), 0);
  EXPECT_EQ(PBTTestAllTypes_Child::message()->s(), "");
}

// Each setter stores the value and sets the has-bit, even when the value equals the default or
// zero; fields not touched stay unset.
TEST(PBGeneratedMessage, SettersSetTheHasBitAndTheValue) {
  auto m = PBTTestAllTypes::message();
  m->setOptionalInt32(-7);
  m->setOptionalSfixed64(INT64_MIN);
  m->setOptionalFloat(0.0f);  // the default's opposite: set, though equal to nothing special
  m->setOptionalBool(false);
  m->setOptionalString("x");
  m->setOptionalBytes(PBData::dataWithString("ab"));
  m->setColour(PBTColour_ColourInfrared);
  EXPECT_EQ(m->optionalInt32(), -7);
  EXPECT_EQ(m->optionalSfixed64(), INT64_MIN);
  EXPECT_EQ(m->optionalFloat(), 0.0f);
  EXPECT_FALSE(m->optionalBool());
  EXPECT_EQ(m->optionalString(), "x");
  EXPECT_EQ(m->optionalBytes()->bytes(), Hex("61 62"));
  EXPECT_EQ(m->colour(), PBTColour_ColourInfrared);
  EXPECT_TRUE(m->hasOptionalInt32() && m->hasOptionalSfixed64() && m->hasOptionalFloat() && m->hasOptionalBool() &&
              m->hasOptionalString() && m->hasOptionalBytes() && m->hasColour());
  EXPECT_FALSE(m->hasOptionalInt64());

  // An enum value is stored unchecked.
  m->setSize(static_cast<PBTTestAllTypes_Size>(99));
  EXPECT_EQ(m->size(), 99);
}

// setHas(true) is refused and leaves the field as it was. setHas(false) clears the bit and
// restores the declared default for scalars, strings and arrays, so nothing is serialized.
TEST(PBGeneratedMessage, HasClearersRestoreTheDefaultAndRefuseYes) {
  auto m = PBTTestAllTypes::message();
  m->setOptionalInt32(5);
  m->setOptionalFloat(2.5f);
  m->setOptionalString("set");
  m->setRepeatedInt32Array(PBArray::arrayWithInt32s({1, 2}));
  EXPECT_TRUE(Raises([&] { m->setHasOptionalInt32(true); }, "NSInvalidArgumentException",
                     "has fields can only be set to NO"));
  EXPECT_TRUE(m->hasOptionalInt32());
  m->setHasOptionalInt32(false);
  m->setHasOptionalFloat(false);
  m->setHasOptionalString(false);
  m->setHasRepeatedInt32Array(false);
  EXPECT_FALSE(m->hasOptionalInt32());
  EXPECT_EQ(m->optionalInt32(), 0);
  EXPECT_EQ(m->optionalFloat(), 1.5f);
  EXPECT_EQ(m->optionalString(), "hello");
  EXPECT_EQ(m->repeatedInt32Array()->count(), 0u);
  EXPECT_EQ(m->data()->length(), 0u);
}

// Passing nullopt or nullptr clears an object field like the has-clearer, and an array set while
// empty still counts as set. After clearing, the child getter answers a new empty child rather
// than the one removed.
TEST(PBGeneratedMessage, SettingNothingClearsAnObjectField) {
  auto m = PBTTestAllTypes::message();
  auto child = Child::message();
  child->setA(1);
  m->setOptionalString("x");
  m->setOptionalChild(child);
  m->setRepeatedStringArray(PBMutableArray::arrayWithValueType(PBArrayValueTypeObject));
  EXPECT_TRUE(m->hasRepeatedStringArray());  // set, though empty

  m->setOptionalString(std::nullopt);
  m->setOptionalChild(nullptr);
  m->setRepeatedStringArray(nullptr);
  EXPECT_FALSE(m->hasOptionalString());
  EXPECT_FALSE(m->hasOptionalChild());
  EXPECT_FALSE(m->hasRepeatedStringArray());
  EXPECT_EQ(m->optionalString(), "hello");
  EXPECT_NE(m->optionalChild(), child);  // a new empty child
  EXPECT_FALSE(m->optionalChild()->hasA());
}

// A repeated field checks the array's value type: the mismatch raises and leaves the field unset,
// while a matching array is kept as the same object.
TEST(PBGeneratedMessage, ARepeatedFieldTakesOnlyAnArrayOfItsValueType) {
  auto m = PBTTestAllTypes::message();
  EXPECT_TRUE(Raises([&] { m->setRepeatedInt32Array(PBMutableArray::arrayWithValueType(PBArrayValueTypeInt64)); },
                     "PBArrayTypeMismatchException", "array value type mismatch (expected 'PBArrayValueTypeInt32')"));
  EXPECT_FALSE(m->hasRepeatedInt32Array());
  auto mine = PBArray::arrayWithInt32s({4});
  m->setRepeatedInt32Array(mine);
  EXPECT_EQ(m->repeatedInt32Array(), mine);  // stored as given, not copied
}

// An unset message field hands out one autocreated child that stays unset and unserialized until
// written. Worked bytes: 82 01 is 130 = 16 << 3 | 2, field 16 length-delimited, then length 02 and
// 08 01 (the child's field 1 = 1).
TEST(PBGeneratedMessage, AnUnsetSubMessageReadsAsOneEmptyChildUntilItIsWritten) {
  auto m = PBTTestAllTypes::message();
  auto child = m->optionalChild();
  EXPECT_EQ(m->optionalChild(), child);
  EXPECT_FALSE(m->hasOptionalChild());
  EXPECT_EQ(m->data()->length(), 0u);
  EXPECT_TRUE(m->isEqual(*PBTTestAllTypes::message()));

  child->setA(1);
  EXPECT_TRUE(m->hasOptionalChild());
  EXPECT_EQ(m->optionalChild(), child);
  EXPECT_EQ(m->data()->bytes(), Hex("82 01 02 08 01"));
}

// Each autocreated level is attached to the level above only by the write; the write at the bottom
// sets has-bits on every level up to m.
TEST(PBGeneratedMessage, WritingDeepInAChainOfEmptyChildrenAttachesTheWholeChain) {
  auto m = PBTTestAllTypes::message();
  auto first = m->optionalChild();
  auto second = first->child();
  auto third = second->child();
  EXPECT_FALSE(m->hasOptionalChild() || first->hasChild() || second->hasChild());
  third->setS("deep");
  EXPECT_TRUE(m->hasOptionalChild() && first->hasChild() && second->hasChild());
  EXPECT_EQ(m->optionalChild()->child()->child()->s(), "deep");
}

// An array read from an unset field is autocreated once, and adding the first element sets the
// field. Worked bytes: A8 01 is 168 = 21 << 3 | 0, field 21 as a varint, then 03, one unpacked
// element.
TEST(PBGeneratedMessage, AnEmptyArrayReadFromAnUnsetFieldSetsTheFieldOnItsFirstElement) {
  auto m = PBTTestAllTypes::message();
  auto values = m->repeatedInt32Array();
  EXPECT_EQ(m->repeatedInt32Array(), values);
  EXPECT_FALSE(m->hasRepeatedInt32Array());
  values->addInt32(3);
  EXPECT_TRUE(m->hasRepeatedInt32Array());
  EXPECT_EQ(m->data()->bytes(), Hex("a8 01 03"));

  // An array read from an empty child attaches the child too.
  m->optionalChild()->valuesArray()->addInt64(7);
  EXPECT_TRUE(m->hasOptionalChild());
  EXPECT_EQ(m->optionalChild()->valuesArray()->int64AtIndex(0), 7);
}

// Setting the slot to another message detaches the child handed out before, so writes to it no
// longer reach m.
TEST(PBGeneratedMessage, AChildLeavesItsParentWhenItsSlotIsSetToSomethingElse) {
  auto m = PBTTestAllTypes::message();
  auto handedOut = m->optionalChild();
  auto replacement = Child::message();
  m->setOptionalChild(replacement);
  handedOut->setA(9);  // no longer attached
  EXPECT_EQ(m->optionalChild(), replacement);
  EXPECT_FALSE(m->optionalChild()->hasA());

  // The has-clearer leaves an unset child where it is.
  auto other = PBTTestAllTypes::message();
  auto kept = other->optionalChild();
  // Clearing the has-bit keeps the autocreated child in the slot and still attached, so writing it
  // sets the field again.
  other->setHasOptionalChild(false);
  EXPECT_EQ(other->optionalChild(), kept);
  kept->setA(1);
  EXPECT_TRUE(other->hasOptionalChild());
}

// Autocreated objects stay usable after their parent is released, and writes then land in them
// alone.
TEST(PBGeneratedMessage, AChildHandedOutOutlivesItsParent) {
  std::shared_ptr<Child> child;
  std::shared_ptr<PBMutableArray> array;
  {
    auto m = PBTTestAllTypes::message();
    child = m->optionalChild();
    array = m->repeatedInt32Array();
  }
  child->setA(1);  // the parent is gone: nothing to attach to
  array->addInt32(1);
  EXPECT_EQ(child->a(), 1);
  EXPECT_EQ(array->count(), 1u);
}

// The latch releases all eight threads together so their first reads race. Each round checks that
// all of them received one child and one array and that reading alone left the field unset; fifty
// rounds give the race more chances to show.
TEST(PBGeneratedMessage, ConcurrentFirstReadsOfAnUnsetFieldGetTheSameObject) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 50; ++round) {
    auto m = PBTTestAllTypes::message();
    std::vector<std::shared_ptr<Child>> children(kThreads);
    std::vector<std::shared_ptr<PBMutableArray>> arrays(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        children[t] = m->optionalChild();
        arrays[t] = m->repeatedChildArray();
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) {
      ASSERT_EQ(children[t], children[0]);
      ASSERT_EQ(arrays[t], arrays[0]);
    }
    EXPECT_FALSE(m->hasOptionalChild());
  }
}

// builder() answers a new empty message of the same class; build() returns the receiver itself,
// not a copy.
TEST(PBGeneratedMessage, BuilderIsANewEmptyMessageAndBuildTheReceiver) {
  auto m = PBTTestAllTypes::message();
  m->setOptionalInt32(3);
  auto fresh = m->builder();
  EXPECT_NE(fresh, m);
  EXPECT_EQ(fresh->className(), "PBTTestAllTypes");
  EXPECT_TRUE(fresh->isEqual(*PBTTestAllTypes::message()));
  EXPECT_EQ(m->build(), m);
}

// ---- accessors by name ----

TEST(PBGeneratedMessage, AccessorsAnswerByName) {
  auto m = PBTTestAllTypes::message();
  // Setter names end with a colon and take one value; a getter answers a variant holding the
  // field's type.
  m->performSelector("setOptionalInt32:", std::int32_t{7});
  EXPECT_EQ(std::get<std::int32_t>(m->performSelector("optionalInt32")), 7);
  EXPECT_TRUE(std::get<bool>(m->performSelector("hasOptionalInt32")));
  m->performSelector("setHasOptionalInt32:", false);
  EXPECT_FALSE(m->hasOptionalInt32());

  m->performSelector("setOptionalString:", PBString::stringWithString("by name"));
  EXPECT_EQ(m->optionalString(), "by name");
  // monostate passed to an object setter clears the field, after which the getter answers the
  // default.
  m->performSelector("setOptionalString:", std::monostate{});
  EXPECT_FALSE(m->hasOptionalString());
  EXPECT_EQ(std::get<std::shared_ptr<PBString>>(m->performSelector("optionalString"))->value(), "hello");

  // Getter families: enums read as int32, fixed32 as uint32.
  m->setColour(PBTColour_ColourBlue);
  // Blue reads back as the plain int32 3.
  EXPECT_EQ(std::get<std::int32_t>(m->performSelector("colour")), 3);
  EXPECT_TRUE(std::holds_alternative<std::uint32_t>(m->performSelector("optionalFixed32")));
  auto child = std::get<std::shared_ptr<PBGeneratedMessage>>(m->performSelector("optionalChild"));
  EXPECT_EQ(child, m->optionalChild());
  EXPECT_EQ(std::get<std::shared_ptr<PBMutableArray>>(m->performSelector("repeatedChildArray")),
            m->repeatedChildArray());

  // By name or number through the descriptor.
  const PBFieldDescriptor& field = *m->descriptor()->fieldWithNumber(35);
  m->setValueForField(field, std::uint32_t{8080});
  EXPECT_EQ(m->http2Port(), 8080u);
  EXPECT_TRUE(m->hasValueForField(*m->descriptor()->fieldWithName("http2Port")));
  m->clearValueForField(field);
  EXPECT_FALSE(m->hasHttp2Port());
}

TEST(PBGeneratedMessage, TheFirstFieldThatAnswersASelectorWins) {
  // When several fields could answer a name, resolution picks the first, and setColour: resolves
  // to field 19 as a setter. Names must match the accessor shape exactly, so a setter without its
  // colon or a has-getter with one resolves to nothing.
  auto m = PBTTestAllTypes::message();
  const auto setter = m->resolveInstanceMethod("setColour:");
  ASSERT_TRUE(setter.has_value());
  EXPECT_EQ(setter->kind, PBAccessorKind::Setter);
  EXPECT_EQ(setter->field->number(), 19u);
  EXPECT_EQ(m->resolveInstanceMethod("hasRepeatedColourArray")->kind, PBAccessorKind::Has);
  EXPECT_EQ(m->resolveInstanceMethod("setHasSize:")->kind, PBAccessorKind::SetHas);
  EXPECT_FALSE(m->resolveInstanceMethod("setColour").has_value());  // setters end in ":"
  EXPECT_FALSE(m->resolveInstanceMethod("hasColour:").has_value());
}

TEST(PBGeneratedMessage, MisusedAccessorsByNameRaise) {
  auto m = PBTTestAllTypes::message();
  // The unrecognized-selector message is checked only up to its prefix.
  EXPECT_TRUE(RaisesWithPrefix([&] { m->performSelector("nope"); }, "NSInvalidArgumentException",
                               "-[PBTTestAllTypes nope]: unrecognized selector sent to instance "));
  // Setters by name check the value's variant type, and array setters require a mutable array.
  EXPECT_TRUE(Raises([&] { m->performSelector("setOptionalInt32:", std::int64_t{1}); }, "NSInvalidArgumentException",
                     "Value of the wrong type for setOptionalInt32:"));
  EXPECT_TRUE(Raises([&] { m->performSelector("setRepeatedInt32Array:", std::int32_t{1}); },
                     "NSInvalidArgumentException", "Trying to set array setRepeatedInt32Array: to non mutable array"));
  EXPECT_TRUE(Raises([&] { m->performSelector("setHasOptionalInt32:", true); }, "NSInvalidArgumentException",
                     "has fields can only be set to NO"));
  // A sub-message of another class.
  EXPECT_TRUE(Raises([&] { m->performSelector("setOptionalChild:", std::shared_ptr<PBGeneratedMessage>(PBTTestRequired::message())); },
                     "NSInvalidArgumentException", "Value of the wrong type for setOptionalChild:"));
  // None of the refused calls left a field set.
  EXPECT_FALSE(m->hasOptionalInt32() || m->hasOptionalChild() || m->hasRepeatedInt32Array());
}

TEST(PBGeneratedMessage, ReservedNamesGetASuffixAndKeepTheirTextName) {
  // The reserved names get a _p suffix in the accessors only. The wire form is unchanged: 08 04 is
  // field 1 = 4, 12 01 64 is field 2 = "d", and 18 01 is field 3 = true; the text-format names
  // drop the suffix.
  auto m = PBTTestReservedNames::message();
  m->setClass_p(4);
  m->setData_p("d");
  m->setHasValueForField_p(true);
  EXPECT_EQ(m->data()->bytes(), Hex("08 04 12 01 64 18 01"));
  EXPECT_EQ(m->descriptor()->fieldWithNumber(1)->textFormatName(), "class");
  EXPECT_EQ(m->descriptor()->fieldWithNumber(3)->textFormatName(), "has_value_for_field");
  // Names the derived rule would get wrong come from the generated table.
  EXPECT_EQ(PBTTestAllTypes::descriptor()->fieldWithNumber(35)->textFormatName(), "http_2_port");
  EXPECT_EQ(PBTTestAllTypes::descriptor()->fieldWithNumber(17)->textFormatName(), "OptionalGroup");
  EXPECT_EQ(PBTTestAllTypes_SizeEnumDescriptor::enumDescriptor()->textFormatNameForEnumValue(20), "EXTRA_LARGE_2");
  EXPECT_EQ(PBTColourEnumDescriptor::enumDescriptor()->textFormatNameForEnumValue(-2), "COLOUR_INFRARED");
}

// Held past the statics a message needs, as a worker thread that still runs while the program exits
// holds the messages it works on.
std::shared_ptr<PBTTestAllTypes> messageHeldPastStatics;

TEST(PBGeneratedMessage, AMessageReleasedAfterTheProgramsStaticsWentStillGoesSafely) {
  // In threadsafe style the death test runs this block in a freshly started child process, so its
  // exit and atexit handler do not touch this run. The test passes when the child exits with code
  // 0, and no output is required.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Registered before the message's type is first used, so it runs after the statics that
        // use makes are destroyed, as a worker's last release can.
        std::atexit([] { messageHeldPastStatics.reset(); });
        messageHeldPastStatics = PBTTestAllTypes::message();
        messageHeldPastStatics->setOptionalString("held");
        messageHeldPastStatics->setOptionalChild(Child::message());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
