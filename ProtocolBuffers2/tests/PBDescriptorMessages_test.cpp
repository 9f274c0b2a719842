// The schema-describing messages, their enumerations and the generator's option extension.
#include <gtest/gtest.h>

#include "ProtocolBuffers2/PBTextFormat.h"
#include "application_properties_options.pb.h"
#include "descriptor.pb.h"
#include "js_options.pb.h"
#include "logs_annotations.pb.h"
#include "message_set.pb.h"
#include "plain/descriptor.pb.h"
#include "plain/message_set.pb.h"
#include "tessic_descriptor.pb.h"

TEST(PBDescriptorMessages, EnumerationsAcceptExactlyTheirValues) {
  struct Case {
    bool (*isValid)(std::int32_t);
    std::vector<std::int32_t> valid;
    std::vector<std::int32_t> invalid;
  };
  // Each row checks values at and just outside the listed values; CompatibilityLevel accepts 0, 50
  // and 100 but rejects 1 and 99 in between.
  const Case cases[] = {
      {PBFieldDescriptorProto_TypeIsValidValue, {1, 9, 18}, {0, 19}},
      {PBFieldDescriptorProto_LabelIsValidValue, {1, 2, 3}, {0, 4}},
      {PBFileOptions_CompatibilityLevelIsValidValue, {0, 50, 100}, {1, 99}},
      {PBFileOptions_OptimizeModeIsValidValue, {1, 2, 3}, {0, 4}},
      {PBMethodOptions_LogLevelIsValidValue, {0, 4}, {5, -1}},
      {PBStreamOptions_TokenUnitIsValidValue, {0, 1}, {2}},
  };
  for (const Case& c : cases) {
    for (std::int32_t v : c.valid) EXPECT_TRUE(c.isValid(v)) << v;
    for (std::int32_t v : c.invalid) EXPECT_FALSE(c.isValid(v)) << v;
  }
  auto type = PBFieldDescriptorProto_TypeEnumDescriptor::enumDescriptor();
  EXPECT_EQ(type->name(), "PBFieldDescriptorProto_Type");
  // The text-format name of value 18 is the upper-case schema name, not the generated constant
  // name.
  EXPECT_EQ(type->textFormatNameForEnumValue(18), "TYPE_SINT64");
}

TEST(PBDescriptorMessages, DefaultsFollowTheSchema) {
  // A fresh message answers each accessor with a declared default, several of which are true or
  // nonzero rather than zero.
  auto file = PBFileOptions::message();
  EXPECT_EQ(file->ccApiVersion(), 2);
  EXPECT_TRUE(file->javaUseJavaproto2());
  EXPECT_EQ(file->optimizeFor(), PBFileOptions_OptimizeMode_Speed);
  EXPECT_TRUE(file->ccUtf8Verification());
  auto method = PBMethodOptions::message();
  EXPECT_EQ(method->clientLogging(), 256);
  EXPECT_EQ(method->deadline(), -1.0);
  EXPECT_EQ(method->logLevel(), PBMethodOptions_LogLevel_LogHeaderAndNonPrivatePayloadInternal);
  EXPECT_EQ(method->legacyClientInitialTokens(), -1);
  auto stream = PBStreamOptions::message();
  EXPECT_EQ(stream->securityLevel(), PBMethodOptions_SecurityLevel_None);
  EXPECT_TRUE(PBTessicFileOptions::message()->camelcaseOutputFilename());
  EXPECT_TRUE(PBFieldOptions::message()->enforceUtf8());
}

TEST(PBDescriptorMessages, ADescriptorSetRoundTrips) {
  auto set = PBFileDescriptorSet::message();
  auto file = PBFileDescriptorProto::message();
  file->setName("a.proto");
  auto message = PBDescriptorProto::message();
  message->setName("M");
  auto field = PBFieldDescriptorProto::message();
  field->setName("x");
  field->setNumber(1);
  field->setLabel(PBFieldDescriptorProto_Label_LabelRepeated);
  field->setType(PBFieldDescriptorProto_Type_TypeSint64);
  // Mutating options() of a field that was never set is expected to reach the serialized bytes,
  // because the round trip below must reproduce it.
  field->options()->setPacked(true);
  message->fieldArray()->addObject(field);
  file->messageTypeArray()->addObject(message);
  auto location = PBSourceCodeInfo_Location::message();
  location->pathArray()->addInt32(4);
  location->pathArray()->addInt32(0);
  file->sourceCodeInfo()->locationArray()->addObject(location);
  set->fileArray()->addObject(file);
  auto parsed = PBFileDescriptorSet::parseFromData(set->data());
  EXPECT_TRUE(parsed->isEqual(*set));
  // Enums print by their value names, and a nested message prints inside braces indented by two
  // spaces.
  EXPECT_EQ(*PBTextFormatForMessage(field.get()),
            "name: \"x\"\nnumber: 1\nlabel: LABEL_REPEATED\ntype: TYPE_SINT64\noptions {\n  packed: true\n}\n");
}

TEST(PBDescriptorMessages, TheGeneratorOptionIsAnExtensionOfTheFileOptions) {
  const auto& extension = PBTessicDescriptorRoot::tessicFileOptions();
  // The singleton name joins the root class and the selector with an underscore, and
  // extensionForSelector must find it under that root and under no other.
  EXPECT_EQ(extension->fieldNumber(), 1002);
  EXPECT_EQ(extension->containingType(), PBFileOptions::descriptor());
  EXPECT_EQ(extension->descriptor().singletonName(), "PBTessicDescriptorRoot_tessicFileOptions");
  EXPECT_EQ(PBRootObject::extensionForSelector("PBTessicDescriptorRoot", "tessicFileOptions"), extension);
  EXPECT_EQ(PBRootObject::extensionForSelector("PBMMessageSetRoot", "tessicFileOptions"), nullptr);

  auto options = PBFileOptions::message();
  options->setJavaPackage("p");
  auto tessic = PBTessicFileOptions::message();
  tessic->setClassPrefix("XYZ");
  options->setExtension(extension, std::static_pointer_cast<PBGeneratedMessage>(tessic));
  // Without the registry, field 1002 could not be recognised as this extension.
  auto parsed = PBFileOptions::parseFromData(options->data(), PBTessicDescriptorRoot::extensionRegistry());
  EXPECT_TRUE(parsed->isEqual(*options));
  // An extension prints under its field number, with its singleton name in a trailing comment.
  EXPECT_EQ(*PBTextFormatForMessage(parsed.get()),
            "java_package: \"p\"\n1002 {  # [PBTessicDescriptorRoot_tessicFileOptions]\n  class_prefix: \"XYZ\"\n}\n");

  // The message set's root merges the generator option's registry; the descriptor root has none.
  EXPECT_EQ(PBMMessageSetRoot::extensionRegistry()->getExtension(PBFileOptions::descriptor().get(), 1002), extension);
  EXPECT_EQ(PBDescriptorRoot::extensionRegistry(), nullptr);
  auto ranges = PBMMessageSet::descriptor()->rangeList();
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0]->start(), 4u);
  // The message set's single extension range runs from 4 up to 2147483647.
  EXPECT_EQ(ranges[0]->end(), 2147483647u);
  EXPECT_TRUE(PBMMessageSet::descriptor()->isWireFormat());
}

TEST(PBDescriptorMessages, OptionExtensionsAreRegisteredUnderTheirNames) {
  const std::vector<std::pair<const std::shared_ptr<PBExtensionField>*, const char*>> singletons = {
      {&PBApplicationPropertiesOptionsRoot::ignoreForApplicationProperties(),
       "PBApplicationPropertiesOptionsRoot_ignoreForApplicationProperties"},
      {&JsOptionsRoot::encoding(), "JsOptionsRoot_encoding"},
      {&JsOptionsRoot::builder(), "JsOptionsRoot_builder"},
      {&JsOptionsRoot::jsNamespace(), "JsOptionsRoot_jsNamespace"},
      {&LOGSLogsAnnotationsRoot::idType(), "LOGSLogsAnnotationsRoot_idType"},
      {&LOGSLogsAnnotationsRoot::msgDetails(), "LOGSLogsAnnotationsRoot_msgDetails"},
      {&LOGSLogsAnnotationsRoot::fileVettedForLogsAnnotations(), "LOGSLogsAnnotationsRoot_fileVettedForLogsAnnotations"},
  };
  // Splitting at the first underscore works because none of these root names contains one.
  for (const auto& [extension, name] : singletons) {
    EXPECT_EQ((*extension)->descriptor().singletonName(), name);
    const std::string text = name;
    const auto underscore = text.find('_');
    EXPECT_EQ(PBRootObject::extensionForSelector(text.substr(0, underscore), text.substr(underscore + 1)), *extension);
  }
  // 17701 extends three option messages at once; each keeps its own.
  const PBExtensionRegistry* js = JsOptionsRoot::extensionRegistry();
  EXPECT_EQ(js->getExtension(PBFieldOptions::descriptor().get(), 17701), JsOptionsRoot::encoding());
  EXPECT_EQ(js->getExtension(PBMessageOptions::descriptor().get(), 17701), JsOptionsRoot::messageId());
  EXPECT_EQ(js->getExtension(PBFileOptions::descriptor().get(), 17701), JsOptionsRoot::responseProto());
  EXPECT_EQ(js->getExtension(PBFileOptions::descriptor().get(), 1002), nullptr);  // imports no generator option
  const PBExtensionRegistry* logs = LOGSLogsAnnotationsRoot::extensionRegistry();
  // The logs registry includes extension 1002, which the JS registry lacks.
  EXPECT_EQ(logs->getExtension(PBFileOptions::descriptor().get(), 1002), PBTessicDescriptorRoot::tessicFileOptions());
  EXPECT_EQ(PBApplicationPropertiesOptionsRoot::extensionRegistry()->getExtension(PBFieldOptions::descriptor().get(),
                                                                                  102879280),
            PBApplicationPropertiesOptionsRoot::ignoreForApplicationProperties());
}

TEST(PBDescriptorMessages, OptionExtensionEnumerations) {
  for (std::int32_t v : {0, 1, 2, 100}) EXPECT_TRUE(JsTypeIsValidValue(v)) << v;
  for (std::int32_t v : {3, 99, 101, -1}) EXPECT_FALSE(JsTypeIsValidValue(v)) << v;
  // Counts every accepted value from -1 to 300; 45 are valid.
  int valid = 0;
  for (std::int32_t v = -1; v <= 300; ++v) valid += LOGSIdentifierTypeIsValidValue(v) ? 1 : 0;
  EXPECT_EQ(valid, 45);
  // Of these probes only 16 and 20 are accepted.
  for (std::int32_t v : {16, 17, 19, 20, 25, 29, 36, 49, 58, 99, 101, 199, 208})
    EXPECT_EQ(LOGSIdentifierTypeIsValidValue(v), v == 16 || v == 20) << v;
}

TEST(PBDescriptorMessages, FieldOptionsCarryAnnotationsThroughTheWire) {
  auto options = PBFieldOptions::message();
  options->setPacked(true);
  options->setExtension(LOGSLogsAnnotationsRoot::idType(), std::int32_t{LOGSIdentifierType_EmailAddress});
  options->setExtension(LOGSLogsAnnotationsRoot::maxRecursionDepth(), std::int32_t{3});
  auto parsed = PBFieldOptions::parseFromData(options->data(), LOGSLogsAnnotationsRoot::extensionRegistry());
  EXPECT_TRUE(parsed->isEqual(*options));
  // Extension values print as raw numbers under their field numbers, with each name in a comment.
  EXPECT_EQ(*PBTextFormatForMessage(parsed.get()),
            "packed: true\n"
            "21713708: 13  # [LOGSLogsAnnotationsRoot_idType]\n"
            "53697879: 3  # [LOGSLogsAnnotationsRoot_maxRecursionDepth]\n");
  // A registry without them keeps the values as unknown fields.
  auto plain = PBFieldOptions::parseFromData(options->data(), JsOptionsRoot::extensionRegistry());
  EXPECT_TRUE(plain->extensionsCurrentlySet().empty());
  // The unknown fields are written back unchanged, so the bytes match the original exactly.
  EXPECT_EQ(plain->data()->bytes(), options->data()->bytes());
}

TEST(PBDescriptorMessages, TheUnprefixedCopyHasItsOwnExtras) {
  // The unprefixed copy of the root classes registers no extensions.
  EXPECT_EQ(DescriptorRoot::extensionRegistry(), nullptr);
  EXPECT_EQ(MessageSetRoot::extensionRegistry(), nullptr);
  EXPECT_EQ(MethodOptions::message()->legacyTokenUnit(), MethodOptions_TokenUnit_Byte);
  EXPECT_TRUE(FileOptions::message()->ccDeprecatedMapsImplementation());
  // This copy's FileOptions has no field 38.
  EXPECT_EQ(FileOptions::descriptor()->fieldWithNumber(38), nullptr);
  auto oneof = OneofDescriptorProto::message();
  oneof->options()->uninterpretedOptionArray()->addObject(UninterpretedOption::message());
  // Adding an uninterpreted option through options() is enough for hasOptions to report true.
  EXPECT_TRUE(oneof->hasOptions());
  auto info = GeneratedCodeInfo::message();
  auto annotation = GeneratedCodeInfo_Annotation::message();
  annotation->pathArray()->addInt32(1);
  annotation->setBegin(2);
  info->annotationArray()->addObject(annotation);
  EXPECT_TRUE(GeneratedCodeInfo::parseFromData(info->data())->isEqual(*info));
}

TEST(PBDescriptorMessages, TheGroupMessageSetPrintsItsItems) {
  auto set = MessageSet::message();
  auto item = MessageSet_Item::message();
  item->setTypeId(4);
  item->setMessage_p("m");  // "message" is the class-level constructor
  set->itemArray()->addObject(item);
  // The group prints under its type name, Item, with its fields indented inside.
  EXPECT_EQ(*PBTextFormatForMessage(set.get()), "Item {\n  type_id: 4\n  message: \"m\"\n}\n");
  // The same bytes as a message-set item, which the message-set message keeps as unknown fields.
  EXPECT_EQ(set->data()->bytes(), (platform::Bytes{0x0B, 0x10, 0x04, 0x1A, 0x01, 'm', 0x0C}));
  auto asSet = PBMMessageSet::parseFromData(set->data());
  // Reading the same bytes as a PBMMessageSet and writing them back changes nothing.
  EXPECT_EQ(asSet->data()->bytes(), set->data()->bytes());
}
