// The generator: names, table rows, storage layout, text-format tables and the schema mistakes it
// refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "emitter.h"
#include "tools/testserver/command_line.h"
#include "model.h"
#include "naming.h"

namespace {

namespace fs = std::filesystem;

// Schema files in a temporary folder, loaded through a SchemaSet.
class Schemas {
 public:
  // The temporary folder is made by folder_'s initializer, and the destructor removes it.
  Schemas() = default;
  ~Schemas() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(folder_, ignored);
  }
  // Creates parent folders for nested paths such as "metrics/log.pbschema". The temporary ofstream
  // is flushed and closed at the end of the statement, before any load reads the file.
  void add(const std::string& path, const std::string& text) {
    fs::create_directories((folder_ / path).parent_path());
    std::ofstream(folder_ / path) << text;
  }
  // The returned reference belongs to set_ and is valid only while this Schemas lives.
  const pbgen::FileModel& load(const std::string& path) { return set_.load(path); }

 private:
  static fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "pbgen-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why a mutable copy of
    // the pattern is passed.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
  }

  // Declared before set_ on purpose: members are initialised in declaration order, and set_ reads
  // folder_.
  fs::path folder_ = makeFolder();
  pbgen::SchemaSet set_{{folder_.string()}};
};

// Throws std::runtime_error, not SchemaError, so a missing field shows as an unexpected exception
// in the test, not as a refused schema.
const pbgen::FieldModel& fieldNumbered(const pbgen::MessageModel& message, std::uint32_t number) {
  for (const auto& field : message.fields)
    if (field.number == number) return field;
  throw std::runtime_error("no field " + std::to_string(number));
}

// Compares full generated class names, prefix included, such as "ZVLogEvent".
const pbgen::MessageModel& messageNamed(const pbgen::FileModel& file, const std::string& className) {
  for (const auto* message : file.messages)
    if (message->className == className) return *message;
  throw std::runtime_error("no message " + className);
}

// Worked examples of each naming rule. In the last table, the count is 2, key 6 is one byte, and
// 300 takes two bytes (0xAC 0x02).
TEST(Pbgen, NamesFollowTheSchema) {
  EXPECT_EQ(pbgen::lowerCamelCase("event_time_ms"), "eventTimeMs");
  EXPECT_EQ(pbgen::lowerCamelCase("remote_host6"), "remoteHost6");
  EXPECT_EQ(pbgen::lowerCamelCase("http_2_port"), "http2Port");
  EXPECT_EQ(pbgen::upperCamelCase("LOG_HEADER_AND_NON_PRIVATE_PAYLOAD_INTERNAL"), "LogHeaderAndNonPrivatePayloadInternal");
  EXPECT_EQ(pbgen::upperCamelCase("EVDO_0"), "Evdo0");
  EXPECT_EQ(pbgen::upperCamelCase("IOS"), "Ios");
  EXPECT_EQ(pbgen::fileCamelCase("log_event-v2"), "LogEventV2");
  EXPECT_EQ(pbgen::derivedFieldTextName("testCodeArray", true, false), "test_code");
  EXPECT_EQ(pbgen::derivedFieldTextName("fooBar_p", false, false), "foo_bar");
  EXPECT_EQ(pbgen::derivedFieldTextName("itemArray", true, true), "Item");
  EXPECT_EQ(pbgen::derivedEnumValueTextName("TypeDouble"), "TYPE_DOUBLE");
  EXPECT_EQ(pbgen::compactTextFormatTable({{6, "ab"}, {300, "c"}}),
            (std::vector<std::uint8_t>{0x02, 0x06, 0x00, 'a', 'b', 0x00, 0xAC, 0x02, 0x00, 'c', 0x00}));
}

TEST(Pbgen, ResolvesRowsFlagsAndLayout) {
  Schemas schemas;
  schemas.add("metrics/log.pbschema", R"(
    syntax = "proto2";
    package vell.metrics;
    option objc_class_prefix = "ZV";
    message LogEvent {
      optional int64 event_time_ms = 1 [default = 0];
      optional sint64 timezone_offset_seconds = 15 [default = 180000];
      repeated int32 test_code = 20 [packed = true];
      optional bytes store = 4 [default = "a\001"];
      optional string tag = 2;
      optional bool is_user_initiated = 10 [default = true];
      optional Kind kind = 11;
      optional Nested nested = 12;
      repeated group Item = 13 { required int32 type_id = 2; }
      optional int32 class = 14;
      enum Kind { UNKNOWN_KIND = -1; EVDO_0 = 3; }
      message Nested { optional double value = 1 [default = -inf]; }
      extensions 1000 to max;
    })");
  // The schema declares ten fields, which the model is expected to hold as rows sorted by number.
  const pbgen::FileModel& file = schemas.load("metrics/log.pbschema");
  // The expected root class is built from the prefix "ZV", the camel-cased file stem "Log" and
  // "Root".
  EXPECT_EQ(file.rootClass, "ZVLogRoot");
  EXPECT_EQ(file.headerPath, "metrics/log.pb.h");
  const auto& event = messageNamed(file, "ZVLogEvent");
  ASSERT_EQ(event.fields.size(), 10u);
  EXPECT_EQ(event.fields.front().number, 1u);  // rows in number order
  EXPECT_EQ(event.fields.back().number, 20u);

  const auto& time = fieldNumbered(event, 1);
  EXPECT_EQ(time.accessor, "eventTimeMs");
  EXPECT_EQ(time.flags, 0x100010u);
  EXPECT_EQ(time.defaultInitializer, "{.valueInt64 = INT64_C(0)}");
  EXPECT_EQ(fieldNumbered(event, 15).defaultInitializer, "{.valueInt64 = INT64_C(180000)}");
  const auto& codes = fieldNumbered(event, 20);
  EXPECT_EQ(codes.accessor, "testCodeArray");
  EXPECT_EQ(codes.flags, 0xCu);
  EXPECT_EQ(fieldNumbered(event, 4).bytesDefault, (std::vector<std::uint8_t>{0, 0, 0, 2, 'a', 1}));
  EXPECT_EQ(fieldNumbered(event, 10).defaultInitializer, "{.valueBool = true}");
  const auto& kind = fieldNumbered(event, 11);
  EXPECT_EQ(kind.flags, 0x400010u);  // enum by name; without a default, its first value
  EXPECT_EQ(kind.defaultInitializer, "{.valueEnum = -1}");
  EXPECT_EQ(kind.enumType->className, "ZVLogEvent_Kind");
  EXPECT_EQ(fieldNumbered(event, 12).messageType->className, "ZVLogEvent_Nested");
  const auto& item = fieldNumbered(event, 13);
  EXPECT_EQ(item.accessor, "itemArray");
  EXPECT_EQ(item.messageType->className, "ZVLogEvent_Item");
  EXPECT_FALSE(item.customTextName.has_value());  // "Item" by the group rule
  const auto& reserved = fieldNumbered(event, 14);
  // "class" is a C++ keyword, so the accessor gets "_p". derivedFieldTextName drops the "_p"
  // again, which gives back "class", so no custom name is needed.
  EXPECT_EQ(reserved.accessor, "class_p");
  EXPECT_FALSE(reserved.customTextName.has_value());  // "_p" is dropped again
  // 536870912 is the exclusive end for "to max": the highest field number plus one.
  EXPECT_EQ(event.ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1000, 536870912}}));

  // Has-bit words first, slots inside the storage at their alignment, nothing overlapping.
  auto widthOf = [](const pbgen::FieldModel& field) -> std::uint64_t {
    // The test counts every object slot as 16 bytes and scalars as their C++ size.
    if (field.isObjectSlot()) return 16;
    switch (field.type) {
      case pbgen::FieldType::Bool: return 1;
      case pbgen::FieldType::Int64: case pbgen::FieldType::SInt64: case pbgen::FieldType::UInt64:
      case pbgen::FieldType::Fixed64: case pbgen::FieldType::SFixed64: case pbgen::FieldType::Double: return 8;
      default: return 4;
    }
  };
  std::map<std::uint64_t, std::uint64_t> slots;
  for (const auto& field : event.fields) {
    // 16-byte slots only need 8-byte alignment, hence the min with 8.
    EXPECT_EQ(field.offset % std::min<std::uint64_t>(widthOf(field), 8), 0u) << field.accessor;
    slots[field.offset] = widthOf(field);
  }
  // Ten has-bits fit in one 4-byte word, so slots may start at offset 4.
  std::uint64_t end = 4;  // one has-bit word for ten fields
  // std::map iterates in ascending offset order, so each slot starting at or after the previous
  // slot's end proves that no two slots overlap.
  for (const auto& [offset, width] : slots) {
    EXPECT_GE(offset, end);
    end = offset + width;
  }
  EXPECT_LE(end, event.storageSize);
  EXPECT_EQ(event.storageSize % 8, 0u);

  // Enum values: short names, and a text-format table for the one the rule gets wrong.
  const pbgen::EnumModel& kinds = *event.enums.front();
  // values[1] is EVDO_0 in declared order. Its short name "Evdo0" would map back to "EVDO0", so it
  // needs a table entry with key 1, which matches its position rather than its number 3.
  // UNKNOWN_KIND gets no entry, because "UnknownKind" maps back to "UNKNOWN_KIND".
  EXPECT_EQ(kinds.values[1].shortName, "Evdo0");
  EXPECT_EQ(kinds.values[1].cppName, "ZVLogEvent_Kind_Evdo0");
  EXPECT_EQ(kinds.textFormatTable,
            pbgen::compactTextFormatTable({{1, "EVDO_0"}}));

  // The emitted text is checked only by searching for fragments, so the surrounding formatting may
  // change freely.
  const pbgen::GeneratedFile generated = pbgen::emitFile(file);
  EXPECT_NE(generated.header.find("class ZVLogEvent final : private PBMessageStorage<" +
                                  std::to_string(event.storageSize) + ">, public PBTypedMessage<ZVLogEvent>"),
            std::string::npos);
  EXPECT_NE(generated.header.find("std::shared_ptr<PBMutableArray> testCodeArray() const;"), std::string::npos);
  EXPECT_NE(generated.source.find("{\"eventTimeMs\", 1, 0, 0x00100010u, PBTypeInt64, "), std::string::npos);
  // The -inf default must be emitted as a negated infinity expression.
  EXPECT_NE(generated.source.find("{.valueDouble = -std::numeric_limits<double>::infinity()}"), std::string::npos);
}

TEST(Pbgen, ImportsResolveTypesOfOtherFiles) {
  Schemas schemas;
  // a.pbschema sets prefix "A"; b.pbschema sets none, so its message keeps the bare name "User".
  schemas.add("a.pbschema", "package p; option objc_class_prefix = \"A\"; message Shared { optional int32 x = 1; }");
  schemas.add("b.pbschema", "package p.q; import \"a.pbschema\"; message User { optional Shared s = 1; optional p.Shared t = 2; }");
  const pbgen::FileModel& file = schemas.load("b.pbschema");
  const auto& user = messageNamed(file, "User");
  // The bare name Shared, used from package p.q, and the qualified p.Shared are both expected to
  // resolve to the imported message.
  EXPECT_EQ(fieldNumbered(user, 1).messageType->className, "AShared");
  EXPECT_EQ(fieldNumbered(user, 2).messageType->className, "AShared");
  const pbgen::GeneratedFile generated = pbgen::emitFile(file);
  // The importing file must include the imported header and register the imported root's classes.
  EXPECT_NE(generated.header.find("#include \"a.pb.h\""), std::string::npos);
  EXPECT_NE(generated.source.find("ARoot::registerClasses();"), std::string::npos);
}

TEST(Pbgen, SchemaMistakesAreRefusedWithTheirPlace) {
  struct Case {
    const char* schema;
    const char* message;
  };
  // Each message below is a fragment expected in the error text. The list mixes errors raised
  // while parsing with errors raised later during loading. "map" fails as an unsupported
  // declaration because it has no label.
  const Case cases[] = {
      {"message M { optional int32 a = 1; optional int32 b = 1; }", "field number 1 is used twice"},
      {"message M { optional int32 a = 1500; extensions 1000 to max; }", "lies in an extension range"},
      {"message M { repeated string a = 1 [packed = true]; }", "can be packed"},
      {"message M { optional M a = 1 [default = 1]; }", "have defaults"},
      {"message M { optional Missing a = 1; }", "unknown type Missing"},
      {"message M { optional int32 a = 0; }", "a field number out of range"},
      {"message M { optional int32 a = 536870912; }", "a field number out of range"},
      {"enum E { A = 1; B = 1; }", "allow_alias"},
      {"enum E { }", "has no values"},
      {"syntax = \"proto3\";", "only proto2"},
      {"option java_package = \"x\";", "unsupported file option java_package"},
      {"message M { oneof o { int32 a = 1; } }", "unsupported declaration \"oneof\""},
      {"message M { map<string, int32> m = 1; }", "unsupported declaration \"map\""},
      {"extend M { optional int32 a = 1; }", "unknown type M"},
      {"message M { extensions 10 to 20; } extend M { optional int32 a = 5; }", "lies in no extension range of M"},
      {"message M { extensions 10 to 20; } extend M { optional int32 a = 10 [default = 1]; }", "extension defaults"},
      {"message M { extensions 10 to 20; } extend M { required int32 a = 10; }", "cannot be required"},
      {"message M { extensions 10 to 20; } extend M { optional group G = 10 {} }", "group extensions"},
      {"message M { optional int32 a = 1;", "missing \"}\""},
      {"message M { optional int32 foo_bar = 1; optional int32 fooBar = 2; }", "clashes"},
      {"message M { optional int32 a = 1 [default = \"x\"]; }", "must be an integer"},
      {"message M { optional int32 a = 1 [default = 2147483648]; }", "default out of range"},
      {"message M { optional uint32 a = 1 [default = -1]; }", "default out of range"},
      {"enum E { A = 1; } message M { optional E e = 1 [default = B]; }", "must name a value of E"},
      {"message M { option message_set_wire_format = true; optional int32 a = 1; }", "message-set message"},
      {"message M { optional group lower = 1 {} }", "capital letter"},
      {"message M { optional string s = 1 [default = \"a\\0b\"]; }", "zero byte"},
      {"message M { optional int32 a = 1 } ", "expected \";\""},
      {"import \"missing.pbschema\";", "cannot find missing.pbschema"},
      {"message M { optional string s = 1 [default = \"unterminated]; }", "unterminated string"},
  };
  for (const Case& c : cases) {
    // A fresh Schemas for each case, so no file from one case can be seen by the next.
    Schemas schemas;
    schemas.add("bad.pbschema", c.schema);
    try {
      schemas.load("bad.pbschema");
      ADD_FAILURE() << "accepted: " << c.schema;
    } catch (const pbgen::SchemaError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(c.message), std::string::npos) << c.schema << " → " << text;
      // rfind with position 0 can only match at the start, so this checks that the error text
      // begins with the file's own name.
      EXPECT_EQ(text.rfind("bad.pbschema:", 0), 0u) << text;
    }
  }
}

TEST(Pbgen, ExtensionsGiveTheirRootsRegistries) {
  Schemas schemas;
  // base only declares an extension range, while ext.pbschema adds the extensions.
  schemas.add("base.pbschema", "package p; option objc_class_prefix = \"PB\"; message Opts { extensions 1000 to max; }");
  schemas.add("ext.pbschema",
              "package q; import \"base.pbschema\"; option objc_class_prefix = \"PB\";\n"
              "message Value { optional int32 a = 1; }\n"
              "extend p.Opts { optional Value my_value = 1002; repeated sint32 counts = 1003 [packed = true]; }");
  schemas.add("user.pbschema", "package r; import \"ext.pbschema\"; message Plain { optional int32 b = 1; }");
  const pbgen::FileModel& base = schemas.load("base.pbschema");
  const pbgen::FileModel& ext = schemas.load("ext.pbschema");
  const pbgen::FileModel& user = schemas.load("user.pbschema");
  EXPECT_FALSE(base.hasRegistry);
  EXPECT_TRUE(ext.hasRegistry);
  // Having a registry spreads through imports: user.pbschema declares no extensions of its own.
  EXPECT_TRUE(user.hasRegistry);  // imports a file with extensions
  ASSERT_EQ(ext.extensions.size(), 2u);
  // The expected singleton name joins the file's root class name "PBExtRoot" and the accessor with
  // "_".
  EXPECT_EQ(ext.extensions[0].singletonName, "PBExtRoot_myValue");
  EXPECT_EQ(ext.extensions[0].extendee->className, "PBOpts");
  EXPECT_EQ(ext.extensions[0].messageType->className, "PBValue");
  EXPECT_EQ(ext.extensions[1].accessor, "counts");
  EXPECT_EQ(ext.extensions[1].options, 0x4u | 0x8u);
}

TEST(Pbgen, ImportCyclesAndTypesOfUnimportedFilesAreRefused) {
  Schemas schemas;
  schemas.add("x.pbschema", "import \"y.pbschema\"; message X {}");
  schemas.add("y.pbschema", "import \"x.pbschema\"; message Y {}");
  // x and y import each other, so loading either must fail.
  EXPECT_THROW(schemas.load("x.pbschema"), pbgen::SchemaError);

  Schemas other;
  other.add("a.pbschema", "message A {}");
  other.add("b.pbschema", "import \"a.pbschema\"; message B {}");
  // C uses A, which it sees only through b. Types of a file are expected to be visible only to
  // files that import it directly.
  other.add("c.pbschema", "import \"b.pbschema\"; message C { optional A a = 1; }");
  try {
    other.load("c.pbschema");
    ADD_FAILURE() << "accepted a type of a file not imported";
  } catch (const pbgen::SchemaError& error) {
    EXPECT_NE(std::string(error.what()).find("which this file does not import"), std::string::npos) << error.what();
  }
}

TEST(PbgenProgram, TakesHelpAndRefusesACommandLineItCannotRun) {
  // Single quotes keep a program path that contains spaces as one shell word.
  const std::string program = std::string("'") + VELL_PBGEN_PROGRAM + "'";
  auto help = testserver::runCommandLine(program + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: pbgen --out"), std::string::npos) << help.output;
  struct Case {
    std::string arguments;
    std::string says;
  } cases[] = {
      {"--bogus", "pbgen: unknown option --bogus"},
      {"--out", "pbgen: --out needs a value"},
      {"some.pbschema", "pbgen: --out is required"},
  };
  for (const auto& c : cases) {
    auto run = testserver::runCommandLine(program + " " + c.arguments);
    // Each refused command line is expected to exit with 64 and to name its problem in the output.
    EXPECT_EQ(run.status, 64) << c.arguments;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

}  // namespace
