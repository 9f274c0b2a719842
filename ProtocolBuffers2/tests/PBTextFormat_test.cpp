// The text format and description of messages, their extensions and unknown fields.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "ProtocolBuffers2/PBExtensionField.h"
#include "ProtocolBuffers2/PBTextFormat.h"
#include "ProtocPeer.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

// The message comes in by reference and so is never null, which lets the optional text be read
// without a check; only a null pointer yields no text, as the sample-message test shows.
std::string textOf(const PBGeneratedMessage& message) { return *PBTextFormatForMessage(&message); }

// Three extensions of PBTTestAllTypes at numbers 100, 150 and 160: a single int32, a repeated
// string and a PBTTestAllTypes_Child message, whose names and numbers reappear in the text the
// extensions test expects.
const PBExtensionDescription kTextRows[] = {
    {"PBTTextRoot_low", PBTypeInt32, "PBTTestAllTypes", 100, PBValueZero(), nullptr, 0, nullptr},
    {"PBTTextRoot_strings", PBTypeString, "PBTTestAllTypes", 150, PBValueZero(), nullptr, PBExtensionOptionRepeated,
     nullptr},
    {"PBTTextRoot_child", PBTypeMessage, "PBTTestAllTypes", 160, PBValueZero(), "PBTTestAllTypes_Child", 0, nullptr},
};

// Registers the test message classes once, before any field is made from the rows, and builds the
// three fields on the first call only; the vector is made with new and never deleted, and `i` must
// be below 3 because operator[] does no bounds check.
std::shared_ptr<PBExtensionField> textExtension(std::size_t i) {
  static const auto* fields = [] {
    PBTTestMessagesRoot::registerClasses();
    auto* made = new std::vector<std::shared_ptr<PBExtensionField>>;
    for (const auto& row : kTextRows) made->push_back(std::make_shared<PBExtensionField>(&row));
    return made;
  }();
  return (*fields)[i];
}

// The verifier for the nameless class's enum field accepts every int32, so no value set there is
// refused by it.
bool anyValue(std::int32_t) { return true; }

// A hand-made class whose fields have no text-format name and whose enum field has no
// enumeration descriptor, as tables without that information describe them.
const PBMessageFieldDescription kNamelessFields[] = {
    {"", 1, 0, PBFieldFlagOptional, PBTypeInt32, 4, nullptr, PBValueZero(), {.className = nullptr}},
    {"", 2, 1, PBFieldFlagRepeated, PBTypeInt32, 16, nullptr, PBValueZero(), {.className = nullptr}},
    {"mood", 3, 2, PBFieldFlagOptional, PBTypeEnum, 8, nullptr, PBValueZero(), {.enumVerifier = anyValue}},
};

// Base classes are built in declaration order, so the private PBMessageStorage<32> exists before
// its messageStorageBytes_ is handed to PBTypedMessage; the 32 must match the storage size passed
// to allocDescriptorForClass.
class Nameless final : private PBMessageStorage<32>, public PBTypedMessage<Nameless> {
 public:
  Nameless() : PBTypedMessage<Nameless>(*descriptor(), messageStorageBytes_) {}
  static std::shared_ptr<PBDescriptor> descriptor();
};

std::shared_ptr<PBGeneratedMessage> newNameless() { return std::make_shared<Nameless>(); }
// The class record ties the name PBTNameless to the descriptor function and the factory, and the
// descriptor below points back at this record.
const PBClass kNamelessClass{"PBTNameless", &Nameless::descriptor, nullptr, &newNameless};

// A function-local static, so the descriptor is built once, on the first call, from the three
// field rows with 32 bytes of storage.
std::shared_ptr<PBDescriptor> Nameless::descriptor() {
  static const auto descriptor = PBDescriptor::allocDescriptorForClass(
      &kNamelessClass, nullptr, kNamelessFields, std::size(kNamelessFields), nullptr, 0, nullptr, 0, 32, false);
  return descriptor;
}

}  // namespace

// A field with an empty name prints its number followed by a comment holding that empty name ("1:
// 5  # "); a repeated one puts the comment on its own line ahead of its values; the enum field
// without a descriptor prints its number with a note.
TEST(PBTextFormat, FieldsWithoutNamesPrintTheirNumbers) {
  auto message = std::make_shared<Nameless>();
  message->setValueForField(message->fieldAt(0), std::int32_t{5});
  EXPECT_EQ(textOf(*message), "1: 5  # \n");
  auto values = PBMutableArray::arrayWithValueType(PBArrayValueTypeInt32);
  values->addInt32(7);
  values->addInt32(8);
  message->setValueForField(message->fieldAt(1), values);
  message->setValueForField(message->fieldAt(2), std::int32_t{4});
  EXPECT_EQ(textOf(*message),
            "1: 5  # \n"
            "# \n"
            "2: 7\n"
            "2: 8\n"
            "mood: 4  # EnumDescriptors not generated\n");
}

TEST(PBTextFormat, TheSampleMessagePrintsItsFourLines) {
  auto message = PBTTextSample::message();
  message->setCount(5);
  message->child()->setName("a\"b");
  EXPECT_EQ(textOf(*message), "count: 5\nchild {\n  name: \"a\\\"b\"\n}\n");
  const std::string address = PBAddressString(message.get());
  // The address string of this very message is part of the description, which indents the text
  // four more spaces inside braces.
  EXPECT_EQ(message->description(),
            "<PBTTextSample " + address + ">: {\n    count: 5\n    child {\n      name: \"a\\\"b\"\n    }\n}");
  EXPECT_EQ(PBTextFormatForMessage(nullptr), std::nullopt);
}

// Printing follows the has bit, not the value: 0 equals the default yet prints while set, and
// clearing the bit hides it.
TEST(PBTextFormat, HasBitsDecideWhatIsPrinted) {
  auto message = PBTTestFewFields::message();
  message->setOptionalInt32(0);  // the default, but set
  EXPECT_EQ(textOf(*message), "optional_int32: 0\n");
  message->setHasOptionalInt32(false);
  EXPECT_EQ(textOf(*message), "");
}

// Going by the expected strings, a float prints with six significant digits (3.14159274f gives
// 3.14159), bytes with octal escapes, an unknown enum value 99 as a number with a note, and a
// group under its type name.
TEST(PBTextFormat, ValuesOfEachKind) {
  struct Case {
    std::function<void(PBTTestAllTypes&)> set;
    const char* text;
  };
  const Case cases[] = {
      {[](auto& m) { m.setOptionalFloat(3.14159274f); }, "optional_float: 3.14159\n"},
      {[](auto& m) { m.setOptionalDouble(0.1); }, "optional_double: 0.1\n"},
      {[](auto& m) { m.setOptionalDouble(1e20); }, "optional_double: 1e+20\n"},
      {[](auto& m) { m.setOptionalInt64(-5); }, "optional_int64: -5\n"},
      {[](auto& m) { m.setOptionalUint64(18446744073709551615u); }, "optional_uint64: 18446744073709551615\n"},
      {[](auto& m) { m.setOptionalFixed32(4294967295u); }, "optional_fixed32: 4294967295\n"},
      {[](auto& m) { m.setOptionalBytes(PBData::dataWithBytes(platform::Bytes{0, 'a', 0xFF})); },
       "optional_bytes: \"\\000a\\377\"\n"},
      {[](auto& m) { m.setColour(PBTColour_ColourBlue); }, "colour: COLOUR_BLUE\n"},
      {[](auto& m) { m.setColour(static_cast<PBTColour>(99)); },
       "colour: 99  # EnumValueDescriptor names not generated\n"},
      {[](auto& m) {
         auto bools = PBMutableArray::arrayWithValueType(PBArrayValueTypeBool);
         bools->addBool(true);
         bools->addBool(false);
         m.setPackedBoolArray(bools);
       },
       "packed_bool: true\npacked_bool: false\n"},
      {[](auto& m) { m.optionalGroup()->setGroupA(1); }, "OptionalGroup {\n  group_a: 1\n}\n"},
      {[](auto& m) { m.setHttp2Port(80); }, "http_2_port: 80\n"},
  };
  // A fresh message per case keeps a field set in one case out of the next.
  for (const Case& c : cases) {
    auto message = PBTTestAllTypes::message();
    c.set(*message);
    EXPECT_EQ(textOf(*message), c.text);
  }
}

TEST(PBTextFormat, NumbersIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale(…, nullptr) only queries, and its answer is copied because a later setlocale call
  // may overwrite the string it points to.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale here";
  auto message = PBTTestAllTypes::message();
  message->setOptionalDouble(0.5);
  const std::string text = textOf(*message);
  // The locale goes back before the check, so a failing expectation still leaves the process as it
  // was.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "optional_double: 0.5\n");
}

// Extensions 100 to 160 print between optional_int32 and after_extensions, under their numbers,
// with the extension name as a comment.
TEST(PBTextFormat, ExtensionsPrintInTheirRangeUnderTheirNumbers) {
  auto message = PBTTestAllTypes::message();
  message->setOptionalInt32(1);
  message->setAfterExtensions(2);
  message->setExtension(textExtension(0), std::int32_t{7});
  message->addExtension(textExtension(1), PBString::stringWithString("x"));
  message->addExtension(textExtension(1), PBString::stringWithString("y"));
  auto child = PBTTestAllTypes_Child::message();
  child->setA(3);
  message->setExtension(textExtension(2), std::static_pointer_cast<PBGeneratedMessage>(child));
  EXPECT_EQ(textOf(*message),
            "optional_int32: 1\n"
            "100: 7  # [PBTTextRoot_low]\n"
            "# [PBTTextRoot_strings]\n"
            "150: \"x\"\n"
            "150: \"y\"\n"
            "160 {  # [PBTTextRoot_child]\n"
            "  a: 3\n"
            "}\n"
            "after_extensions: 2\n");
}

TEST(PBTextFormat, UnknownFieldsComeLast) {
  // "B0 06" is the varint 816 = 102 × 8 + 0, so field 102 holds varint 7, which PBTTestFewFields
  // does not know and prints after the marker.
  auto message = PBTTestFewFields::parseFromData(HexData("08 01 B0 06 07"));
  const std::string text = textOf(*message);
  // rfind with position 0 finds the prefix only at the start, so this checks the text begins with
  // it.
  EXPECT_EQ(text.rfind("optional_int32: 1\n# --- Unknown fields ---\n", 0), 0u) << text;
  EXPECT_NE(text.find("102"), std::string::npos) << text;
}

// protoc decoding our bytes must give exactly our text, including the escapes for tab, quote and
// backslash.
TEST(PBTextFormat, PlainMessagesPrintAsProtocPrintsThem) {
  auto sample = PBTTextSample::message();
  sample->setCount(-12);
  sample->child()->setName("tab\there \"quoted\" back\\slash");
  EXPECT_EQ(textOf(*sample), ProtocDecode("vell.pbtest.TextSample", sample->data()->bytes(), "test_messages.pbschema"));
  auto few = PBTTestFewFields::message();
  few->setOptionalInt32(7);
  few->setColour(PBTColour_ColourInfrared);
  EXPECT_EQ(textOf(*few), ProtocDecode("vell.pbtest.TestFewFields", few->data()->bytes(), "test_messages.pbschema"));
}
