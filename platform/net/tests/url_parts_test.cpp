/*
 * Tests that parseUrlParts gives the same scheme, host, port, explicit-port flag, path and query
 * whether it gets raw text or a parsed Url. Relative references give nullopt, and a fragment is
 * left out of the parts.
 */
#include "platform/net/url_parts.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A port of -1 is expected for the schemes that have no default port in these cases: file, ftp and
// mailto.
struct ExpectedParts {
  const char* url;
  const char* scheme;
  const char* host;
  int port;
  bool hasExplicitPort;
  const char* path;
  const char* query;
};

// from says which input form failed. A failed ASSERT returns only from this helper, so the caller
// still checks the other form.
void expectParts(const std::optional<UrlParts>& parts, const ExpectedParts& e, const char* from) {
  ASSERT_TRUE(parts.has_value()) << from << " " << e.url;
  EXPECT_EQ(parts->scheme, e.scheme) << from << " " << e.url;
  EXPECT_EQ(parts->host, e.host) << from << " " << e.url;
  EXPECT_EQ(parts->port, e.port) << from << " " << e.url;
  EXPECT_EQ(parts->hasExplicitPort, e.hasExplicitPort) << from << " " << e.url;
  EXPECT_EQ(parts->path, e.path) << from << " " << e.url;
  EXPECT_EQ(parts->query, e.query) << from << " " << e.url;
}

// Parsing the text and reading a parsed Url give the same parts.
TEST(UrlPartsTest, TextAndParsedUrlGiveTheSameParts) {
  // The cases show scheme and host made lower case; percent escapes kept in path and host; an
  // empty port ("h:") giving 80 and not explicit; IPv6 brackets removed; and port 0 counted as
  // explicit.
  const ExpectedParts cases[] = {
      {"HTTP://Ex.COM/a%20b?Q=1", "http", "ex.com", 80, false, "/a%20b", "Q=1"},
      {"https://h", "https", "h", 443, false, "", ""},
      {"https://u:p@h:8443/p?", "https", "h", 8443, true, "/p", ""},
      {"http://[2001:DB8::1]:0/", "http", "2001:db8::1", 0, true, "/", ""},
      {"http://h:/x", "http", "h", 80, false, "/x", ""},
      {"http://h%41/", "http", "h%41", 80, false, "/", ""},
      {"file:///tmp/x", "file", "", -1, false, "/tmp/x", ""},
      {"ftp://h/f", "ftp", "h", -1, false, "/f", ""},
      {"mailto:a@b", "mailto", "", -1, false, "a@b", ""},
  };
  for (const ExpectedParts& e : cases) {
    expectParts(parseUrlParts(std::string_view(e.url)), e, "text");
    auto url = Url::parse(e.url);
    ASSERT_TRUE(url.has_value()) << e.url;
    expectParts(parseUrlParts(*url), e, "Url");
  }
}

// Only absolute URLs have these parts: no relative references.
TEST(UrlPartsTest, RefusesWhatIsNotAnAbsoluteUrl) {
  // Each of these texts parses as a Url, yet parseUrlParts must refuse both the text and the Url.
  for (const char* text : {"//h/p", "/p", "p?q", "#f"}) {
    EXPECT_EQ(parseUrlParts(std::string_view(text)), std::nullopt) << text;
    auto url = Url::parse(text);
    ASSERT_TRUE(url.has_value()) << text;
    EXPECT_EQ(parseUrlParts(*url), std::nullopt) << text;
  }
}

// A fragment is not part of what is asked for: the parts are those of the URL without it.
TEST(UrlPartsTest, IgnoresAFragment) {
  // An empty trailing fragment ("#") is dropped as well.
  for (const char* text : {"http://h:8/p?q#f", "http://h:8/p?q#"}) {
    for (const auto& parts : {parseUrlParts(std::string_view(text)), parseUrlParts(*Url::parse(text))}) {
      ASSERT_TRUE(parts.has_value()) << text;
      EXPECT_EQ(parts->host, "h");
      EXPECT_EQ(parts->port, 8);
      EXPECT_EQ(parts->path, "/p");
      EXPECT_EQ(parts->query, "q");
    }
  }
}

}  // namespace
}  // namespace platform
