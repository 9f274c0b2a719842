// A forgiving single pass over HTML: enough of the tokenizer to find tags, skip raw-text elements and
// decode character references, never more (no tree, no scripts).
#include "platform/ui/webview/html_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>


namespace platform::ui {

namespace {

// Extracts a document's visible text and its first title from HTML in one forward scan. Text
// between tags has its character references decoded. It then goes to the title buffer, is dropped
// inside head, or has its white space collapsed into the body text. Comments and the contents of
// script and style are skipped, block tags force a line break, and every other tag simply
// disappears. The helpers only transform strings; readHtmlDocumentText holds all the state
// (position, title and head flags) and trims both results at the end.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
  // Zero, values past the Unicode range and surrogate halves become U+FFFD, so the output is
  // always valid UTF-8; for example, 0xA0 is written as the two bytes C2 A0.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the references in `text`; an unknown or unterminated one stays as it is.
std::string decodeReferences(std::string_view text) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // A reference counts only if its ';' is at most 10 characters after the '&', which allows a
    // name of up to 9 characters. Otherwise the '&' is copied and the scan continues from the next
    // character.
    auto end = text.find(';', i);
    if (end == std::string_view::npos || end - i > 10) {
      out += '&';
      continue;
    }
    auto name = text.substr(i + 1, end - i - 1);
    std::optional<std::uint32_t> cp;
    // Numeric form: '&#65;' and '&#x41;' both give 'A'. A bare '&#;' has a one-character name,
    // falls to the named branch and stays as written; '&#x;' has no digits and also stays.
    if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      auto digits = name.substr(hex ? 2 : 1);
      std::uint32_t value = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                      : -1;
        // Stops once the value already exceeds the Unicode range, which leaves the reference as
        // written. A value that crosses the range only on its last digit is still decoded, to
        // U+FFFD, and value * 16 + 15 cannot overflow 32 bits at that point.
        if (d < 0 || value > 0x10FFFF) {
          ok = false;
          break;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (ok) cp = value;
    } else {
      for (auto& [known, value] : kNamed) {
        // Names match case-sensitively, so '&AMP;' stays as written.
        if (name == known) cp = value;
      }
    }
    if (!cp) {
      out += '&';
      continue;
    }
    appendCodePoint(out, *cp);
    // Moves to the ';', which the loop's increment then steps past.
    i = end;
  }
  return out;
}

// Appends `text` with white space collapsed into `out`.
void appendCollapsed(std::string& out, std::string_view text) {
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A run of white space becomes one space, and no space is written at the start or right
      // after a space or line break.
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else {
      out += c;
    }
  }
}

void newLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

bool isBlockTag(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li",
                                                 "tr", "form", "table", "ul", "ol", "section", "header", "footer",
                                                 "button", "label", "hr"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\n')) ++start;
  return text.substr(start);
}

}  // namespace

HtmlDocumentText readHtmlDocumentText(std::string_view html, std::size_t maximumBytes) {
  // Anything past maximumBytes is ignored, even in the middle of a tag or a reference.
  html = html.substr(0, std::min(html.size(), maximumBytes));
  HtmlDocumentText result;
  std::string text;
  std::string titleText;
  bool inTitle = false;
  bool inHead = false;
  std::size_t i = 0;
  while (i < html.size()) {
    auto open = html.find('<', i);
    auto chunk = html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i);
    auto decoded = decodeReferences(chunk);
    // Title text is kept raw here and collapsed when the title closes; other text inside head is
    // dropped.
    if (inTitle) titleText += decoded;
    else if (!inHead) appendCollapsed(text, decoded);
    if (open == std::string_view::npos) break;
    if (html.substr(open, 4) == "<!--") {
      auto close = html.find("-->", open + 4);
      // An unterminated comment hides the rest of the document.
      i = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    auto close = html.find('>', open + 1);
    if (close == std::string_view::npos) break;  // an unterminated tag ends the document
    auto tag = html.substr(open + 1, close - open - 1);
    bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameEnd])) || tag[nameEnd] == '-')) ++nameEnd;
    auto name = lower(tag.substr(0, nameEnd));
    i = close + 1;
    if (!closing && (name == "script" || name == "style")) {
      // Raw text: skipped up to its end tag.
      auto end = lower(html.substr(i)).find("</" + name);
      if (end == std::string::npos) break;
      i += end;
      continue;
    }
    if (name == "title") {
      // Every title's text is hidden; the first one is the document's.
      if (!closing) inTitle = true;
      // A closing title with no open one does nothing; a later title is collapsed but not stored.
      if (closing && inTitle) {
        inTitle = false;
        std::string collapsed;
        appendCollapsed(collapsed, titleText);
        if (!result.title) result.title = trimmed(collapsed);
        titleText.clear();
      }
      continue;
    }
    // The opening and the closing head tag both set the flag, so body text after </head> is kept
    // again.
    if (name == "head") inHead = !closing;
    // Closing block tags break lines too, so '</p>' does as well as '<p>'.
    if (isBlockTag(name)) newLine(text);
  }
  result.visibleText = trimmed(text);
  return result;
}

}  // namespace platform::ui
