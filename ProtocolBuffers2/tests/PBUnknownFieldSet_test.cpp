/*
 * Checks that PBUnknownFieldSet parses wire bytes into fields keyed by number, each field keeping
 * one list per wire type, and writes them back sorted by number with a field's varints ahead of
 * its fixed32 values. Bad group ends and field number 0 raise exceptions, and values parsed before
 * a failure stay in the set. Equality, hashing, merging and copying are compared by content, and
 * copies share no mutable state. The text format, description and MessageSet form are checked
 * against exact strings and bytes.
 */
#include "ProtocolBuffers2/PBUnknownFieldSet.h"

#include <gtest/gtest.h>

#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "TestSupport.h"

namespace {

// Exceptions from mergeFromData propagate, so the tests wrap failing calls in Raises.
std::shared_ptr<PBUnknownFieldSet> parseUnknownFields(const std::string& hex) {
  auto set = std::make_shared<PBUnknownFieldSet>();
  set->mergeFromData(HexData(hex));
  return set;
}

// The number is not checked here, so a field numbered 0 can be built and then refused by the set.
std::shared_ptr<PBMutableField> varintField(std::int32_t number, std::uint64_t value) {
  auto field = std::make_shared<PBMutableField>(number);
  field->addVarint(value);
  return field;
}

}  // namespace

TEST(PBUnknownFieldSet, KeepsValuesOfOneNumberTogetherAndWritesThemBack) {
  // Varint 5 = 150, then fixed32 5 = 1, then varint 5 = 2.
  auto set = parseUnknownFields("28 96 01 2D 01 00 00 00 28 02");
  ASSERT_EQ(set->countOfFields(), 1u);
  auto field = set->getField(5);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->varintList()->count(), 2u);
  EXPECT_EQ(field->varintList()->uint64AtIndex(0), 150u);
  EXPECT_EQ(field->fixed32List()->uint32AtIndex(0), 1u);
  EXPECT_EQ(field->fixed64List(), nullptr);
  // A tag is number × 8 + wire type: 0x28 is field 5 varint, 0x2D field 5 fixed32; the list of
  // varints is written first, so the order read is not kept.
  EXPECT_EQ(set->data()->bytes(), Hex("28 96 01 28 02 2D 01 00 00 00"));  // varints first
  EXPECT_EQ(set->serializedSize(), 10u);
}

// Every field holds one value and the fields are ascending, so writing them back reproduces the
// input exactly; 0x23/0x24 start and end group 4, and 0x2B/0x2C group 5 inside it.
TEST(PBUnknownFieldSet, ReadsEveryWireTypeAndRoundTrips) {
  const char* bytes =
      "08 96 01"                    // 1: varint 150
      "11 01 02 03 04 05 06 07 08"  // 2: fixed64
      "1A 03 61 62 63"              // 3: "abc"
      "23 08 01 2B 10 02 2C 24"     // 4: group { 1: 1, 5: group { 2: 2 } }
      "2D FF FF FF FF"              // 5: fixed32
      "30 FF FF FF FF FF FF FF FF FF 01";  // 6: varint -1
  auto set = parseUnknownFields(bytes);
  EXPECT_EQ(set->getTags(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(set->data()->bytes(), Hex(bytes));
  // The ten-byte varint of -1 comes back with all 64 bits set.
  EXPECT_EQ(set->getField(6)->varintList()->uint64AtIndex(0), UINT64_MAX);
  const auto& group = static_cast<const PBUnknownFieldSet&>(*set->getField(4)->groupList()->objectAtIndex(0));
  EXPECT_TRUE(group.hasField(5));
  // Fixed64 and fixed32 values print in hex without leading zeros, and groups as nested braces
  // indented by two spaces.
  EXPECT_EQ(PBTextFormatForUnknownFieldSet(set.get(), "").value(),
            "1: 150\n"
            "2: 0x807060504030201\n"
            "3: \"abc\"\n"
            "4: {\n"
            "  1: 1\n"
            "  5: {\n"
            "    2: 2\n"
            "  }\n"
            "}\n"
            "5: 0xFFFFFFFF\n"
            "6: 18446744073709551615\n");
}

// Added as 9, 3, 7 but written as 3, 7, 9 (0x18 = 3 × 8, 0x38 = 7 × 8, 0x48 = 9 × 8); an empty
// set's sortedFields is null, not an empty array.
TEST(PBUnknownFieldSet, WritesFieldsByAscendingNumber) {
  PBUnknownFieldSet set;
  set.addField(varintField(9, 1));
  set.addField(varintField(3, 2));
  set.addField(varintField(7, 3));
  EXPECT_EQ(set.data()->bytes(), Hex("18 02 38 03 48 01"));
  auto sorted = set.sortedFields();
  ASSERT_EQ(sorted->count(), 3u);
  EXPECT_EQ(static_cast<const PBField&>(*sorted->objectAtIndex(0)).number(), 3);
  EXPECT_EQ(PBUnknownFieldSet().sortedFields(), nullptr);
}

TEST(PBUnknownFieldSet, NegativeVarintsAreSignExtended) {
  PBUnknownFieldSet set;
  set.mergeVarintField(1, -1);
  // -1 is sign-extended to 64 bits, giving ten bytes.
  EXPECT_EQ(set.data()->bytes(), Hex("08 FF FF FF FF FF FF FF FF FF 01"));
}

TEST(PBUnknownFieldSet, StopsOnEndOfGroupAndChecksGroupEnds) {
  // A whole parse must end on tag 0: a lone end-group 0x0C (field 1, wire type 4) leaves 12, a
  // group opened by 0x0B but closed by 0x14 (field 2) leaves 20, and an unclosed one reaches 0.
  EXPECT_TRUE(Raises([] { parseUnknownFields("0C"); }, "NSParseErrorException", "Last tag: 12 should be 0"));
  EXPECT_TRUE(Raises([] { parseUnknownFields("0B 08 01 14"); }, "NSParseErrorException", "Last tag: 20 should be 12"));
  EXPECT_TRUE(Raises([] { parseUnknownFields("0B 08 01"); }, "NSParseErrorException", "Last tag: 0 should be 12"));

  // The stream form stops at the end-of-group tag without failing; what came before stays.
  PBUnknownFieldSet set;
  PBCodedInputStream input(HexData("08 01 0C 10 02"));
  // The stream form stops at 0x0C and leaves it in lastTag for the caller to check; field 2 after
  // it is never read.
  set.mergeFromCodedInputStream(input);
  EXPECT_EQ(set.getTags(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(input.lastTag(), 12);

  // Wire types 6 and 7 stop reading as well.
  EXPECT_TRUE(Raises([] { parseUnknownFields("08 01 0E"); }, "NSParseErrorException", "Last tag: 14 should be 0"));
  EXPECT_FALSE(PBUnknownFieldSet::isFieldTag(0x0C));
  EXPECT_TRUE(PBUnknownFieldSet::isFieldTag(0x0B));
}

TEST(PBUnknownFieldSet, KeepsWhatWasReadBeforeAFailure) {
  PBUnknownFieldSet set;
  // The length-delimited field declares five bytes but only one follows; field 1, read before it,
  // is kept.
  EXPECT_TRUE(Raises([&] { set.mergeFromData(HexData("08 01 12 05 61")); }, "NSParseErrorException", ""));
  EXPECT_EQ(set.getTags(), (std::vector<std::int32_t>{1}));
}

TEST(PBUnknownFieldSet, FieldNumberZeroIsRefused) {
  const char* reason = "Zero is not a valid field number.";
  PBUnknownFieldSet set;
  EXPECT_TRUE(Raises([&] { set.addField(std::make_shared<PBMutableField>(0)); }, "NSInvalidArgumentException", reason));
  EXPECT_TRUE(Raises([&] { set.mergeField(*varintField(0, 1)); }, "NSInvalidArgumentException", reason));
  EXPECT_TRUE(Raises([&] { set.mergeVarintField(0, 1); }, "NSInvalidArgumentException", reason));
  // Tag 0x01 is field 0 with wire type 1.
  EXPECT_TRUE(Raises([&] { set.mergeFromData(HexData("01 00 00 00 00 00 00 00 00")); }, "NSInvalidArgumentException",
                     reason));
  // All four calls were refused, so nothing was added.
  EXPECT_EQ(set.countOfFields(), 0u);
}

TEST(PBUnknownFieldSet, EqualityIgnoresTheOrderOfAdding) {
  PBUnknownFieldSet a, b;
  a.addField(varintField(1, 5));
  a.addField(varintField(2, 6));
  b.addField(varintField(2, 6));
  b.addField(varintField(1, 5));
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_EQ(a.hash(), b.hash());
  b.getFieldBuilder(2, false)->addVarint(7);
  EXPECT_FALSE(a.isEqual(b));
  EXPECT_FALSE(a.isEqual(PBUnknownFieldSet()));
  EXPECT_TRUE(PBUnknownFieldSet().isEqual(PBUnknownFieldSet()));
  // A set never equals a field object, and two fields holding the same values are equal even under
  // different numbers.
  EXPECT_FALSE(a.isEqual(*varintField(1, 5)));

  // Field objects compare their lists, not their numbers.
  EXPECT_TRUE(varintField(1, 5)->isEqual(*varintField(2, 5)));
}

TEST(PBUnknownFieldSet, MergingAppendsValuesAndAddsMissingFields) {
  auto set = parseUnknownFields("08 01 12 01 61");
  auto other = parseUnknownFields("08 02 18 03 23 08 04 24");
  // Values of field 1 are appended after the existing ones (1 then 2), fields 3 and 4 are added,
  // and a null argument changes nothing.
  set->mergeUnknownFields(other.get());
  set->mergeUnknownFields(nullptr);
  EXPECT_EQ(set->data()->bytes(), Hex("08 01 08 02 12 01 61 18 03 23 08 04 24"));
  // Merging into itself doubles every list: field 1 becomes 1, 2, 1, 2, so index 3 holds 2.
  set->mergeUnknownFields(set.get());  // into itself: every value twice
  EXPECT_EQ(set->getField(1)->varintList()->count(), 4u);
  EXPECT_EQ(set->getField(1)->varintList()->uint64AtIndex(3), 2u);
  EXPECT_EQ(set->getField(4)->groupList()->count(), 2u);
}

TEST(PBUnknownFieldSet, CopiesShareNoMutableState) {
  auto original = parseUnknownFields("08 01 0B 08 02 0C");
  auto copy = original->copy();
  EXPECT_TRUE(copy->isEqual(*original));

  copy->getFieldBuilder(1, false)->addVarint(9);
  auto group = std::static_pointer_cast<PBUnknownFieldSet>(copy->getField(1)->groupList()->objectAtIndex(0));
  group->mergeVarintField(3, 3);
  // The copy is deep: adding to a field and to a nested group of the copy leaves the original's
  // bytes unchanged.
  EXPECT_EQ(original->data()->bytes(), Hex("08 01 0B 08 02 0C"));

  // A field merged under a new number is copied, so the caller's later changes stay its own.
  auto field = varintField(4, 1);
  PBUnknownFieldSet target;
  target.mergeField(*field);
  field->addVarint(2);
  EXPECT_EQ(target.getField(4)->varintList()->count(), 1u);
  // And merging into an existing number copies groups instead of sharing them.
  PBUnknownFieldSet source;
  source.mergeFromData(HexData("23 08 01 24"));
  target.mergeUnknownFields(&source);
  auto sourceGroup = std::static_pointer_cast<PBUnknownFieldSet>(source.getField(4)->groupList()->objectAtIndex(0));
  sourceGroup->mergeVarintField(2, 2);
  const auto& targetGroup = static_cast<const PBUnknownFieldSet&>(*target.getField(4)->groupList()->objectAtIndex(0));
  EXPECT_FALSE(targetGroup.hasField(2));
}

TEST(PBUnknownFieldSet, TextFormatAndDescription) {
  PBUnknownFieldSet set;
  set.mergeVarintField(1, 150);
  set.getFieldBuilder(2, true)->addFixed32(255);
  EXPECT_EQ(PBTextFormatForUnknownFieldSet(&set, "").value(), "1: 150\n2: 0xFF\n");
  EXPECT_EQ(PBTextFormatForUnknownFieldSet(nullptr, ""), std::nullopt);
  // The description wraps the text format, indented two spaces, after the address.
  EXPECT_EQ(set.description(), "<PBUnknownFieldSet " + PBAddressString(&set) + ">: TextFormat: {\n  1: 150\n  2: 0xFF\n}");

  auto field = set.getFieldBuilder(3, true);
  field->addVarint(7);
  field->addFixed64(8);
  field->addLengthDelimited(HexData("0A"));
  // A field's description lists each value after a tab, with length-delimited bytes shown as hex
  // in angle brackets.
  EXPECT_EQ(field->description(),
            "<PBMutableField " + PBAddressString(field.get()) + ">: Field: 3 {\n\t7\n\t8\n\t<0a>\n}");
}

TEST(PBUnknownFieldSet, MessageSetFormWritesOnlyLengthDelimitedValues) {
  PBUnknownFieldSet varints;
  varints.mergeVarintField(5, 1);
  // Only length-delimited values become MessageSet items, so a set of varints has size 0.
  EXPECT_EQ(varints.serializedSizeAsMessageSet(), 0u);

  PBUnknownFieldSet set;
  set.mergeVarintField(5, 1);
  set.mergeMessageSetMessage(5, HexData("08 01"));
  auto bytes = std::make_shared<platform::Bytes>(set.serializedSizeAsMessageSet());
  {
    PBCodedOutputStream output(bytes);
    set.writeAsMessageSetTo(output);
  }
  // An item is group 1 (0B … 0C) holding the type id as field 2 (10 05) and the message as field 3
  // (1A 02 08 01); the buffer is sized exactly, and the stream is destroyed before the bytes are
  // read.
  EXPECT_EQ(*bytes, Hex("0B 10 05 1A 02 08 01 0C"));
}
