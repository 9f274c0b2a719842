// Extensions: values on messages, the wire format in field order, registries, message sets and
// the singleton table.
#include <gtest/gtest.h>

#include "ProtocolBuffers2/PBExtensionField.h"
#include "ProtocolBuffers2/PBExtensionRegistry.h"
#include "ProtocolBuffers2/PBRootObject.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

using Child = PBTTestAllTypes_Child;

// Zeroed default for rows that need none; enumDefault sets only the enum member.
PBValue zero() { return PBValueZero(); }
PBValue enumDefault(std::int32_t v) {
  PBValue value = PBValueZero();
  value.valueEnum = v;
  return value;
}

// One row per extension: name, type, extended class, field number, default, message class, options
// and enumeration name. requiredExt reuses 150 on another class, setItem uses the message-set wire
// format, and packedBool is a packed repeated bool on number 5.
const PBExtensionDescription kRows[] = {
    {"PBTExtRoot_int32Ext", PBTypeInt32, "PBTTestAllTypes", 150, zero(), nullptr, 0, nullptr},
    {"PBTExtRoot_stringExt", PBTypeString, "PBTTestAllTypes", 101, {.valueStringTable = "dflt"}, nullptr, 0, nullptr},
    {"PBTExtRoot_repeatedExt", PBTypeUInt64, "PBTTestAllTypes", 120, zero(), nullptr, PBExtensionOptionRepeated, nullptr},
    {"PBTExtRoot_packedExt", PBTypeSInt32, "PBTTestAllTypes", 121, zero(), nullptr,
     PBExtensionOptionRepeated | PBExtensionOptionPackable, nullptr},
    {"PBTExtRoot_childExt", PBTypeMessage, "PBTTestAllTypes", 130, zero(), "PBTTestAllTypes_Child", 0, nullptr},
    {"PBTExtRoot_enumExt", PBTypeEnum, "PBTTestAllTypes", 140, enumDefault(2), nullptr, 0, "PBTColour"},
    {"PBTExtRoot_requiredExt", PBTypeInt32, "PBTTestRequired", 150, zero(), nullptr, 0, nullptr},
    {"PBTExtRoot_setItem", PBTypeMessage, "PBTTestMessageSet", 9, zero(), "PBTTestAllTypes_Child", 
     PBExtensionOptionMessageSetWireFormat, nullptr},
    {"PBTExtRoot_childrenExt", PBTypeMessage, "PBTTestAllTypes", 131, zero(), "PBTTestAllTypes_Child",
     PBExtensionOptionRepeated, nullptr},
    {"PBTExtRoot_packedBool", PBTypeBool, "PBTTestAllTypes", 5, zero(), nullptr,
     PBExtensionOptionRepeated | PBExtensionOptionPackable, nullptr},
};

// Holds one PBExtensionField per row of kRows, together with a registry that holds all of them.
struct Extensions {
  std::shared_ptr<PBExtensionField> int32Ext, stringExt, repeatedExt, packedExt, childExt, enumExt, requiredExt, setItem,
      childrenExt, packedBool;
  PBExtensionRegistry registry;
  // Generated classes are registered first, then the slots are filled in kRows order, so slots
  // must list the members in the same order as the rows.
  Extensions() {
    PBTTestMessagesRoot::registerClasses();
    std::shared_ptr<PBExtensionField>* slots[] = {&int32Ext, &stringExt, &repeatedExt, &packedExt, &childExt,
                                                  &enumExt,  &requiredExt, &setItem,   &childrenExt, &packedBool};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
      *slots[i] = std::make_shared<PBExtensionField>(&kRows[i]);
      registry.addExtension(*slots[i]);
    }
  }
};

const Extensions& ext() {
  // Built on first use and never freed, so every test shares the same field objects and registry,
  // and pointer comparisons against them hold.
  static const Extensions* extensions = new Extensions;
  return *extensions;
}

// Upper-case hex, two digits per byte with no separator; byte holds the two digits plus the
// terminator snprintf writes.
std::string hex(const PBData& data) {
  std::string text;
  char byte[4];
  for (std::uint8_t b : data.bytes()) {
    std::snprintf(byte, sizeof byte, "%02X", b);
    text += byte;
  }
  return text;
}

// Sets two ordinary fields and every extension of PBTTestAllTypes except packedBool; requiredExt
// and setItem belong to other classes. Repeated extensions go through addExtension, and message
// values are upcast to PBGeneratedMessage for the extension calls.
std::shared_ptr<PBTTestAllTypes> messageWithEveryExtension() {
  auto message = PBTTestAllTypes::message();
  message->setOptionalInt32(1);
  message->setAfterExtensions(3);
  message->setExtension(ext().int32Ext, std::int32_t{-7});
  message->setExtension(ext().stringExt, PBString::stringWithString("hi"));
  message->addExtension(ext().repeatedExt, std::uint64_t{5});
  message->addExtension(ext().repeatedExt, std::uint64_t{300});
  message->addExtension(ext().packedExt, std::int32_t{-1});
  message->addExtension(ext().packedExt, std::int32_t{2});
  auto child = Child::message();
  child->setA(9);
  message->setExtension(ext().childExt, std::static_pointer_cast<PBGeneratedMessage>(child));
  message->setExtension(ext().enumExt, std::int32_t{PBTColour_ColourInfrared});
  auto element = Child::message();
  element->setS("x");
  message->addExtension(ext().childrenExt, std::static_pointer_cast<PBGeneratedMessage>(element));
  return message;
}

}  // namespace

// The serialized length must match serializedSize, and parsing with the registry restores every
// extension with no unknown fields left over.
TEST(PBExtensionField, AMessageWithExtensionsRoundTripsAndComparesEqual) {
  auto message = messageWithEveryExtension();
  auto data = message->data();
  EXPECT_EQ(data->length(), message->serializedSize());
  auto parsed = PBTTestAllTypes::parseFromData(data, &ext().registry);
  EXPECT_TRUE(parsed->isEqual(*message));
  EXPECT_EQ(std::get<std::int32_t>(parsed->getExtension(ext().int32Ext)), -7);
  EXPECT_EQ(std::get<std::shared_ptr<PBMutableArray>>(parsed->getExtension(ext().packedExt))->count(), 2u);
  EXPECT_TRUE(parsed->unknownFields() == nullptr || parsed->unknownFields()->countOfFields() == 0);
  // Without a registry the same bytes stay unknown fields and still come back out unchanged.
  auto unknown = PBTTestAllTypes::parseFromData(data);
  EXPECT_FALSE(unknown->hasExtension(*ext().int32Ext));
  // Without the registry the extensions sit in unknown fields, so the message compares unequal;
  // reparsing its output with the registry still gives back the original.
  EXPECT_FALSE(unknown->isEqual(*message));
  auto reparsed = PBTTestAllTypes::parseFromData(unknown->data(), &ext().registry);
  EXPECT_TRUE(reparsed->isEqual(*message));
}

// Setters run out of number order, yet output is sorted by number. Worked: field 1 = 1 is 08 01;
// extension 101 gives 101 << 3 | 2 = 810, the varint AA 06, then length 01 and 'a'; 150 << 3 =
// 1200 is B0 09 followed by 07; 200 << 3 = 1600 is C0 0C followed by 03.
TEST(PBExtensionField, ExtensionsAreWrittenInFieldOrderByRange) {
  auto message = PBTTestAllTypes::message();
  message->setAfterExtensions(3);
  message->setExtension(ext().int32Ext, std::int32_t{7});
  message->setExtension(ext().stringExt, PBString::stringWithString("a"));
  message->setOptionalInt32(1);
  // field 1, extension 101, extension 150, field 200.
  EXPECT_EQ(hex(*message->data()), "0801" "AA060161" "B00907" "C00C03");
}

// An extension is checked against its extended class before storing, and the refused value leaves
// nothing set.
TEST(PBExtensionField, WrongClassIsRefusedWithItsText) {
  auto message = PBTTestAllTypes::message();
  EXPECT_TRUE(Raises([&] { message->setExtension(ext().requiredExt, std::int32_t{1}); }, "NSInvalidArgumentException",
                      "Extension PBTExtRoot_requiredExt used on wrong class (PBTTestAllTypes instead of PBTTestRequired)"));
  EXPECT_FALSE(message->hasExtension(*ext().requiredExt));
}

// Singular and repeated extensions have separate entry points, and each refuses the other kind; a
// message extension has no scalar default.
TEST(PBExtensionField, MisuseOfSingularAndRepeatedRaises) {
  auto message = PBTTestAllTypes::message();
  EXPECT_TRUE(Raises([&] { message->setExtension(ext().repeatedExt, std::uint64_t{1}); }, "NSInvalidArgumentException",
                      "Must call addExtension() for repeated types."));
  EXPECT_TRUE(Raises([&] { message->addExtension(ext().int32Ext, std::int32_t{1}); }, "NSInvalidArgumentException",
                      "Must call setExtension() for singular types."));
  EXPECT_TRUE(Raises([&] { (void)ext().childExt->defaultValue(); }, "NSInternalInconsistencyException",
                      "-defaultValue called for a message extension"));
  message->setExtension(ext().int32Ext, std::int32_t{4});
  message->setExtension(ext().int32Ext, PBFieldValue{});  // nothing clears
  EXPECT_FALSE(message->hasExtension(*ext().int32Ext));
}

// An unset string or enum extension answers its row default ("dflt", 2), and an unset repeated one
// answers monostate. An unset message extension answers an autocreated child that is the same
// object on each read and counts as set only once written.
TEST(PBExtensionField, DefaultsAndAutocreatedMessageExtensions) {
  auto message = PBTTestAllTypes::message();
  EXPECT_EQ(std::get<std::shared_ptr<PBString>>(message->getExtension(ext().stringExt))->value(), "dflt");
  EXPECT_EQ(std::get<std::int32_t>(message->getExtension(ext().enumExt)), 2);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(message->getExtension(ext().repeatedExt)));
  auto child = std::get<std::shared_ptr<PBGeneratedMessage>>(message->getExtension(ext().childExt));
  EXPECT_EQ(child, std::get<std::shared_ptr<PBGeneratedMessage>>(message->getExtension(ext().childExt)));
  EXPECT_FALSE(message->hasExtension(*ext().childExt));
  std::static_pointer_cast<Child>(child)->setA(3);
  EXPECT_TRUE(message->hasExtension(*ext().childExt));
  // After clear, an autocreated child no longer reaches the message.
  auto other = std::get<std::shared_ptr<PBGeneratedMessage>>(PBTTestAllTypes::message()->getExtension(ext().childExt));
  std::static_pointer_cast<Child>(other)->setA(1);  // its parent is gone: nothing to attach to
  auto cleared = PBTTestAllTypes::message();
  auto orphan = std::get<std::shared_ptr<PBGeneratedMessage>>(cleared->getExtension(ext().childExt));
  // clear() detaches the autocreated child, so writing it later does not set the extension again.
  cleared->clear();
  std::static_pointer_cast<Child>(orphan)->setA(1);
  EXPECT_FALSE(cleared->hasExtension(*ext().childExt));
}

// An empty packed run still writes its tag and a zero length: 5 << 3 | 2 = 42 (0x2A), then 0x00,
// filling the two-byte buffer exactly. The -2 cases also have two-byte tags; the enum's value is
// expected to take five bytes and the int32's ten.
TEST(PBExtensionField, SizesOfEmptyPackedRunsAndNegativeEnums) {
  auto empty = PBMutableArray::arrayWithValueType(PBArrayValueTypeBool);
  EXPECT_EQ(ext().packedBool->computeSerializedSizeIncludingTag(empty), 2u);
  platform::Bytes bytes(2, 0xFF);
  PBCodedOutputStream output(bytes.data(), bytes.size());
  ext().packedBool->writeValue(empty, output);
  EXPECT_EQ(bytes, (platform::Bytes{0x2A, 0x00}));
  EXPECT_EQ(ext().enumExt->computeSerializedSizeIncludingTag(std::int32_t{-2}), 2u + 5u);
  EXPECT_EQ(ext().int32Ext->computeSerializedSizeIncludingTag(std::int32_t{-2}), 2u + 10u);
}

TEST(PBExtensionField, CopyMergeAndClearCarryExtensions) {
  auto message = messageWithEveryExtension();
  // The copy is deep for repeated extensions: adding to its packed array leaves the original's at
  // two elements.
  auto copy = message->copy();
  EXPECT_TRUE(copy->isEqual(*message));
  std::get<std::shared_ptr<PBMutableArray>>(copy->getExtension(ext().packedExt))->addInt32(8);
  EXPECT_EQ(std::get<std::shared_ptr<PBMutableArray>>(message->getExtension(ext().packedExt))->count(), 2u);

  auto merged = PBTTestAllTypes::message();
  // Merging twice appends repeated values (2 + 2 = 4 for repeatedExt) and overwrites singular ones
  // with the same -7.
  merged->mergeFrom(*message);
  merged->mergeFrom(*message);
  EXPECT_EQ(std::get<std::shared_ptr<PBMutableArray>>(merged->getExtension(ext().repeatedExt))->count(), 4u);
  EXPECT_EQ(std::get<std::int32_t>(merged->getExtension(ext().int32Ext)), -7);

  // clear() removes every extension, not only the ordinary fields.
  message->clear();
  EXPECT_TRUE(message->extensionsCurrentlySet().empty());
}

// Worked bytes: 0B opens group 1 (1 << 3 | 3), 10 09 is type id 9 as field 2, 1A 02 08 05 is the
// child (a = 5) as a two-byte field 3, and 0C closes the group (1 << 3 | 4). Without the registry
// the item stays unknown but is written back byte for byte.
TEST(PBExtensionField, MessageSetItemsRoundTrip) {
  auto set = PBTTestMessageSet::message();
  auto child = Child::message();
  child->setA(5);
  set->setExtension(ext().setItem, std::static_pointer_cast<PBGeneratedMessage>(child));
  auto data = set->data();
  // Item group, type id 9, the message as field 3, end of the item.
  EXPECT_EQ(hex(*data), "0B1009" "1A020805" "0C");
  auto parsed = PBTTestMessageSet::parseFromData(data, &ext().registry);
  EXPECT_TRUE(parsed->isEqual(*set));
  auto unknown = PBTTestMessageSet::parseFromData(data);
  EXPECT_FALSE(unknown->hasExtension(*ext().setItem));
  EXPECT_EQ(hex(*unknown->data()), hex(*data));
}

// A registry maps an extended class and field number to one extension. Adding the same key again
// replaces the entry, and the same number on another class stays separate.
TEST(PBExtensionRegistry, LaterEntriesReplaceEarlierOnes) {
  PBExtensionRegistry registry;
  EXPECT_EQ(registry.getExtension(PBTTestAllTypes::descriptor().get(), 150), nullptr);
  auto first = std::make_shared<PBExtensionField>(&kRows[0]);
  auto second = std::make_shared<PBExtensionField>(&kRows[0]);
  registry.addExtension(first);
  registry.addExtension(second);
  EXPECT_EQ(registry.getExtension(PBTTestAllTypes::descriptor().get(), 150), second);
  EXPECT_EQ(registry.getExtension(PBTTestRequired::descriptor().get(), 150), nullptr);
  PBExtensionRegistry merged;
  merged.addExtension(first);
  // Merging another registry applies its entries after first, so its int32Ext replaces first for
  // PBTTestAllTypes 150.
  merged.addExtensions(&ext().registry);
  EXPECT_EQ(merged.getExtension(PBTTestAllTypes::descriptor().get(), 150), ext().int32Ext);
  EXPECT_EQ(merged.getExtension(PBTTestRequired::descriptor().get(), 150), ext().requiredExt);
}

// The later registration replaces the earlier one under the same root; both rows name the root
// PBTExtRoot, so another root finds nothing.
TEST(PBRootObject, SingletonsResolveOnTheirOwnRootOnly) {
  auto first = std::make_shared<PBExtensionField>(&kRows[1]);
  auto second = std::make_shared<PBExtensionField>(&kRows[1]);
  PBRootObject::globallyRegisterExtension(first);
  PBRootObject::globallyRegisterExtension(second);
  EXPECT_EQ(PBRootObject::extensionForSelector("PBTExtRoot", "stringExt"), second);
  EXPECT_EQ(PBRootObject::extensionForSelector("PBTOtherRoot", "stringExt"), nullptr);
}

// The empty string hashes to 0. Bytes are widened as signed chars, so "\xC3" enters as -61, which
// as uint32 is 0xFFFFFFC3 rather than 195, and the two one-byte results differ; a plain ASCII byte
// such as 'a' gives the same either way.
TEST(PBRootObject, KeyHashTakesBytesAsSigned) {
  EXPECT_EQ(PBRootExtensionKeyHash(""), 0u);
  // One byte c: h = c + (c << 10), h ^= h >> 6, then the final mix.
  auto oneByte = [](std::int32_t c) {
    // The conversion keeps the two's-complement bits, so -61 starts as 4294967235.
    std::uint32_t h = static_cast<std::uint32_t>(c);
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
  };
  EXPECT_EQ(PBRootExtensionKeyHash("\xC3"), oneByte(-61));
  EXPECT_NE(PBRootExtensionKeyHash("\xC3"), oneByte(195));
  EXPECT_EQ(PBRootExtensionKeyHash("a"), oneByte('a'));
}

// A message-set extension whose value is itself a message set, so items can nest. Ten levels parse
// and reserialize unchanged, while two hundred make parsing fail with an error and return nullptr.
TEST(PBExtensionField, NestedMessageSetItemsMeetTheNestingLimit) {
  static const PBExtensionDescription kNested = {"PBTExtRoot_nestedSet", PBTypeMessage, "PBTTestMessageSet", 10,
                                                 PBValueZero(), "PBTTestMessageSet",
                                                 PBExtensionOptionMessageSetWireFormat, nullptr};
  PBTTestMessagesRoot::registerClasses();
  PBExtensionRegistry registry;
  registry.addExtension(std::make_shared<PBExtensionField>(&kNested));
  // Each level is one item of type id 10 around the level below.
  auto nested = [](int levels) {
    platform::Bytes bytes;
    for (int i = 0; i < levels; ++i) {
      platform::Bytes item{0x0B, 0x10, 0x0A, 0x1A};
      std::uint64_t length = bytes.size();
      // The length varint carries seven bits per byte, with the high bit set while more follow. A
      // length of 130 writes 0x82 then 0x01, and the do-while still writes one 0x00 for the
      // innermost empty level.
      do {
        item.push_back(static_cast<std::uint8_t>((length & 0x7F) | (length >= 0x80 ? 0x80 : 0)));
        length >>= 7;
      } while (length != 0);
      item.insert(item.end(), bytes.begin(), bytes.end());
      item.push_back(0x0C);
      bytes = std::move(item);
    }
    return PBData::dataWithBytes(std::move(bytes));
  };
  auto shallow = PBTTestMessageSet::parseFromData(nested(10), &registry);
  EXPECT_EQ(shallow->data()->bytes(), nested(10)->bytes());
  std::optional<platform::Error> error;
  // The overload taking an error reports the failure through it and returns nullptr.
  EXPECT_EQ(PBTTestMessageSet::parseFromData(nested(200), &registry, error), nullptr);
  EXPECT_TRUE(error.has_value());
}
