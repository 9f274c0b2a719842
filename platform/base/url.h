// URLs as values: parsing of RFC 3986 URI references, resolution against a base URL, file URLs and
// query items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One name/value pair of a query or of a form body. A piece without "=" has no value (nullopt),
// which differs from "name=" (an empty value).
struct QueryItem {
  std::string name;
  std::optional<std::string> value;

  friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

// An absolute URL or a relative reference, kept as its text with the places of its components,
// found by the one parse that made the value (accessors read them without parsing again). The text
// is always valid RFC 3986 syntax: Url values only come from parse(), resolution and the builders
// below.
class Url {
 public:
  // Parses an absolute URL ("https://host/path") or a relative reference ("../a?b"). Nullopt for
  // text outside RFC 3986's grammar (spaces, non-ASCII characters, malformed escapes), for an
  // empty text and for a port above 65535.
  static std::optional<Url> parse(std::string_view text);

  // Parses `text` as a reference and resolves it against `base` (RFC 3986 section 5.2); the empty
  // reference gives the base without its fragment. Nullopt when `text` does not parse or `base` has
  // no scheme.
  static std::optional<Url> parse(std::string_view text, const Url& base);

  // "file://" followed by the percent-encoded absolute path. A relative path is taken relative to
  // the current directory; `isDirectory` ends the URL's path with "/".
  static Url fileUrl(const std::filesystem::path& path, bool isDirectory = false);

  // `reference` resolved against this URL (RFC 3986 section 5.2). Nullopt when this URL has no
  // scheme (only absolute URLs can be a base).
  std::optional<Url> resolving(const Url& reference) const;

  // The whole URL as text, as it was parsed or resolved.
  const std::string& absoluteString() const { return text_; }
  bool hasScheme() const;

  // Components. scheme, host, query and fragment are as written (no case change); user, password,
  // host and path are percent-decoded, but stay as written when the decoded bytes would not be
  // valid UTF-8. An IP-literal host comes without its brackets. Nullopt means the component is
  // absent ("http://h/" has no query; "http://h/?" has an empty one).
  std::optional<std::string> scheme() const;
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  std::optional<std::string> host() const;
  std::optional<std::uint16_t> port() const;
  std::string path() const;
  std::string encodedPath() const;
  std::optional<std::string> query() const;
  std::optional<std::string> fragment() const;
  // The host as written (escapes kept, no case change), an IP literal without its brackets;
  // nullopt when there is no authority. Points into this Url's text.
  std::optional<std::string_view> encodedHost() const;

  // The query split at "&" and each piece at its first "=", names and values percent-decoded ("+"
  // stays "+"). Nullopt when the URL has no query; an empty query gives no items.
  std::optional<std::vector<QueryItem>> queryItems() const;

  // Whether the scheme is "file" (any case).
  bool isFileUrl() const;
  // The decoded path of a file URL on this machine (no host, or "localhost") without a trailing
  // "/". Nullopt for other URLs and for a path that is not absolute or holds a NUL byte.
  std::optional<std::filesystem::path> filePath() const;

  // This URL with `component` added to its path after a "/" (unless the path already ends in one),
  // percent-encoded for a path; "/" in `component` separates further segments. Query and fragment
  // are kept. `isDirectory` ends the path with "/".
  Url appendingPathComponent(std::string_view component, bool isDirectory = false) const;

  // Equal when the absolute strings are equal once scheme and host are lower-cased. A default port
  // written out ("http://h:80/") differs from an absent one, as does any other spelling difference.
  friend bool operator==(const Url& a, const Url& b);
  std::size_t hash() const;

 private:
  // Where each component sits in text_ (encoded, delimiters excluded). The delimiters that follow
  // tell what is present: a ':' at hostEnd_ starts a port, a '?' at pathEnd_ a query, a '#' at
  // queryEnd_ a fragment, a ':' at userEnd_ a password.
  struct Layout {
    std::size_t schemeEnd = 0;  // length of the scheme; 0 when there is none (a scheme is never empty)
    std::size_t userEnd = 0;    // the user runs from the authority's start to here
    std::size_t hostBegin = 0;  // the host as written, an IP literal with its brackets
    std::size_t hostEnd = 0;
    std::size_t pathBegin = 0;  // also where the authority ends
    std::size_t pathEnd = 0;
    std::size_t queryEnd = 0;
    bool hasAuthority = false;
    bool hasUserinfo = false;
  };

  Url(std::string text, const Layout& layout) : text_(std::move(text)), layout_(layout) {}
  // The components as written, pointing into text_; nullopt when absent.
  std::string_view slice(std::size_t begin, std::size_t end) const;
  std::size_t authorityBegin() const;
  std::optional<std::string_view> schemeView() const;
  std::optional<std::string_view> userView() const;
  std::optional<std::string_view> passwordView() const;
  std::optional<std::string_view> authorityView() const;
  std::string_view pathView() const;
  std::optional<std::string_view> queryView() const;
  std::optional<std::string_view> fragmentView() const;
  std::string comparisonKey() const;

  std::string text_;
  Layout layout_;
};

// An application/x-www-form-urlencoded body from items ("a=1&b=x+y"); an item without a value is
// written as its name alone.
std::string formUrlEncodedString(const std::vector<QueryItem>& items);

// The items of a form-encoded body: pieces split at "&" (empty pieces skipped), names and values
// decoded with "+" as a space. Nullopt when an escape is malformed or decodes to invalid UTF-8.
std::optional<std::vector<QueryItem>> parseFormUrlEncoded(std::string_view body);

}  // namespace platform

template <>
struct std::hash<platform::Url> {
  std::size_t operator()(const platform::Url& url) const noexcept { return url.hash(); }
};
