// Merging, equality, hash, required-field checks, copying and clearing of generated messages.
#include <gtest/gtest.h>

#include <cmath>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

using Child = PBTTestAllTypes_Child;

// Parses the spaced hex bytes as one whole message; a parse failure is not caught here.
std::shared_ptr<PBTTestAllTypes> parseMessage(const std::string& hex) { return PBTTestAllTypes::parseFromData(HexData(hex)); }

// A message with a value in every kind of field, an unknown field included.
std::shared_ptr<PBTTestAllTypes> filled() {
  // Builds a freshly filled message on each call, so two calls give equal but separate objects
  // that the equality and copying tests can compare.
  auto m = PBTTestAllTypes::message();
  m->setOptionalInt32(3);
  m->setOptionalString("text");
  m->setOptionalBytes(PBData::dataWithString("bytes"));
  m->optionalChild()->setA(1);
  m->optionalChild()->valuesArray()->addInt64(10);
  m->optionalGroup()->setGroupA(2);
  m->repeatedInt32Array()->addInt32(4);
  m->repeatedStringArray()->addObject(PBString::stringWithString("s"));
  auto element = Child::message();
  element->setS("element");
  m->repeatedChildArray()->addObject(element);
  // Field 150 has no accessor on this message, so the value is stored as an unknown varint.
  m->mutableUnknownFields()->mergeVarintField(150, 5);
  return m;
}

// ---- merging ----

TEST(PBMessageMerging, SetScalarsOverwriteAndUnsetOnesLeaveTheValue) {
  auto into = PBTTestAllTypes::message();
  into->setOptionalInt32(3);
  into->setOptionalString("kept");
  auto from = PBTTestAllTypes::message();
  from->setOptionalInt32(7);
  // Only the field that is set in the source is copied over. The unset string in the source leaves
  // "kept" in place.
  into->mergeFrom(*from);
  EXPECT_EQ(into->optionalInt32(), 7);
  EXPECT_EQ(into->optionalString(), "kept");
  // Merging an empty message changes nothing. An unset field never writes its default over a
  // value.
  into->mergeFrom(*PBTTestAllTypes::message());
  EXPECT_EQ(into->optionalInt32(), 7);
}

TEST(PBMessageMerging, RepeatedFieldsAppend) {
  // Tag a8 01 is field 21 with varint wire type, so this message holds the repeated values 1 and
  // 2.
  auto into = parseMessage("a8 01 01 a8 01 02");
  into->mergeFrom(*parseMessage("a8 01 03"));
  // The source's 3 is appended after the existing 1 and 2, and nothing is replaced.
  EXPECT_EQ(into->data()->bytes(), Hex("a8 01 01 a8 01 02 a8 01 03"));
}

TEST(PBMessageMerging, SubMessagesMergeWithoutSharingAnything) {
  // The destination child has a=1. The source child has s="x" (12 01 78), and the source has one
  // repeated child (tag e2 01) with a=5.
  auto into = parseMessage("82 01 02 08 01");
  auto from = parseMessage("82 01 03 12 01 78  e2 01 02 08 05");
  into->mergeFrom(*from);
  EXPECT_EQ(into->optionalChild()->a(), 1);
  EXPECT_EQ(into->optionalChild()->s(), "x");
  // After the merge the destination holds its own child object, not the source's pointer.
  EXPECT_NE(into->optionalChild(), from->optionalChild());
  ASSERT_EQ(into->repeatedChildArray()->count(), 1u);
  EXPECT_NE(into->repeatedChildArray()->objectAtIndex(0), from->repeatedChildArray()->objectAtIndex(0));

  // Changing the source afterwards leaves the destination as it was.
  from->optionalChild()->setA(99);
  std::static_pointer_cast<Child>(from->repeatedChildArray()->objectAtIndex(0))->setA(99);
  EXPECT_EQ(into->optionalChild()->a(), 1);
  EXPECT_EQ(std::static_pointer_cast<Child>(into->repeatedChildArray()->objectAtIndex(0))->a(), 5);

  // A merge into a sub-message the destination shares with someone else leaves that one alone.
  auto shared = Child::message();
  shared->setA(1);
  auto a = PBTTestAllTypes::message();
  a->setOptionalChild(shared);
  auto b = PBTTestAllTypes::message();
  b->optionalChild()->setS("y");
  // The destination's child is the shared object. The merge must not write s="y" into it, yet the
  // destination still reads "y" afterwards.
  a->mergeFrom(*b);
  EXPECT_FALSE(shared->hasS());
  EXPECT_EQ(a->optionalChild()->s(), "y");
}

TEST(PBMessageMerging, MergingIntoAnEmptyChildAttachesIt) {
  auto parent = PBTTestAllTypes::message();
  // Merging into an autocreated child marks it as set on the parent, even when the merged message
  // is empty.
  parent->optionalChild()->mergeFrom(*Child::message());
  EXPECT_TRUE(parent->hasOptionalChild());
}

TEST(PBMessageMerging, MergingUnknownFieldsAndIntoItself) {
  // Tag b0 09 is unknown field 150 with the varint 1.
  auto into = parseMessage("b0 09 01");
  into->mergeFrom(*parseMessage("b0 09 02 a8 01 07"));
  // Known field 21 is written before the unknown list for 150, which now holds 1 and then 2.
  EXPECT_EQ(into->data()->bytes(), Hex("a8 01 07 b0 09 01 b0 09 02"));
  // Merging a message into itself doubles each repeated and unknown list once: 21 becomes [7,7]
  // and 150 becomes [1,2,1,2]. It does not loop.
  into->mergeFrom(*into);
  EXPECT_EQ(into->data()->bytes(), Hex("a8 01 07 a8 01 07 b0 09 01 b0 09 02 b0 09 01 b0 09 02"));
}

TEST(PBMessageMerging, MessagesOfAnotherClassAreRefused) {
  auto into = PBTTestAllTypes::message();
  // The reason text names both class names in destination-then-source order.
  EXPECT_TRUE(Raises([&] { into->mergeFrom(*PBTTestRequired::message()); }, "NSInvalidArgumentException",
                     "Classes must match PBTTestAllTypes != PBTTestRequired"));
}

// ---- equality and hash ----

TEST(PBMessageMerging, EqualityComparesSetFieldsAndUnknownFields) {
  EXPECT_TRUE(filled()->isEqual(*filled()));
  // The message survives a round trip through its serialized bytes and comes back equal.
  EXPECT_TRUE(filled()->isEqual(*PBTTestAllTypes::parseFromData(filled()->data())));

  // A field set to its default differs from an unset one.
  auto atDefault = PBTTestAllTypes::message();
  atDefault->setOptionalString("hello");
  // The default for optionalString is "hello" (see the clear test), so only the has-flag tells
  // these two apart.
  EXPECT_FALSE(atDefault->isEqual(*PBTTestAllTypes::message()));

  // Only an unknown field differs.
  EXPECT_FALSE(parseMessage("08 01 b0 09 01")->isEqual(*parseMessage("08 01")));
  // An empty unknown-field set counts as none.
  auto withEmptySet = parseMessage("08 01");
  // Asking for the mutable set creates an empty unknown-field set. Equality treats it like no set
  // at all, in both directions.
  withEmptySet->mutableUnknownFields();
  EXPECT_TRUE(withEmptySet->isEqual(*parseMessage("08 01")));
  EXPECT_TRUE(parseMessage("08 01")->isEqual(*withEmptySet));

  // An unset and a set but empty repeated field are equal.
  auto emptyArray = PBTTestAllTypes::message();
  // An explicitly set but empty array is equal to one that was never set.
  emptyArray->setRepeatedInt32Array(PBMutableArray::arrayWithValueType(PBArrayValueTypeInt32));
  EXPECT_TRUE(emptyArray->isEqual(*PBTTestAllTypes::message()));

  // Floating-point fields compare as numbers.
  auto nan = PBTTestAllTypes::message();
  nan->setOptionalDouble(std::nan(""));
  // NaN is never equal to NaN, so a copy holding NaN is not equal. A message compared with itself
  // still counts as equal.
  EXPECT_FALSE(nan->isEqual(*nan->copy()));
  EXPECT_TRUE(nan->isEqual(*nan));
  auto zero = PBTTestAllTypes::message();
  zero->setOptionalDouble(0.0);
  auto minusZero = PBTTestAllTypes::message();
  minusZero->setOptionalDouble(-0.0);
  // 0.0 and -0.0 compare equal as numbers, although their bit patterns differ.
  EXPECT_TRUE(zero->isEqual(*minusZero));

  // Another class, or not a message.
  EXPECT_FALSE(PBTTestFewFields::message()->isEqual(*PBTTestReservedNames::message()));
  // A non-message object is never equal to a message.
  EXPECT_FALSE(PBTTestFewFields::message()->isEqual(*PBString::stringWithString("")));
}

TEST(PBMessageMerging, AllMessagesOfAClassHashAlike) {
  // The hash depends only on the class, so two unequal messages of one class hash the same. That
  // stays consistent with isEqual.
  EXPECT_EQ(parseMessage("08 01")->hash(), parseMessage("08 02")->hash());
  EXPECT_NE(PBTTestAllTypes::message()->hash(), PBTTestRequired::message()->hash());
}

// ---- required fields ----

TEST(PBMessageMerging, RequiredFieldsMustBeSetAllTheWayDown) {
  auto m = PBTTestRequired::message();
  EXPECT_FALSE(m->isInitialized());
  m->setId(1);
  EXPECT_TRUE(m->isInitialized());
  m->child();  // an unset child is not checked
  EXPECT_TRUE(m->isInitialized());
  // Setting the child's child attaches it. Its missing id now counts against the whole message.
  m->child()->setChild(PBTTestRequired::message());
  EXPECT_FALSE(m->isInitialized());
  m->child()->setId(2);
  m->child()->child()->setId(3);
  EXPECT_TRUE(m->isInitialized());
  // An element of a repeated field that lacks its required id also makes the message
  // uninitialized.
  m->childrenArray()->addObject(PBTTestRequired::message());
  EXPECT_FALSE(m->isInitialized());
}

// ---- copying and clearing ----

TEST(PBMessageCopying, ACopyIsEqualAndSharesNothingMutable) {
  auto original = filled();
  auto copy = original->copy();
  EXPECT_TRUE(copy->isEqual(*original));
  EXPECT_NE(copy->optionalChild(), original->optionalChild());
  EXPECT_NE(copy->optionalGroup(), original->optionalGroup());
  EXPECT_NE(copy->repeatedInt32Array(), original->repeatedInt32Array());
  EXPECT_NE(copy->repeatedChildArray()->objectAtIndex(0), original->repeatedChildArray()->objectAtIndex(0));
  // The unknown-field set is duplicated as well, so adding to the copy's set leaves the original's
  // alone.
  EXPECT_NE(copy->unknownFields(), original->unknownFields());

  // Changes to either side stay on that side.
  copy->optionalChild()->setA(100);
  copy->optionalChild()->valuesArray()->addInt64(11);
  copy->optionalGroup()->setGroupA(200);
  copy->repeatedInt32Array()->addInt32(5);
  std::static_pointer_cast<Child>(copy->repeatedChildArray()->objectAtIndex(0))->setS("changed");
  copy->mutableUnknownFields()->mergeVarintField(150, 6);
  original->optionalChild()->setS("original only");
  // The original must equal a fresh filled message plus only its own change. That shows none of
  // the copy's edits reached it.
  EXPECT_TRUE(original->isEqual(*[] {
    auto expected = filled();
    expected->optionalChild()->setS("original only");
    return expected;
  }()));
  EXPECT_FALSE(copy->optionalChild()->hasS());
  EXPECT_EQ(copy->optionalChild()->valuesArray()->count(), 2u);
}

TEST(PBMessageCopying, UnsetChildrenHandedOutAreNotCopied) {
  auto original = PBTTestAllTypes::message();
  // Reading an unset child or array hands out an autocreated object that the copy does not take
  // over.
  auto handedOut = original->optionalChild();
  auto array = original->repeatedInt32Array();
  auto copy = original->copy();
  EXPECT_NE(copy->optionalChild(), handedOut);
  handedOut->setA(1);
  array->addInt32(1);
  EXPECT_FALSE(copy->hasOptionalChild());
  EXPECT_FALSE(copy->hasRepeatedInt32Array());
  // Writing to the handed-out child attaches it to the original only.
  EXPECT_TRUE(original->hasOptionalChild());
}

TEST(PBMessageCopying, ClearingDetachesWhatWasHandedOut) {
  auto m = filled();
  auto handedOut = m->optionalGroup();  // set
  auto emptyChild = m->optionalChild()->child();  // unset, autocreated by the child
  auto array = m->packedBoolArray();  // unset, autocreated
  // Clearing resets every field, array and unknown field to the state of a new message.
  m->clear();
  EXPECT_TRUE(m->isEqual(*PBTTestAllTypes::message()));
  EXPECT_FALSE(m->hasOptionalInt32() || m->hasOptionalChild() || m->hasRepeatedInt32Array() || m->hasOptionalGroup());
  // The unknown-field set is dropped, not merely emptied.
  EXPECT_EQ(m->unknownFields(), nullptr);
  EXPECT_EQ(m->optionalString(), "hello");
  EXPECT_EQ(m->data()->length(), 0u);

  // Objects handed out before the clear are detached. Writing to them afterwards neither sets
  // fields on m nor adds to its bytes.
  array->addBool(true);
  handedOut->setGroupA(9);
  emptyChild->setA(3);
  EXPECT_FALSE(m->hasPackedBoolArray() || m->hasOptionalGroup() || m->hasOptionalChild());
  EXPECT_EQ(m->data()->length(), 0u);

  // The cleared message works as a new one.
  m->optionalChild()->setA(1);
  EXPECT_TRUE(m->hasOptionalChild());
}

}  // namespace
