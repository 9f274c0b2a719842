#include "platform/base/url.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <unordered_set>

#include "platform/base/percent_encoding.h"

namespace platform {
namespace {

Url url(std::string_view text) {
  auto parsed = Url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : *Url::parse("invalid:");
}

// RFC 3986 section 5.4: every example reference resolved against the same base.
TEST(UrlTest, ResolvesTheExamplesOfRfc3986) {
  const Url base = url("http://a/b/c/d;p?q");
  const std::pair<const char*, const char*> cases[] = {
      // 5.4.1 normal examples
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // 5.4.2 abnormal examples
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},  // strict parsers keep the scheme
  };
  for (const auto& [reference, expected] : cases) {
    auto resolved = Url::parse(reference, base);
    ASSERT_TRUE(resolved.has_value()) << reference;
    EXPECT_EQ(resolved->absoluteString(), expected) << reference;
  }
}

TEST(UrlTest, ResolvingNeedsABaseWithAScheme) {
  EXPECT_EQ(url("http://h/a/b#frag").resolving(url("?q"))->absoluteString(), "http://h/a/b?q");
  EXPECT_EQ(Url::parse("", url("http://h/a/b?x#frag"))->absoluteString(), "http://h/a/b?x");
  EXPECT_EQ(url("http://h").resolving(url("x"))->absoluteString(), "http://h/x");
  EXPECT_EQ(url("http://h/a").resolving(url("//other:8080/p"))->absoluteString(), "http://other:8080/p");
  EXPECT_FALSE(url("relative/path").resolving(url("x")).has_value());
  EXPECT_FALSE(Url::parse("a b", url("http://h/")).has_value());
}

TEST(UrlTest, SplitsIntoDecodedComponents) {
  Url u = url("HTTP://User%20One:p%40ss@Ex.COM:8080/a%20b/c%2Fd?q=1&r#frag%20x");
  EXPECT_EQ(u.scheme(), "HTTP");
  EXPECT_EQ(u.user(), "User One");
  EXPECT_EQ(u.password(), "p@ss");
  EXPECT_EQ(u.host(), "Ex.COM");
  EXPECT_EQ(u.port(), 8080);
  EXPECT_EQ(u.path(), "/a b/c/d");
  EXPECT_EQ(u.encodedPath(), "/a%20b/c%2Fd");
  EXPECT_EQ(u.query(), "q=1&r");
  EXPECT_EQ(u.fragment(), "frag%20x");
  EXPECT_EQ(u.absoluteString(), "HTTP://User%20One:p%40ss@Ex.COM:8080/a%20b/c%2Fd?q=1&r#frag%20x");

  Url ipv6 = url("https://[2001:db8::1]:443/");
  EXPECT_EQ(ipv6.host(), "2001:db8::1");
  EXPECT_EQ(ipv6.port(), 443);
}

TEST(UrlTest, AbsentComponentsDifferFromEmptyOnes) {
  Url bare = url("http://h/p");
  EXPECT_EQ(bare.user(), std::nullopt);
  EXPECT_EQ(bare.password(), std::nullopt);
  EXPECT_EQ(bare.port(), std::nullopt);
  EXPECT_EQ(bare.query(), std::nullopt);
  EXPECT_EQ(bare.fragment(), std::nullopt);
  EXPECT_EQ(bare.queryItems(), std::nullopt);

  Url empty = url("http://@h:/p?#");
  EXPECT_EQ(empty.user(), "");
  EXPECT_EQ(empty.port(), std::nullopt);
  EXPECT_EQ(empty.query(), "");
  EXPECT_EQ(empty.fragment(), "");
  EXPECT_EQ(empty.queryItems(), std::vector<QueryItem>{});

  Url relative = url("../a/b?x");
  EXPECT_FALSE(relative.hasScheme());
  EXPECT_EQ(relative.scheme(), std::nullopt);
  EXPECT_EQ(relative.host(), std::nullopt);
  EXPECT_EQ(relative.path(), "../a/b");
  EXPECT_EQ(url("mailto:a@b.c").host(), std::nullopt);
}

TEST(UrlTest, RefusesInvalidText) {
  for (const char* text : {"", "http://a b/", " http://a/", "http://a/\n", "http://%zz/", "http://h/%4", "http://[::1/",
                           "http://h:99999/", "http://h:65536/", "http://\xC3\xA9.com/", "ht tp://h/", "http://h/#a#b",
                           "http://h/<x>", "1http://h/", "http://h:80x", "https://u@h.com:8443oa%2b0?q"})
    EXPECT_FALSE(Url::parse(text).has_value()) << text;
  EXPECT_EQ(url("http://h:65535/").port(), 65535);
}

TEST(UrlTest, QueryItemsAreSplitAndDecoded) {
  auto items = url("http://h/?a=1&b=&c&d=x%20y+z&e=%C3%A9&=v&f=g=h&&bad=%FF").queryItems();
  ASSERT_TRUE(items.has_value());
  const std::vector<QueryItem> expected = {
      {"a", "1"},       {"b", ""},   {"c", std::nullopt}, {"d", "x y+z"},         {"e", "\xC3\xA9"},
      {"", "v"},        {"f", "g=h"}, {"", std::nullopt},  {"bad", "%FF"},  // not UTF-8: left as written
  };
  EXPECT_EQ(*items, expected);
}

TEST(UrlTest, EqualityNormalisesSchemeAndHostCaseOnly) {
  EXPECT_EQ(url("HTTP://EXAMPLE.com/a?b#c"), url("http://example.COM/a?b#c"));
  EXPECT_NE(url("http://h/A"), url("http://h/a"));
  EXPECT_NE(url("http://h:80/"), url("http://h/"));  // a default port is not folded
  EXPECT_NE(url("http://h/%41"), url("http://h/A"));
  EXPECT_NE(url("http://User@h/"), url("http://user@h/"));  // user info keeps its case

  std::unordered_set<Url> set = {url("HTTPS://Host.Example/p"), url("https://other/")};
  EXPECT_EQ(set.count(url("https://host.example/p")), 1u);
  EXPECT_EQ(set.count(url("https://host.example/P")), 0u);
  EXPECT_EQ(url("HTTP://H/").hash(), url("http://h/").hash());
}

TEST(UrlTest, FileUrlsRoundTripPaths) {
  Url file = Url::fileUrl("/tmp/a b/caf\xC3\xA9;v=1#?%");
  EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/caf%C3%A9%3Bv=1%23%3F%25");
  EXPECT_TRUE(file.isFileUrl());
  EXPECT_EQ(file.filePath(), std::filesystem::path("/tmp/a b/caf\xC3\xA9;v=1#?%"));

  Url directory = Url::fileUrl("/var/data", true);
  EXPECT_EQ(directory.absoluteString(), "file:///var/data/");
  EXPECT_EQ(directory.filePath(), std::filesystem::path("/var/data"));
  EXPECT_EQ(Url::fileUrl("/", true).filePath(), std::filesystem::path("/"));

  // A relative path is taken from the current directory.
  EXPECT_EQ(Url::fileUrl("rel/x").filePath(), std::filesystem::current_path() / "rel/x");

  // Bytes that are not UTF-8 are still a file name.
  EXPECT_EQ(url("file:///tmp/%FF").filePath(), std::filesystem::path("/tmp/\xFF"));
  EXPECT_EQ(url("FILE://localhost/etc/hosts").filePath(), std::filesystem::path("/etc/hosts"));
  EXPECT_EQ(url("file://server/share").filePath(), std::nullopt);
  EXPECT_EQ(url("file:///a%00b").filePath(), std::nullopt);
  EXPECT_EQ(url("file:relative").filePath(), std::nullopt);
  EXPECT_EQ(url("http://h/etc/hosts").filePath(), std::nullopt);
  EXPECT_FALSE(url("http://h/").isFileUrl());
}

TEST(UrlTest, AppendingPathComponents) {
  struct Case {
    const char* base;
    const char* component;
    bool isDirectory;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/a", "b", false, "http://h/a/b"},
      {"http://h/a/", "b c", false, "http://h/a/b%20c"},
      {"http://h", "b", false, "http://h/b"},
      {"http://h/a?x=1#f", "b?c#d", false, "http://h/a/b%3Fc%23d?x=1#f"},
      {"http://h/a", "b/c", false, "http://h/a/b/c"},
      {"http://h/a", "b;v", false, "http://h/a/b%3Bv"},
      {"file:///tmp", "x", true, "file:///tmp/x/"},
      {"file:///tmp/", "", true, "file:///tmp/"},
      {"http://h/a", "", false, "http://h/a"},
      {"rel", "b:c", false, "rel/b:c"},
      {"?q", "b:c", false, "b%3Ac?q"},  // would otherwise read as a scheme
  };
  for (const Case& c : cases)
    EXPECT_EQ(url(c.base).appendingPathComponent(c.component, c.isDirectory).absoluteString(), c.expected)
        << c.base << " + " << c.component;
}

TEST(UrlTest, FormBodiesEncodeAndDecodeItems) {
  std::vector<QueryItem> items = {{"token", "a b+c/="}, {"flag", std::nullopt}, {"\xC3\xA9", ""}};
  std::string body = formUrlEncodedString(items);
  EXPECT_EQ(body, "token=a+b%2Bc%2F%3D&flag&%C3%A9=");
  EXPECT_EQ(parseFormUrlEncoded(body), items);
  EXPECT_EQ(parseFormUrlEncoded("a=1&&b=x+y&"), (std::vector<QueryItem>{{"a", "1"}, {"b", "x y"}}));
  EXPECT_EQ(parseFormUrlEncoded(""), std::vector<QueryItem>{});
  EXPECT_EQ(parseFormUrlEncoded("a=%zz"), std::nullopt);
  EXPECT_EQ(parseFormUrlEncoded("a=%C3"), std::nullopt);
}

// What every accessor reports, for comparing a Url against a fresh parse of its text.
struct Components {
  std::optional<std::string> scheme, user, password, host, encodedHost;
  std::optional<std::uint16_t> port;
  std::string path, encodedPath;
  std::optional<std::string> query, fragment;
  bool isFileUrl = false;

  friend bool operator==(const Components&, const Components&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Components& c) {
    auto show = [&out](const char* name, const auto& value) {
      out << name << "=" << (value ? std::string(*value) : std::string("<absent>")) << " ";
    };
    show("scheme", c.scheme);
    show("user", c.user);
    show("password", c.password);
    show("host", c.host);
    show("encodedHost", c.encodedHost);
    out << "port=" << (c.port ? std::to_string(*c.port) : "<absent>") << " path=" << c.path
        << " encodedPath=" << c.encodedPath << " ";
    show("query", c.query);
    show("fragment", c.fragment);
    return out << "isFileUrl=" << c.isFileUrl;
  }
};

Components componentsOf(const Url& u) {
  auto encodedHost = u.encodedHost();
  return {u.scheme(), u.user(), u.password(), u.host(),
          encodedHost ? std::optional<std::string>(*encodedHost) : std::nullopt,
          u.port(), u.path(), u.encodedPath(), u.query(), u.fragment(), u.isFileUrl()};
}

// The documented results, taken from Boost.URL's own parse of the text.
Components freshParseOf(std::string_view text) {
  auto parsed = boost::urls::parse_uri_reference(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  if (!parsed) return {};
  const boost::urls::url_view& v = *parsed;
  auto decoded = [](std::string_view encoded) {
    auto result = removingPercentEncoding(encoded);
    return result ? *result : std::string(encoded);  // invalid UTF-8 stays as written
  };
  Components c;
  if (v.has_scheme()) c.scheme = std::string(v.scheme());
  if (v.has_userinfo()) c.user = decoded(v.encoded_user());
  if (v.has_password()) c.password = decoded(v.encoded_password());
  if (v.has_authority()) {
    std::string address(v.encoded_host_address());
    if (address.starts_with('[')) address = address.substr(1, address.size() - 2);
    c.encodedHost = address;
    c.host = decoded(address);
  }
  if (v.has_port() && !v.port().empty()) c.port = v.port_number();
  c.path = decoded(v.encoded_path());
  c.encodedPath = std::string(v.encoded_path());
  if (v.has_query()) c.query = std::string(v.encoded_query());
  if (v.has_fragment()) c.fragment = std::string(v.encoded_fragment());
  if (v.has_scheme()) {
    std::string scheme(v.scheme());
    for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    c.isFileUrl = scheme == "file";
  }
  return c;
}

TEST(UrlTest, KeptComponentsMatchAFreshParse) {
  const Url base = url("http://u:p@a/b/c/d;p?q#f");
  const std::vector<Url> urls = {
      url("http://h/p"),
      url("HTTPS://User%20One:p%40ss@Ex.COM:8080/a%20b/c%2Fd?q=1&r#frag%20x"),
      url("https://[2001:DB8::1]:443/"),
      url("http://[v1.fe:x]/x"),
      url("ws://[::ffff:127.0.0.1]"),
      url("http://u:@h/"),
      url("http://:pw@h/"),
      url("http://a:b:c@h/"),
      url("http://@h:/p?#"),
      url("http://h:0080"),
      url("http://h?#"),
      url("http://h/%FF"),
      url("http://h/caf%C3%A9?x=%20#%23"),
      url("x://"),
      url("x:///"),
      url("http:"),
      url("mailto:a@b.c"),
      url("urn:x:y?z?#w?/"),
      url("//host/p?q"),
      url("//u@[::1]:99"),
      url("../a/b?x"),
      url("?q"),
      url("#f"),
      url("a"),
      url("/abs/"),
      url("a/b:c"),
      url("file:///tmp/a%20b"),
      url("FILE://localhost/etc/hosts"),
      url("File:relative"),
      *Url::parse("../g?y#s", base),
      *Url::parse("//g:81", base),
      *Url::parse("", base),
      *Url::parse("#s", base),
      *Url::parse("x:y", base),
      Url::fileUrl("/tmp/a b/c\xC3\xA9", true),
      Url::fileUrl("/"),
      url("http://h/a?x=1#f").appendingPathComponent("b c"),
      url("?q").appendingPathComponent("b:c"),
      url("http://h").appendingPathComponent("x", true),
      url("//h").appendingPathComponent("y"),
  };
  for (const Url& u : urls) {
    const std::string& text = u.absoluteString();
    EXPECT_EQ(componentsOf(u), freshParseOf(text)) << text;
    // A copy answers the same.
    Url copy = u;
    EXPECT_EQ(componentsOf(copy), componentsOf(u)) << text;
    // Parsing the text again gives an equal value.
    EXPECT_EQ(*Url::parse(text), u) << text;
  }
}

}  // namespace
}  // namespace platform
