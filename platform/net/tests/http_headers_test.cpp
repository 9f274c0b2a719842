/*
 * The tests cover HttpHeaderFields: names matched regardless of case, first spellings and places
 * kept, repeated values in order, and equality over every value. They check equalsIgnoringCase on
 * letters only, and HttpUrlResponse reading the MIME type, charset and expected length from its
 * fields. The data and file input streams are also checked.
 */
#include "platform/net/http_headers.h"

#include <gtest/gtest.h>

#include "platform/net/input_stream.h"
#include "platform/net/url_response.h"

namespace platform {
namespace {

// set replaces by name ignoring case, while add appends a further value. value joins every value
// with ", ", even for Set-Cookie values that contain commas themselves. values keeps them apart.
TEST(HttpHeaderFieldsTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HttpHeaderFields fields;
  fields.set("Content-Type", "text/plain");
  fields.set("content-type", "text/html");
  fields.add("Set-Cookie", "a=1");
  fields.add("SET-COOKIE", "b=2; Expires=Wed, 09 Jun 2021 10:18:14 GMT");
  EXPECT_EQ(fields.value("CONTENT-TYPE"), "text/html");
  EXPECT_EQ(fields.fields()[0].name, "Content-Type");
  EXPECT_EQ(fields.values("set-cookie").size(), 2u);
  EXPECT_EQ(fields.value("Set-Cookie"), "a=1, b=2; Expires=Wed, 09 Jun 2021 10:18:14 GMT");
  fields.remove("CONTENT-type");
  EXPECT_FALSE(fields.contains("Content-Type"));
  // A missing name gives an empty optional, not an empty string.
  EXPECT_FALSE(fields.value("Missing"));
}

TEST(HttpHeaderFieldsTest, SetReplacesEveryValueAndFieldReadsInPlace) {
  HttpHeaderFields fields;
  fields.add("Accept", "a");
  fields.add("accept", "b");
  fields.add("Vary", "x");
  // set collapses the two "Accept" values into one and keeps the field in the first slot.
  fields.set("ACCEPT", "c");
  EXPECT_EQ(fields.values("Accept"), std::vector<std::string>{"c"});
  EXPECT_EQ(fields.value("Accept"), "c");
  EXPECT_EQ(fields.fields()[0].name, "Accept");  // keeps its place and first spelling
  // field returns a pointer into the fields, or null when the name is missing. valueCount counts
  // the first value together with any further ones.
  ASSERT_NE(fields.field("vary"), nullptr);
  EXPECT_EQ(fields.field("vary")->value, "x");
  EXPECT_EQ(fields.field("vary")->valueCount(), 1u);
  EXPECT_EQ(fields.field("Missing"), nullptr);
}

TEST(HttpHeaderFieldsTest, FurtherValuesKeepTheirOrderAndCountInEquality) {
  HttpHeaderFields fields;
  fields.add("Via", "1");
  fields.add("via", "2");
  fields.add("VIA", "3");
  std::vector<std::string> visited;
  // forEachValue visits the values in the order they were added, the same order values returns.
  fields.field("Via")->forEachValue([&](const std::string& value) { visited.push_back(value); });
  EXPECT_EQ(visited, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(fields.values("via"), visited);
  EXPECT_EQ(fields.value("Via"), "1, 2, 3");

  HttpHeaderFields other;
  other.add("Via", "1");
  other.add("Via", "2");
  // Equality compares every value, not only the first, so a missing or different further value
  // makes the fields unequal.
  EXPECT_NE(fields, other);  // a value fewer
  other.add("Via", "4");
  EXPECT_NE(fields, other);  // a further value differs
  other.set("Via", "1");
  fields.set("Via", "1");  // drops the further values
  EXPECT_EQ(fields, other);
  EXPECT_EQ(fields.values("Via"), std::vector<std::string>{"1"});
}

// Only ASCII letters match across case: other bytes 0x20 apart ("@" and "`", "[" and "{") differ.
TEST(HttpHeaderFieldsTest, EqualsIgnoringCaseMatchesLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"Content-Type", "Content-Type", true},
      {"Content-Type", "cONTENT-tYPE", true},
      {"Content-Type", "Content-Typ", false},
      {"Content-Type", "Content_Type", false},
      {"a@b", "a`b", false},
      {"x[", "X{", false},
      {"ETag", "etaG", true},
      {"ETag", "etaH", false},
  };
  // Each pair is checked in both orders, so an asymmetric comparison would show up.
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

// Repeated fields are read in their joined form. "5, 5" is no number, so the length is unknown.
// The joined type "text/html, x; charset=ISO-8859-1" yields the part before ";" as the MIME type
// and the charset lowercased.
TEST(HttpUrlResponseTest, RepeatedFieldsAreReadJoined) {
  HttpHeaderFields headers;
  headers.add("Content-Length", "5");
  headers.add("Content-Length", "5");  // "5, 5" is no length
  headers.add("Content-Type", "text/html");
  headers.add("Content-Type", "x; charset=ISO-8859-1");
  HttpUrlResponse response(*Url::parse("https://h/x"), 200, "HTTP/1.1", headers);
  EXPECT_EQ(response.expectedContentLength(), kURLResponseUnknownLength);
  EXPECT_EQ(response.mimeType(), "text/html, x");
  EXPECT_EQ(response.textEncodingName(), "iso-8859-1");
}

// The entity is read from the fields whether the response copies them or takes them over.
TEST(HttpUrlResponseTest, ReadsTheFieldsItCopiesOrTakes) {
  // The copied response gets a copy of the fields. The taken one gets them moved in, so its fields
  // can only be compared against the const original.
  const HttpHeaderFields headers{{"Content-Type", "text/plain; charset=utf-8"}, {"Content-Length", "3"}};
  HttpUrlResponse copied(*Url::parse("https://h/x"), 200, "HTTP/1.1", headers);
  HttpHeaderFields moved = headers;
  HttpUrlResponse taken(*Url::parse("https://h/x"), 200, "HTTP/2", std::move(moved));
  for (const HttpUrlResponse* response : {&copied, &taken}) {
    EXPECT_EQ(response->allHeaderFields(), headers);
    EXPECT_EQ(response->mimeType(), "text/plain");
    EXPECT_EQ(response->textEncodingName(), "utf-8");
    EXPECT_EQ(response->expectedContentLength(), 3);
  }
  EXPECT_EQ(taken.httpVersion(), "HTTP/2");
}

TEST(HttpUrlResponseTest, ReadsTypeEncodingAndLengthFromHeaders) {
  struct Case {
    HttpHeaderFields headers;
    std::optional<std::string> mime, encoding;
    std::int64_t length;
  };
  // The type and charset are lowercased, and a quoted charset loses its quotes. A non-numeric or
  // negative length, or any Content-Encoding in any position, gives -1. Spaces around a length are
  // trimmed.
  std::vector<Case> cases = {
      {{{"Content-Type", "Application/JSON; Charset=\"UTF-8\""}, {"Content-Length", "12"}}, "application/json", "utf-8", 12},
      {{{"Content-Length", "abc"}}, std::nullopt, std::nullopt, -1},
      {{{"Content-Length", "-5"}}, std::nullopt, std::nullopt, -1},
      {{{"Content-Length", "20"}, {"Content-Encoding", "gzip"}}, std::nullopt, std::nullopt, -1},
      // Names in any case and order; an encoding named before the length still voids it.
      {{{"content-encoding", "br"}, {"CONTENT-LENGTH", "7"}, {"content-type", "Text/Plain"}}, "text/plain", std::nullopt, -1},
      {{{"X-Other", "1"}, {"CONTENT-TYPE", "text/plain;charset=ASCII"}, {"content-length", " 7 "}}, "text/plain", "ascii", 7},
  };
  for (const auto& c : cases) {
    HttpUrlResponse response(*Url::parse("https://h/x"), 200, "HTTP/1.1", c.headers);
    EXPECT_EQ(response.mimeType(), c.mime);
    EXPECT_EQ(response.textEncodingName(), c.encoding);
    EXPECT_EQ(response.expectedContentLength(), c.length);
  }
}

// The six bytes are read as 4, then the remaining 2, then 0, which also moves the status to AtEnd.
TEST(InputStreamTest, DataAndFileStreamsReadToTheEnd) {
  DataInputStream data(bytesFromString("abcdef"));
  EXPECT_EQ(data.streamStatus(), StreamStatus::NotOpen);
  data.open();
  std::uint8_t buffer[4];
  EXPECT_EQ(data.read(buffer, 4), 4);
  EXPECT_TRUE(data.hasBytesAvailable());
  EXPECT_EQ(data.read(buffer, 4), 2);
  EXPECT_EQ(data.read(buffer, 4), 0);
  EXPECT_EQ(data.streamStatus(), StreamStatus::AtEnd);

  // Opening a path that does not exist sets the Error status and a stream error, and any read then
  // returns -1.
  FileInputStream missing("/nonexistent/vell-file");
  missing.open();
  EXPECT_EQ(missing.streamStatus(), StreamStatus::Error);
  ASSERT_TRUE(missing.streamError());
  EXPECT_EQ(missing.read(buffer, 4), -1);
}

}  // namespace
}  // namespace platform
