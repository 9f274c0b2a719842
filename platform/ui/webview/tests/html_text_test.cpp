// What the web view reads from a page: title and visible text, whatever the markup.
#include <gtest/gtest.h>

#include "platform/ui/webview/html_text.h"

namespace {

using platform::ui::readHtmlDocumentText;

// One page of markup and what the reader should return for it; `title` is std::nullopt where the
// page has no <title> element.
struct Case {
  const char* html;
  std::optional<std::string> title;
  std::string text;
};

TEST(HtmlTextTest, ReadsTitleAndVisibleText) {
  // Each row pins one rule: white space collapsed, block tags as line breaks, script and style
  // skipped, comments hidden, only the first title kept, unknown or malformed references kept as
  // written, and code points 0 and above 0x10FFFF read as U+FFFD.
  const Case cases[] = {
      {"<html><head><title> Sign  in </title></head><body><p>Hello</p><p>World</p></body></html>", "Sign in",
       "Hello\nWorld"},
      {"<title>Success code=4/abc&amp;x</title>", "Success code=4/abc&x", ""},
      {"<body>no title</body>", std::nullopt, "no title"},
      {"<body><script>document.title='x'</script>A<style>p{}</style>B</body>", std::nullopt, "AB"},
      {"<div>&#x231A; &#8986; &lt;b&gt; &bogus; &#xZZ;</div>", std::nullopt, "\u231A \u231A <b> &bogus; &#xZZ;"},
      {"<b>unterminated <i", std::nullopt, "unterminated"},
      {"<!-- <title>hidden</title> -->shown", std::nullopt, "shown"},
      {"<title>first</title><title>second</title>", "first", ""},
      {"<script>never closed", std::nullopt, ""},
      {"&#0; &#x110000;", std::nullopt, "\uFFFD \uFFFD"},
  };
  for (const auto& c : cases) {
    auto read = readHtmlDocumentText(c.html);
    // The markup goes into the failure message so a failing row can be told apart.
    EXPECT_EQ(read.title, c.title) << c.html;
    EXPECT_EQ(read.visibleText, c.text) << c.html;
  }
}

TEST(HtmlTextTest, ReadsNoMoreThanTheBound) {
  std::string html = "<title>t</title>" + std::string(100, 'a');
  // The title takes 16 bytes, so a 20-byte bound leaves 4 bytes of body and exactly four 'a's.
  EXPECT_EQ(readHtmlDocumentText(html, 20).visibleText, "aaaa");
}

}  // namespace
