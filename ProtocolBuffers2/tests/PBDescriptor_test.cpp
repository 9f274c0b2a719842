/*
 * Builds a message descriptor and an enumeration descriptor from static tables laid out the way
 * generated code declares them. It then checks what the descriptors answer: lookups by name and
 * number, wire tags, defaults, enum validation, text-format names, and the failures raised for
 * missing classes or enumerations. Both descriptors live in function-local statics, so every test
 * shares the one instance created on first call, and field() reaches the message's fields through
 * it. PBClassRegistration objects at namespace scope publish the class and the enum holder by name
 * during static initialization, before any test runs. assertionMessage turns a failed platform
 * assertion into a caught exception so its text can be compared.
 */
#include "ProtocolBuffers2/PBDescriptor.h"

#include <gtest/gtest.h>

#include "ProtocolBuffers2/PBTextFormatName.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "TestSupport.h"
#include "platform/base/assert.h"

namespace {

// ---- an enumeration as generated code declares it ----

bool PBTestMessage_KindIsValidValue(std::int32_t value) { return value >= 1 && value <= 3; }

// Two names share the number 1, and lookup by number answers the first (TypeDouble). The last row
// has no name yet still counts as a value (five in all), and its number 9 gets no text-format
// name.
const PBMessageEnumValueDescription kKindValues[] = {
    {"TypeDouble", 1}, {"Int52", 2}, {"JsNormal", 3}, {"Double", 1}, {nullptr, 9},
};
// Index 2 ("JsNormal") prints as "JS_normal".
const std::uint8_t kKindTextFormat[] = {0x01, 0x02, 0x62, 0xA6, 0x00};

// Created once on first call and returned each time after, so the tests' pointer comparisons hold.
// Values without a table entry get a derived text-format name, such as TypeDouble giving
// TYPE_DOUBLE.
std::shared_ptr<PBEnumDescriptor> PBTestMessage_KindEnumDescriptor() {
  static const auto descriptor = PBEnumDescriptor::allocDescriptorForName(
      "PBTestMessage_Kind", kKindValues, std::size(kKindValues), PBTestMessage_KindIsValidValue, kKindTextFormat);
  return descriptor;
}
// The holder and its registration make the enumeration reachable by name; kEnums and field 7 name
// it as PBTestMessage_Kind, and the tests expect those lookups to arrive at this same descriptor.
const PBClass kKindHolder{"PBTestMessage_KindEnumDescriptor", nullptr, PBTestMessage_KindEnumDescriptor, nullptr};
const PBClassRegistration kKindRegistration(kKindHolder);

// ---- a message class as generated code declares it ----

std::shared_ptr<PBDescriptor> PBTestMessageDescriptor();
// Registered at static initialization; the descriptor function is declared ahead because its body
// needs this class's address.
const PBClass kTestMessageClass{"PBTestMessage", PBTestMessageDescriptor, nullptr, nullptr};
const PBClassRegistration kTestMessageRegistration(kTestMessageClass);

// Default of the bytes field 3; the Defaults test expects it to come out as the two bytes "hi".
const std::uint8_t kPayloadDefault[] = {0, 0, 0, 2, 'h', 'i'};

// Each helper starts from PBValueZero and sets one member, so a default carries only that one
// value.
PBValue int64Value(std::int64_t v) { PBValue p = PBValueZero(); p.valueInt64 = v; return p; }
PBValue floatValue(float v) { PBValue p = PBValueZero(); p.valueFloat = v; return p; }
PBValue enumValue(std::int32_t v) { PBValue p = PBValueZero(); p.valueEnum = v; return p; }
PBValue dataTable(const std::uint8_t* table) { PBValue p = PBValueZero(); p.valueDataTable = table; return p; }
PBValue stringTable(const char* text) { PBValue p = PBValueZero(); p.valueStringTable = text; return p; }

// Derives the storage columns from the field number: hasIndex = number - 1 and offset = 8 + 8 *
// number. Field 1 gets has-index 0 and offset 16, and field 14 gets offset 120, whose eight bytes
// end at the 128 the descriptor is given.
PBMessageFieldDescription row(const char* name, std::uint32_t number, std::uint32_t flags, PBType type,
                              PBValue defaultValue = PBValueZero(), const char* classOrEnumName = nullptr) {
  PBMessageFieldDescription field{};
  field.name = name;
  field.number = number;
  field.hasIndex = number - 1;
  field.flags = flags;
  field.type = type;
  field.offset = 8 + 8 * number;
  field.defaultValue = defaultValue;
  // Rows for fields 7, 8 and 9 name their enumeration or class here; row 13 later puts a verifier
  // in the same member instead.
  field.classOrEnum.className = classOrEnumName;
  return field;
}

// Flag sets shared by the rows; kCustom marks a field whose text-format name must come from the
// table.
const std::uint32_t kOptional = PBFieldFlagOptional;
const std::uint32_t kDefault = PBFieldFlagOptional | PBFieldFlagHasDefault;
const std::uint32_t kPacked = PBFieldFlagRepeated | PBFieldFlagPackable;
const std::uint32_t kCustom = PBFieldFlagOptional | PBFieldFlagCustomTextName;

// Rows are in field-number order, so kFields[i] holds field i + 1; the test relies on this when it
// compares field(3) with &kFields[2].
const PBMessageFieldDescription kFields[] = {
    row("eventTimeMs", 1, kDefault, PBTypeInt64, int64Value(-5)),
    row("name", 2, kOptional, PBTypeString),
    row("payload", 3, kDefault, PBTypeData, dataTable(kPayloadDefault)),
    row("ratio", 4, kDefault, PBTypeFloat, floatValue(0.5f)),
    row("testCodeArray", 5, kPacked, PBTypeInt32),
    row("deprecatedItemCount", 6, kCustom, PBTypeInt32),
    row("kind", 7, kDefault | PBFieldFlagEnumByName, PBTypeEnum, enumValue(1), "PBTestMessage_Kind"),
    row("child", 8, kOptional, PBTypeMessage, PBValueZero(), "PBTestMessage"),
    row("itemArray", 9, PBFieldFlagRepeated, PBTypeGroup, PBValueZero(), "PBTestMessage"),
    row("fooBar_p", 10, kOptional, PBTypeBool),
    row("URLString", 11, kDefault, PBTypeString, stringTable("https://example.invalid/")),
    row("renamedField", 12, kCustom, PBTypeInt32),
    [] {
      // verifiedKind lacks PBFieldFlagEnumByName and carries a validity function instead of a
      // name, so it has no enum descriptor yet still checks values.
      auto field = row("verifiedKind", 13, kOptional, PBTypeEnum);
      field.classOrEnum.enumVerifier = PBTestMessage_KindIsValidValue;
      return field;
    }(),
    row("literalName", 14, kCustom, PBTypeUInt32),
};
// Each named enumeration must resolve when the descriptor is built; an unknown name fails an
// assertion, as a later test shows.
const PBMessageEnumDescription kEnums[] = {{"PBTestMessage_Kind"}};
// One extension range, from 1000 up to 2^29.
const PBMessageExtensionRangeDescription kRanges[] = {{1000, 536870912}};
// Field 6 by operations, entries for numbers 99 and 300 that no field has, field 14 literally.
const std::uint8_t kTextFormat[] = {0x04,                                           // four entries
                                    0x06, 0x6A, 0xA4, 0xA5, 0x00,                   // 6
                                    0x63, 0x00, 'G', 'h', 'o', 's', 't', 0x00,      // 99
                                    0xAC, 0x02, 0x00, 'X', 0x00,                    // 300
                                    0x0E, 0x00, 'L', 'i', 't', 'e', 'r', 'a', 'l', 0x00};  // 14

// Built once from the tables above with storage size 8 + 8 * 15 = 128, not in wire format, and
// with the text-format table; the second argument is nullptr.
std::shared_ptr<PBDescriptor> PBTestMessageDescriptor() {
  static const auto descriptor = PBDescriptor::allocDescriptorForClass(
      &kTestMessageClass, nullptr, kFields, std::size(kFields), kEnums, std::size(kEnums), kRanges, std::size(kRanges),
      8 + 8 * 15, false, kTextFormat);
  return descriptor;
}

// Looks a field up by number on the shared descriptor; numbers without a field give nullptr.
std::shared_ptr<PBFieldDescriptor> field(std::uint32_t number) {
  return PBTestMessageDescriptor()->fieldWithNumber(number);
}

// The message of a failed assertion.
std::string assertionMessage(const std::function<void()>& action) {
  // Within this scope a failed assertion throws AssertionFailure instead of stopping, so its
  // message can be returned. When nothing fails, a placeholder comes back, so a comparison against
  // the expected text fails visibly.
  platform::ScopedThrowingAssertions throwing;
  try {
    action();
  } catch (const platform::AssertionFailure& failure) {
    return failure.message();
  }
  return "(no assertion failed)";
}

}  // namespace

// Checks that the descriptor reports exactly what the tables gave it, and that the classes and
// enumerations named in rows resolve to the registered objects.
TEST(PBDescriptor, BuildsFromTheTables) {
  auto descriptor = PBTestMessageDescriptor();
  EXPECT_EQ(descriptor->name(), "PBTestMessage");
  EXPECT_EQ(descriptor->messageClass(), &kTestMessageClass);
  EXPECT_EQ(descriptor->fields()->count(), std::size(kFields));
  EXPECT_EQ(descriptor->storageSize(), 128u);
  EXPECT_FALSE(descriptor->isWireFormat());
  EXPECT_EQ(descriptor->extensions(), nullptr);
  ASSERT_EQ(descriptor->extensionRanges()->count(), 1u);
  const auto& range = static_cast<const PBExtensionRange&>(*descriptor->extensionRanges()->objectAtIndex(0));
  EXPECT_EQ(range.start(), 1000u);
  EXPECT_EQ(range.end(), 536870912u);
  EXPECT_EQ(descriptor->enumWithName("PBTestMessage_Kind"), PBTestMessage_KindEnumDescriptor());
  EXPECT_EQ(descriptor->enumWithName("Other"), nullptr);
  EXPECT_EQ(descriptor->fieldWithName("ratio")->number(), 4u);
  EXPECT_EQ(descriptor->fieldWithNumber(99), nullptr);
  EXPECT_EQ(descriptor->extensionWithNumber(1000), nullptr);
  // copy() answers the same shared descriptor rather than a new one.
  EXPECT_EQ(descriptor->copy(), descriptor);
  // The rows are read in place.
  EXPECT_EQ(field(3)->fieldDescription(), &kFields[2]);
  // Field 8 names its class as PBTestMessage, which resolves through the registration to
  // kTestMessageClass.
  EXPECT_EQ(field(8)->msgClass(), &kTestMessageClass);
}

// With no field rows the field list is absent (nullptr), not an empty list, and enums behave the
// same. The extension range and storage size are kept as given.
TEST(PBDescriptor, AMessageWithoutFieldsHasNoFieldList) {
  const PBClass emptyClass{"PBEmptyTestMessage", nullptr, nullptr, nullptr};
  auto descriptor = PBDescriptor::allocDescriptorForClass(&emptyClass, nullptr, nullptr, 0, nullptr, 0, kRanges, 1, 4,
                                                          true);
  EXPECT_EQ(descriptor->fields(), nullptr);
  EXPECT_EQ(descriptor->enums(), nullptr);
  EXPECT_EQ(descriptor->storageSize(), 4u);
  EXPECT_TRUE(descriptor->isWireFormat());
  EXPECT_EQ(descriptor->extensionRanges()->count(), 1u);
  EXPECT_EQ(descriptor->fieldWithNumber(1), nullptr);
}

// Tags are number << 3 | wire type: field 1 (int64, varint 0) gives 8, field 2 (string, 2) gives
// 18, field 4 (float, 5) gives 37, and field 9 (group start, 3) gives 75.
TEST(PBDescriptor, FieldAccessorsAndTags) {
  auto time = field(1);
  EXPECT_EQ(time->getSel(), "eventTimeMs");
  // Accessor names derive from the field name: the set and setHas forms capitalize its first
  // letter and end with a colon, and the has form capitalizes without one.
  EXPECT_EQ(time->setSel(), "setEventTimeMs:");
  EXPECT_EQ(time->hasSel(), "hasEventTimeMs");
  EXPECT_EQ(time->setHasSel(), "setHasEventTimeMs:");
  EXPECT_EQ(time->tag(), 8u);
  EXPECT_TRUE(time->isOptional());
  EXPECT_TRUE(time->hasDefaultValue());
  EXPECT_FALSE(time->isRepeated());
  EXPECT_EQ(PBFieldHasIndex(*time), 0u);
  // Matches row(): hasIndex 1 - 1 = 0 and offset 8 + 8 * 1 = 16.
  EXPECT_EQ(time->offset(), 16u);

  auto codes = field(5);
  EXPECT_EQ(PBFieldTag(*codes), 42u);  // packable: wire type 2, not 0
  EXPECT_TRUE(codes->isRepeated() && codes->isPackable());
  EXPECT_EQ(field(2)->tag(), 18u);
  EXPECT_EQ(field(4)->tag(), 37u);
  EXPECT_EQ(field(9)->tag(), 75u);
  EXPECT_TRUE(field(9)->isMessage());
}

// Defaults come from the rows' PBValue members or, for strings and bytes, are built from the
// tables; a field without a default answers zero or an empty value.
TEST(PBDescriptor, Defaults) {
  EXPECT_EQ(field(1)->defaultValue().valueInt64, -5);
  EXPECT_EQ(field(4)->defaultValue().valueFloat, 0.5f);
  EXPECT_EQ(field(7)->defaultValue().valueEnum, 1);
  EXPECT_EQ(field(2)->defaultValue().valueString->value(), "");
  EXPECT_EQ(field(11)->defaultValue().valueString->value(), "https://example.invalid/");
  EXPECT_EQ(field(3)->defaultValue().valueData->bytes(), platform::bytesFromString("hi"));
  EXPECT_EQ(field(5)->defaultValue().valueUInt64, 0u);

  // A bytes field without a default answers the one shared empty byte string.
  const PBMessageFieldDescription bytesRow = row("blob", 1, kOptional, PBTypeData);
  // A field descriptor built straight from a row, with nullptr as its second argument, outside the
  // shared message.
  PBFieldDescriptor blob(&bytesRow, nullptr);
  EXPECT_EQ(blob.defaultValue().valueData, PBEmptyNSData().get());

  // A message field has no scalar default; asking for one raises instead of answering zero.
  EXPECT_TRUE(Raises([] { field(8)->defaultValue(); }, "NSInternalInconsistencyException",
                     "-defaultValue called for a message field"));
}

// Field 7 validates through the enum descriptor's check and field 13 through its own verifier;
// both accept only 1 to 3.
TEST(PBDescriptor, EnumFields) {
  auto kind = field(7);
  EXPECT_EQ(kind->enumDescriptor(), PBTestMessage_KindEnumDescriptor());
  EXPECT_TRUE(kind->isValidEnumValue(3));
  EXPECT_FALSE(kind->isValidEnumValue(4));
  auto verified = field(13);
  EXPECT_EQ(verified->enumDescriptor(), nullptr);
  EXPECT_TRUE(verified->isValidEnumValue(1));
  EXPECT_FALSE(verified->isValidEnumValue(0));
  // Calling the check on a non-enum field fails an assertion rather than answering false.
  EXPECT_EQ(assertionMessage([] { field(1)->isValidEnumValue(1); }), "Field Must be of type PBTypeEnum");
}

// Without the custom flag, the name is derived from the field name as these cases expect. Camel
// case becomes lower-case words joined by underscores, a repeated field's Array ending and a
// trailing _p are dropped, a group keeps its capitalized name, and each capital in a run starts
// its own word (URLString to U_r_l_string). Fields 6 and 14 take theirs from kTextFormat.
TEST(PBDescriptor, FieldTextFormatNames) {
  const std::pair<std::uint32_t, std::optional<std::string>> cases[] = {
      {1, "event_time_ms"},
      {5, "test_code"},
      {6, "DEPRECATED_item_count"},
      {9, "Item"},
      {10, "foo_bar"},
      {11, "U_r_l_string"},
      {12, std::nullopt},  // flagged, but the table has no entry for it
      {14, "Literal"},
  };
  for (const auto& [number, name] : cases) EXPECT_EQ(field(number)->textFormatName(), name) << number;

  // Flagged for a custom name in a message without a table: none.
  const PBMessageFieldDescription customRow = row("someName", 3, kCustom, PBTypeInt32);
  EXPECT_EQ(PBFieldDescriptor(&customRow, nullptr).textFormatName(), std::nullopt);
}

// Enumeration value names are stored with the enumeration's name as a prefix, so lookup by name
// needs PBTestMessage_KindDouble; lookup by an unused number (7) gives nullptr.
TEST(PBDescriptor, EnumerationDescriptors) {
  auto kind = PBEnumDescriptor::descriptorForName("PBTestMessage_Kind");
  ASSERT_EQ(kind, PBTestMessage_KindEnumDescriptor());
  EXPECT_EQ(kind->name(), "PBTestMessage_Kind");
  EXPECT_EQ(kind->values()->count(), std::size(kKindValues));
  EXPECT_EQ(kind->enumValueWithNumber(1)->name(), "PBTestMessage_KindTypeDouble");  // the first of two
  EXPECT_EQ(kind->enumValueWithName("PBTestMessage_KindDouble")->number(), 1);
  EXPECT_EQ(kind->enumValueWithNumber(7), nullptr);

  const std::pair<std::int32_t, std::optional<std::string>> names[] = {
      {1, "TYPE_DOUBLE"}, {2, "INT52"}, {3, "JS_normal"}, {9, std::nullopt}, {4, std::nullopt}};
  for (const auto& [number, name] : names) EXPECT_EQ(kind->textFormatNameForEnumValue(number), name) << number;

  EXPECT_EQ(PBEnumDescriptor::descriptorForName("NoSuchEnum"), nullptr);
  // The base enumeration descriptor is one shared instance with no values.
  auto base = PBGeneratedEnumDescriptor::enumDescriptor();
  EXPECT_EQ(base, PBGeneratedEnumDescriptor::enumDescriptor());
  EXPECT_EQ(base->values()->count(), 0u);
}

// Each unresolved name fails an assertion with its own message: an enumeration in the enums list,
// a message field's class, and an enum field named for lookup by name.
TEST(PBDescriptor, MissingClassesAndEnumerationsAreProgrammingErrors) {
  const PBMessageEnumDescription missingEnum[] = {{"Missing"}};
  EXPECT_EQ(assertionMessage([&] {
              PBDescriptor::allocDescriptorForClass(&kTestMessageClass, nullptr, nullptr, 0, missingEnum, 1, nullptr, 0,
                                                    0, false);
            }),
            "Unable to find enum descriptor Missing");
  const PBMessageFieldDescription missingClass = row("other", 1, kOptional, PBTypeMessage, PBValueZero(), "Nope");
  EXPECT_EQ(assertionMessage([&] { PBFieldDescriptor(&missingClass, nullptr); }), "Class Nope not defined");
  const PBMessageFieldDescription missingEnumField =
      row("kind", 1, kOptional | PBFieldFlagEnumByName, PBTypeEnum, PBValueZero(), "Missing");
  EXPECT_EQ(assertionMessage([&] { PBFieldDescriptor(&missingEnumField, nullptr); }),
            "Unable to find enum descriptor Missing");
}

// PBDecodeTextFormatName takes a table, a field number and the field's own name. It answers
// nothing when the number has no entry, the name is absent or the table is null.
TEST(PBDecodeTextFormatName, DecodesOperationsAndLiterals) {
  const std::uint8_t deprecated[] = {0x01, 0x06, 0x6A, 0xA4, 0xA5, 0x00};
  EXPECT_EQ(PBDecodeTextFormatName(deprecated, 6, "deprecatedItemCount"), "DEPRECATED_item_count");
  EXPECT_EQ(PBDecodeTextFormatName(deprecated, 7, "deprecatedItemCount"), std::nullopt);
  EXPECT_EQ(PBDecodeTextFormatName(deprecated, 6, std::nullopt), std::nullopt);
  EXPECT_EQ(PBDecodeTextFormatName(nullptr, 6, "x"), std::nullopt);
  // Operations asking for more characters than the name has take none beyond its end.
  EXPECT_EQ(PBDecodeTextFormatName(deprecated, 6, "short"), "SHORT__");
  const std::uint8_t none[] = {0x00};
  // A table whose entry count is zero answers nothing for any number.
  EXPECT_EQ(PBDecodeTextFormatName(none, 0, "x"), std::nullopt);
  // A count that cannot be read as a varint32 raises a parse error rather than answering nothing.
  const std::uint8_t malformed[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_TRUE(Raises([&] { PBDecodeTextFormatName(malformed, 1, "x"); }, "NSParseErrorException",
                     "Unable to read varint32"));
}
