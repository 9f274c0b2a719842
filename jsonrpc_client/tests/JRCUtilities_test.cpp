// The JSON-RPC client's small pieces: escaping, URLs with parameters, version comparison, the JSON
// reader's limits, error objects and upload parameters.
#include <gtest/gtest.h>

#include <string>

#include "jsonrpc_client/JRCErrorObject.h"
#include "jsonrpc_client/JRCJSONParser.h"
#include "jsonrpc_client/JRCUploadParameters.h"
#include "jsonrpc_client/JRCUtilities.h"
#include "jsonrpc_client/tests/JRCTestSupport.h"

namespace {

// Space becomes "+". Reserved characters such as & = + / ? are percent-escaped, the unreserved ~ .
// _ - stay, and non-ASCII goes out as its UTF-8 bytes (é is %C3%A9).
TEST(JRCUtilitiesTest, QueryParameterEscaping) {
  EXPECT_EQ(JRCUtilities::stringByURLEncodingStringParameter("a b&c=d"), "a+b%26c%3Dd");
  EXPECT_EQ(JRCUtilities::stringByURLEncodingStringParameter("~._-"), "~._-");
  EXPECT_EQ(JRCUtilities::stringByURLEncodingStringParameter("é+/?"), "%C3%A9%2B%2F%3F");
}

// Unlike the parameter encoder, this one keeps the space and other printable ASCII. It escapes
// only "%" itself, control bytes (\n is %0A, 0x7F is %7F) and bytes outside ASCII.
TEST(JRCUtilitiesTest, ByteEscapingLeavesPrintableASCIIAndEscapesPercentAndTheRest) {
  EXPECT_EQ(JRCUtilities::stringByPercentEncodingUTF8ForString("50%"), "50%25");
  EXPECT_EQ(JRCUtilities::stringByPercentEncodingUTF8ForString("a b~"), "a b~");
  EXPECT_EQ(JRCUtilities::stringByPercentEncodingUTF8ForString("\n\x7f" "é"), "%0A%7F%C3%A9");
  EXPECT_EQ(JRCUtilities::stringByPercentEncodingUTF8ForString(""), "");
}

// Names are sorted without regard to case, so "A" precedes "b". "?" starts the query unless the
// URL already has one, in which case "&" follows the existing parameters. An empty string yields
// no URL, and null parameters leave the URL unchanged.
TEST(JRCUtilitiesTest, URLWithParametersSortsNamesIgnoringCaseAndPicksTheSeparator) {
  const JRCStringDictionary parameters{{"b", "2"}, {"A", "x y"}};
  EXPECT_EQ(JRCUtilities::URLWithString("https://h.example/rpc", &parameters)->absoluteString(),
            "https://h.example/rpc?A=x+y&b=2");
  EXPECT_EQ(JRCUtilities::URLWithString("https://h.example/rpc?z=1", &parameters)->absoluteString(),
            "https://h.example/rpc?z=1&A=x+y&b=2");
  EXPECT_EQ(JRCUtilities::URLWithString("https://h.example/rpc", nullptr)->absoluteString(), "https://h.example/rpc");
  EXPECT_FALSE(JRCUtilities::URLWithString("", &parameters));
}

TEST(JRCUtilitiesTest, VersionComparison) {
  struct Case {
    std::optional<std::string> a, b;
    int expected;
  };
  // The rows show these rules. Parts compare as numbers ("1.10" > "1.9"), "2" equals "2.0.0", a
  // fifth part is ignored against a four-part version, and an empty part is skipped. A "beta"
  // suffix makes no difference, a missing version equals "0", and "-1" sorts below "0".
  const Case cases[] = {
      {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {std::nullopt, "0", 0},   {"2", "2.0.0", 0},
      {"1.2.3.4.5", "1.2.3.4", 0}, {"1..2", "1.2", 0}, {"1.2beta", "1.2", 0}, {"-1", "0", -1},
  };
  for (const auto& c : cases) {
    // Streams both versions, with "(none)" for a missing one, so a failing row can be identified.
    EXPECT_EQ(JRCUtilities::compareVersion(c.a, c.b), c.expected) << c.a.value_or("(none)") << " vs " << c.b.value_or("(none)");
  }
}

// Strings that hold numbers become typed values. Non-negative integers become unsigned, negative
// ones signed and fractions double, while a value that is already a number passes through
// unchanged.
TEST(JRCUtilitiesTest, NumbersWrittenAsStrings) {
  EXPECT_EQ(JRC_EnsureNSNumber(platform::json::Value("12")), platform::json::Value(std::uint64_t{12}));
  EXPECT_EQ(JRC_EnsureNSNumber(platform::json::Value("-3")), platform::json::Value(std::int64_t{-3}));
  EXPECT_EQ(JRC_EnsureNSNumber(platform::json::Value("1.5")), platform::json::Value(1.5));
  EXPECT_EQ(JRC_EnsureNSNumber(platform::json::Value(7)), platform::json::Value(7));
  EXPECT_EQ(JRCFrameworkVersionString(), "2.0");
}

TEST(JRCJSONParserTest, RefusesTrailingGarbageAndDeepNestingAndReportsTheError) {
  // One bracket pair deeper than kJRCJSONMaxDepth allows, while deepEnough sits exactly at the
  // limit and must still parse.
  const std::string deep = std::string(kJRCJSONMaxDepth + 1, '[') + std::string(kJRCJSONMaxDepth + 1, ']');
  const std::string deepEnough = std::string(kJRCJSONMaxDepth, '[') + std::string(kJRCJSONMaxDepth, ']');
  // Each text must fail and set the error. The texts are trailing text after a value, two values
  // in a row, over-deep nesting, an unfinished object and empty input.
  for (const std::string& text : {std::string(R"({"a":1} x)"), std::string(R"({"a":1}{"b":2})"), deep,
                                 std::string(R"({"a":)"), std::string("")}) {
    std::optional<platform::Error> error;
    // substr(0, 40) keeps the long bracket strings out of the failure message.
    EXPECT_FALSE(JRCJSONParser::objectWithString(text, &error)) << text.substr(0, 40);
    EXPECT_TRUE(error) << text.substr(0, 40);
  }
  std::optional<platform::Error> error;
  EXPECT_TRUE(JRCJSONParser::objectWithString(deepEnough, &error));
  // Whitespace before and after the value, including a trailing newline, is accepted.
  EXPECT_TRUE(JRCJSONParser::objectWithString(" [1, {\"a\": null}] \n", &error));
}

TEST(JRCJSONParserTest, WriterIsCompactOrIndentedAndLeavesTheErrorForNoValue) {
  const auto value = jsonValue(R"({"a":[1,2]})");
  EXPECT_EQ(JRCJSONParser::stringWithObject(value, false, nullptr), R"({"a":[1,2]})");
  // Indented output is recognised by the presence of any newline.
  EXPECT_NE(JRCJSONParser::stringWithObject(value, true, nullptr)->find('\n'), std::string::npos);
  std::optional<platform::Error> error;
  // With no value there is no data, yet the error stays unset, so a caller cannot tell this case
  // from a failure by the error alone.
  EXPECT_FALSE(JRCJSONParser::dataWithObject(std::nullopt, false, &error));
  EXPECT_FALSE(error);
}

// The error object becomes a platform error in the JSON-RPC domain with the object's code. The
// message sits under "error" and, in parentheses, as the failure reason. The object itself can be
// recovered from the error.
TEST(JRCErrorObjectTest, FoundationErrorCarriesCodeMessageAndTheObject) {
  auto object = JRCErrorObject::objectWithJSON(jsonObject(R"({"code":404,"message":"Not here","data":[{"x":1}]})"));
  const platform::Error error = object->foundationError();
  EXPECT_EQ(error.domain(), "com.zantor.JRCJSONRPCErrorDomain");
  EXPECT_EQ(error.code(), 404);
  EXPECT_EQ(*platform::infoValue<std::string>(error.userInfo(), "error"), "Not here");
  EXPECT_EQ(*platform::infoValue<std::string>(error.userInfo(), "NSLocalizedFailureReason"), "(Not here)");
  EXPECT_EQ(JRCErrorObject::underlyingObjectForError(error), object);
  auto data = object->data();
  ASSERT_TRUE(data.hasValue());
  // Elements of "data" are read as JRCErrorObjectData.
  EXPECT_NE((*data)->front().objectAs<JRCErrorObjectData>(), nullptr);

  const platform::Error bare = JRCErrorObject::object()->foundationError();
  EXPECT_EQ(bare.code(), 0);
  // With no code or message, the code is 0 and only one userInfo entry remains.
  EXPECT_EQ(bare.userInfo().size(), 1u);
}

// The data factory turns the background session on, while a default-constructed instance leaves it
// off. A copy keeps every value, shares the same bytes object, and changing its slug leaves the
// original alone.
TEST(JRCUploadParametersTest, FactoriesUseBackgroundSessionAndCopiesKeepAllValues) {
  auto bytes = std::make_shared<const platform::Bytes>(platform::Bytes{1, 2, 3});
  auto parameters = JRCUploadParameters::uploadParametersWithData(bytes, "image/jpeg");
  EXPECT_TRUE(parameters->useBackgroundSession());
  EXPECT_FALSE(JRCUploadParameters().useBackgroundSession());
  parameters->setSlug("photo.jpg");
  parameters->setShouldSendUploadOnly(true);
  parameters->setUploadLocationURL(platform::Url::parse("https://h.example/up/1"));
  auto copy = parameters->copy();
  EXPECT_EQ(copy->slug(), "photo.jpg");
  EXPECT_EQ(copy->data(), bytes);
  EXPECT_EQ(copy->MIMEType(), "image/jpeg");
  EXPECT_TRUE(copy->shouldSendUploadOnly());
  EXPECT_TRUE(copy->useBackgroundSession());
  EXPECT_EQ(copy->uploadLocationURL()->absoluteString(), "https://h.example/up/1");
  copy->setSlug("other");
  EXPECT_EQ(parameters->slug(), "photo.jpg");
}

}  // namespace
