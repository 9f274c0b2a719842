// What a headless web view reads from a page: the text of its <title> element and its visible text
// (tags dropped, scripts and styles skipped, the common character references decoded). No script
// runs and nothing is laid out; this is what a stand-in picture of the page shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

struct HtmlDocumentText {
  // The first <title> element's text, white space collapsed; absent when the page has none.
  std::optional<std::string> title;
  // The body's text with runs of white space collapsed to one space; block tags start a new line.
  std::string visibleText;
};

// Reads at most the first `maximumBytes` of `html`; malformed markup never fails, it reads as text.
HtmlDocumentText readHtmlDocumentText(std::string_view html, std::size_t maximumBytes = std::size_t{1} << 20);

}  // namespace platform::ui
