#include "platform/base/strings_table.h"

#include <gtest/gtest.h>

#include "platform/base/property_list.h"

namespace platform {
namespace {

Bytes utf16(std::u16string_view text, bool bigEndian) {
  Bytes bytes = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t unit : text) {
    std::uint8_t high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit);
    if (bigEndian) {
      bytes.push_back(high);
      bytes.push_back(low);
    } else {
      bytes.push_back(low);
      bytes.push_back(high);
    }
  }
  return bytes;
}

struct GoodCase {
  const char* name;
  Bytes input;
  StringsTable expected;
};

void PrintTo(const GoodCase& value, std::ostream* out) { *out << value.name; }

std::vector<GoodCase> goodCases() {
  return {
      {"Simple", bytesFromString(R"("SENDLET_TITLE" = "Vell";)"), {{"SENDLET_TITLE", "Vell"}}},
      {"CommentsAndSpace",
       bytesFromString("/* A comment\n over lines */\n\"a\" = \"1\"; // trailing\n\n  \"b\"\t=\t\"2\" ;\n// last"),
       {{"a", "1"}, {"b", "2"}}},
      {"Escapes",
       bytesFromString(R"("k" = "line\nnext\t\"quoted\" back\\slash \U00e9\u0041 it\'s \q";)"),
       {{"k", "line\nnext\t\"quoted\" back\\slash \xC3\xA9" "A it's q"}}},
      {"SurrogatePairEscape", bytesFromString(R"("smile" = "\UD83D\UDE00";)"), {{"smile", "\xF0\x9F\x98\x80"}}},
      {"LoneSurrogateEscape", bytesFromString(R"("bad" = "\UD83D!";)"), {{"bad", "\xEF\xBF\xBD!"}}},
      {"BareWords", bytesFromString("key = value_1.2;"), {{"key", "value_1.2"}}},
      {"KeyAlone", bytesFromString(R"("Cancel";)"), {{"Cancel", "Cancel"}}},
      {"LaterEntryWins", bytesFromString(R"("a" = "1"; "a" = "2";)"), {{"a", "2"}}},
      {"MultiLineValue", bytesFromString("\"a\" = \"one\ntwo\";"), {{"a", "one\ntwo"}}},
      {"Utf8Bom", bytesFromString("\xEF\xBB\xBF\"caf\xC3\xA9\" = \"ok\";"), {{"caf\xC3\xA9", "ok"}}},
      {"Utf16LittleEndian", utf16(u"\"caf\u00e9\" = \"\U0001F600\";", false), {{"caf\xC3\xA9", "\xF0\x9F\x98\x80"}}},
      {"Utf16BigEndian", utf16(u"\"a\" = \"b\";", true), {{"a", "b"}}},
      {"Empty", {}, {}},
      {"XmlPropertyList",
       *writePropertyList(PropertyList(PropertyList::Dictionary{{"x", PropertyList("y")}}), PropertyListFormat::Xml),
       {{"x", "y"}}},
      {"BinaryPropertyList",
       *writePropertyList(PropertyList(PropertyList::Dictionary{{"x", PropertyList("y")}}), PropertyListFormat::Binary),
       {{"x", "y"}}},
  };
}

class StringsTableGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(StringsTableGoodTest, Parses) {
  auto table = parseStringsTable(GetParam().input);
  ASSERT_TRUE(table) << table.error().description();
  EXPECT_EQ(*table, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringsTableGoodTest, ::testing::ValuesIn(goodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  Bytes input;
  std::int64_t code;
  const char* where;  // a part of the description, when it names a line
};

void PrintTo(const BadCase& value, std::ostream* out) { *out << value.name; }

std::vector<BadCase> badCases() {
  return {
      {"MissingSemicolon", bytesFromString("\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";"), kStringsTableSyntaxError,
       "line 3"},
      {"UnterminatedString", bytesFromString("\"a\" = \"1"), kStringsTableSyntaxError, "line 1"},
      {"UnterminatedComment", bytesFromString("\"a\" = \"1\"; /* no end"), kStringsTableSyntaxError, "line 1"},
      {"MissingValue", bytesFromString("\"a\" = ;"), kStringsTableSyntaxError, "line 1"},
      {"StrayCharacter", bytesFromString("\"a\" # \"b\";"), kStringsTableSyntaxError, "line 1"},
      {"InvalidUtf8", bytesFromString("\"a\" = \"\xC3\x28\";"), kStringsTableEncodingError, ""},
      {"OddUtf16", Bytes{0xFF, 0xFE, 0x41}, kStringsTableEncodingError, ""},
      {"NotStringValues",
       *writePropertyList(PropertyList(PropertyList::Dictionary{{"x", PropertyList(1)}}), PropertyListFormat::Binary),
       kStringsTableNotStringsError, ""},
      {"ArrayPropertyList", *writePropertyList(PropertyList(PropertyList::Array{}), PropertyListFormat::Xml),
       kStringsTableNotStringsError, ""},
  };
}

class StringsTableBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(StringsTableBadTest, IsAnError) {
  auto table = parseStringsTable(GetParam().input);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().domain(), kStringsTableErrorDomain);
  EXPECT_EQ(table.error().code(), GetParam().code);
  EXPECT_NE(table.error().localizedDescription().find(GetParam().where), std::string::npos)
      << table.error().localizedDescription();
}

INSTANTIATE_TEST_SUITE_P(Cases, StringsTableBadTest, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringsTableTest, DamagedPropertyListIsAPropertyListError) {
  auto table = parseStringsTable(bytesFromString("<?xml version=\"1.0\"?><plist><dict><key>a</key>"));
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().domain(), kPropertyListErrorDomain);
}

}  // namespace
}  // namespace platform
