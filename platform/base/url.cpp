/*
 * Parses RFC 3986 URI references once and keeps each as its text plus a Layout of offsets, so
 * every accessor slices the stored text without parsing it again. parse() checks the text with
 * Boost.URL, then derives each offset from the sizes of the components before it. Resolution,
 * appending a path component and file URLs all build new text (through recompose() or by
 * concatenation) and run it through parse() again, so every Url gets its Layout from that one
 * function. Equality and hashing share comparisonKey(), which lower-cases only the scheme and host
 * ranges. A separate pair of functions encodes and decodes form bodies through the same query
 * splitter.
 */
#include "platform/base/url.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <system_error>

#include "platform/base/assert.h"
#include "platform/base/percent_encoding.h"

namespace platform {
namespace {

namespace urls = boost::urls;

// ASCII case folding only: schemes and host names compare without regard to the process locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both inputs must already have the same length; only ASCII letters fold, so a byte above 0x7F
// matches only itself.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// Escapes are valid in a parsed URL, so decoding fails only on invalid UTF-8: then the component
// is handed out as written, which loses nothing.
std::string decodedOrAsWritten(std::string_view encoded) {
  // URL text is ASCII, so without an escape decoding changes nothing.
  if (encoded.find('%') == std::string_view::npos) return std::string(encoded);
  // A nullopt from removingPercentEncoding is the invalid-UTF-8 case, so "%FF" comes back as the
  // three characters "%FF".
  auto decoded = removingPercentEncoding(encoded);
  return decoded ? std::move(*decoded) : std::string(encoded);
}

// Decodes escapes into raw bytes (file names are bytes, not necessarily UTF-8).
std::string decodeBytes(std::string_view encoded) {
  // Anything that is not a digit or 'A'-'F' is treated as 'a'-'f'. This relies on parse() having
  // accepted only well-formed escapes.
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
  };
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // The escape is decoded only when two characters follow the '%'. "%2F" becomes a real '/', so
    // an encoded slash becomes a separator in the file path.
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      out += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

// Accepts only ASCII digits and stops as soon as the value passes 65535, so a long digit run
// cannot overflow the accumulator. "65536" fails and "080" passes. An empty port passes with the
// value 0.
bool portInRange(urls::url_view url) {
  if (!url.has_port()) return true;
  std::uint32_t value = 0;
  for (char c : url.port()) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

// RFC 3986 section 5.2.4: removes "." and ".." segments from an encoded path.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  // Cuts the output back to its last '/', so "/a/b" becomes "/a". Output with no '/' becomes
  // empty.
  auto dropLastSegment = [&output] {
    auto slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  // Each step consumes a prefix of the input, so the loop ends. For example, "/a/b/../c" appends
  // "/a", then "/b"; "/../c" turns into "/c" and drops "/b"; then "/c" is appended, giving "/a/c".
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // Moves the first segment, with its leading '/' if any, to the output up to the next '/'.
      // The search starts at 1 so that the leading '/' itself does not end the segment.
      std::size_t end = input.find('/', 1);
      if (end == std::string_view::npos) end = input.size();
      output.append(input.substr(0, end));
      input.remove_prefix(end);
    }
  }
  return output;
}

// The components of a reference, encoded, as RFC 3986 section 5.2 works on them.
struct Parts {
  // The views point into the text of the Urls the parts were taken from, so those Urls must
  // outlive the Parts. The path is owned because merging builds new text.
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// RFC 3986 section 5.3, with one guard: a path starting with "//" and no authority would read back
// as an authority, so it gets the neutral prefix "/.".
std::string recompose(const Parts& parts) {
  // For example, scheme "http", no authority and path "//x" produce "http:/.//x". That text parses
  // back with the same empty authority, and "/." is a no-op segment.
  std::string out;
  if (parts.scheme) out.append(*parts.scheme).append(":");
  if (parts.authority) {
    out.append("//").append(*parts.authority);
  } else if (parts.path.starts_with("//")) {
    out.append("/.");
  }
  out.append(parts.path);
  if (parts.query) out.append("?").append(*parts.query);
  if (parts.fragment) out.append("#").append(*parts.fragment);
  return out;
}

// Splits "a=1&b" into items; `decode` turns each name and value into text, or nullopt to refuse
// the whole input.
template <class Decode>
std::optional<std::vector<QueryItem>> splitPairs(std::string_view text, bool skipEmptyPieces, Decode decode) {
  std::vector<QueryItem> items;
  while (true) {
    // With amp at npos, substr takes the rest and the loop ends after this piece. "a=1&b&" gives
    // a="1", b with no value, and, unless empty pieces are skipped, a final item with an empty
    // name.
    std::size_t amp = text.find('&');
    std::string_view piece = text.substr(0, amp);
    if (!(skipEmptyPieces && piece.empty())) {
      std::size_t equals = piece.find('=');
      std::optional<std::string> name = decode(piece.substr(0, equals));
      if (!name) return std::nullopt;
      QueryItem item{std::move(*name), std::nullopt};
      if (equals != std::string_view::npos) {
        item.value = decode(piece.substr(equals + 1));
        if (!item.value) return std::nullopt;
      }
      items.push_back(std::move(item));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return items;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  // Rejected here; parse(text, base) turns an empty reference into the base itself.
  if (text.empty()) return std::nullopt;
  auto result = urls::parse_uri_reference(text);
  // The port is checked here so that port() can read its digits later without checking them again.
  if (!result || !portInRange(*result)) return std::nullopt;
  const urls::url_view& url = *result;
  // After an authority the path is empty or starts with "/" (path-abempty). The URL parser lets
  // "http://h:80x" through as port 80 and path "x", which would not survive resolution.
  if (url.has_authority() && !url.encoded_path().empty() && !url.encoded_path().starts_with('/'))
    return std::nullopt;

  // Each place follows from the sizes of the components before it and their delimiters.
  Layout layout;
  layout.schemeEnd = url.has_scheme() ? url.scheme().size() : 0;
  layout.pathBegin = url.has_scheme() ? layout.schemeEnd + 1 : 0;
  if (url.has_authority()) {
    layout.hasAuthority = true;
    std::size_t authorityBegin = layout.pathBegin + 2;  // after "//"
    layout.hasUserinfo = url.has_userinfo();
    layout.userEnd = authorityBegin + (layout.hasUserinfo ? url.encoded_user().size() : 0);
    // The host starts after the whole user info and its '@'. Without user info the host starts
    // right at the authority's start.
    layout.hostBegin = authorityBegin + (layout.hasUserinfo ? url.encoded_userinfo().size() + 1 : 0);
    layout.hostEnd = layout.hostBegin + url.encoded_host().size();
    layout.pathBegin = authorityBegin + url.encoded_authority().size();
  }
  layout.pathEnd = layout.pathBegin + url.encoded_path().size();
  layout.queryEnd = layout.pathEnd + (url.has_query() ? url.encoded_query().size() + 1 : 0);
  // If the delimiters counted here and the component sizes disagree, the offsets would slice the
  // wrong ranges, so a mismatch stops at the assertion.
  PLATFORM_ASSERT(layout.queryEnd + (url.has_fragment() ? url.encoded_fragment().size() + 1 : 0) == text.size(),
                  "the components of a parsed URL do not add up to its text");
  return Url(std::string(text), layout);
}

std::optional<Url> Url::parse(std::string_view text, const Url& base) {
  // An empty text with a default Layout has no scheme, no authority, an empty path and neither
  // query nor fragment. Resolution therefore keeps the base's path and query and drops its
  // fragment.
  if (text.empty()) return base.resolving(Url(std::string(), Layout{}));  // the base without its fragment
  auto reference = parse(text);
  if (!reference) return std::nullopt;
  return base.resolving(*reference);
}

std::optional<Url> Url::resolving(const Url& reference) const {
  // Only an absolute URL can be a base; a relative base would leave the target without a scheme.
  if (!hasScheme()) return std::nullopt;
  auto partsOf = [](const Url& url) {
    return Parts{url.schemeView(), url.authorityView(), std::string(url.pathView()), url.queryView(),
                 url.fragmentView()};
  };
  Parts base = partsOf(*this);
  Parts ref = partsOf(reference);

  // RFC 3986 section 5.2.2, strict form.
  Parts target;
  // This is the strict form: a reference that has any scheme, even the base's own, is taken as
  // absolute. For example, "http:g" against an http base stays "http:g".
  if (ref.scheme) {
    target.scheme = ref.scheme;
    target.authority = ref.authority;
    target.path = removeDotSegments(ref.path);
    target.query = ref.query;
  } else {
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = removeDotSegments(ref.path);
      target.query = ref.query;
    } else {
      // An empty reference path keeps the base path exactly as it is, dot segments included, and
      // takes the base query unless the reference has its own.
      if (ref.path.empty()) {
        target.path = base.path;
        target.query = ref.query ? ref.query : base.query;
      } else {
        if (ref.path.starts_with("/")) {
          target.path = removeDotSegments(ref.path);
        } else {
          // Section 5.2.3: merge with the base path.
          std::string merged;
          if (base.authority && base.path.empty()) {
            merged = "/" + ref.path;
          } else {
            auto slash = base.path.rfind('/');
            merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + ref.path;
          }
          target.path = removeDotSegments(merged);
        }
        target.query = ref.query;
      }
      target.authority = base.authority;
    }
    target.scheme = base.scheme;
  }
  target.fragment = ref.fragment;
  // The recomposed text is parsed again so that the result gets a Layout; the views in base and
  // ref stay valid until this call returns.
  return parse(recompose(target));
}

Url Url::fileUrl(const std::filesystem::path& path, bool isDirectory) {
  std::string absolute = path.string();
  if (!path.is_absolute()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    // If the current directory cannot be read, the relative path is placed under "/".
    absolute = ((error ? std::filesystem::path("/") : current) / path).string();
  }
  if (isDirectory && !absolute.ends_with('/')) absolute += '/';
  static constexpr CharacterSet kAllowed = CharacterSet::urlPathAllowed();
  // The percent-encoding is what keeps spaces, non-ASCII bytes and other bytes outside the URL
  // grammar from making parse() fail.
  auto url = parse("file://" + addingPercentEncoding(absolute, kAllowed));
  PLATFORM_ASSERT(url.has_value(), "an encoded file path did not form a URL");
  return std::move(*url);
}

std::string_view Url::slice(std::size_t begin, std::size_t end) const {
  return std::string_view(text_).substr(begin, end - begin);
}

std::size_t Url::authorityBegin() const {
  // The value is computed even when there is no authority, so callers use it only after checking
  // hasAuthority or hasUserinfo.
  return (layout_.schemeEnd == 0 ? 0 : layout_.schemeEnd + 1) + 2;  // after "scheme:" and "//"
}

std::optional<std::string_view> Url::schemeView() const {
  if (layout_.schemeEnd == 0) return std::nullopt;
  return slice(0, layout_.schemeEnd);
}

std::optional<std::string_view> Url::userView() const {
  if (!layout_.hasUserinfo) return std::nullopt;
  return slice(authorityBegin(), layout_.userEnd);
}

std::optional<std::string_view> Url::passwordView() const {
  // The user info ends with the "@" before the host; a ":" after the user starts a password.
  if (!layout_.hasUserinfo || layout_.userEnd + 1 >= layout_.hostBegin) return std::nullopt;
  return slice(layout_.userEnd + 1, layout_.hostBegin - 1);
}

std::optional<std::string_view> Url::authorityView() const {
  if (!layout_.hasAuthority) return std::nullopt;
  return slice(authorityBegin(), layout_.pathBegin);
}

std::string_view Url::pathView() const { return slice(layout_.pathBegin, layout_.pathEnd); }

std::optional<std::string_view> Url::queryView() const {
  if (layout_.queryEnd == layout_.pathEnd) return std::nullopt;
  return slice(layout_.pathEnd + 1, layout_.queryEnd);  // after "?"
}

std::optional<std::string_view> Url::fragmentView() const {
  // queryEnd reaches the end of the text exactly when there is no '#'.
  if (layout_.queryEnd == text_.size()) return std::nullopt;
  return slice(layout_.queryEnd + 1, text_.size());  // after "#"
}

bool Url::hasScheme() const { return layout_.schemeEnd != 0; }

std::optional<std::string> Url::scheme() const {
  auto scheme = schemeView();
  if (!scheme) return std::nullopt;
  return std::string(*scheme);
}

std::optional<std::string> Url::user() const {
  auto user = userView();
  if (!user) return std::nullopt;
  return decodedOrAsWritten(*user);
}

std::optional<std::string> Url::password() const {
  auto password = passwordView();
  if (!password) return std::nullopt;
  return decodedOrAsWritten(*password);
}

std::optional<std::string_view> Url::encodedHost() const {
  if (!layout_.hasAuthority) return std::nullopt;
  std::string_view host = slice(layout_.hostBegin, layout_.hostEnd);
  // The slice runs from '[' to ']', so dropping the first and last characters leaves the address.
  // For example, "[::1]" gives "::1".
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);  // an IP literal, "[...]"
  return host;
}

std::optional<std::string> Url::host() const {
  auto host = encodedHost();
  if (!host) return std::nullopt;
  return decodedOrAsWritten(*host);
}

std::optional<std::uint16_t> Url::port() const {
  // A ":" after the host starts the port, which runs to the path; parse() kept it within 65535.
  if (!layout_.hasAuthority || layout_.hostEnd + 1 >= layout_.pathBegin) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : slice(layout_.hostEnd + 1, layout_.pathBegin))
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return static_cast<std::uint16_t>(value);
}

std::string Url::path() const { return decodedOrAsWritten(pathView()); }

std::string Url::encodedPath() const { return std::string(pathView()); }

std::optional<std::string> Url::query() const {
  auto query = queryView();
  if (!query) return std::nullopt;
  return std::string(*query);
}

std::optional<std::string> Url::fragment() const {
  auto fragment = fragmentView();
  if (!fragment) return std::nullopt;
  return std::string(*fragment);
}

std::optional<std::vector<QueryItem>> Url::queryItems() const {
  auto query = queryView();
  if (!query) return std::nullopt;
  // Without this check, splitPairs would turn "?" into one item with an empty name.
  if (query->empty()) return std::vector<QueryItem>{};
  return splitPairs(*query, false,
                    [](std::string_view text) -> std::optional<std::string> { return decodedOrAsWritten(text); });
}

bool Url::isFileUrl() const {
  auto scheme = schemeView();
  return scheme && equalsIgnoringCase(*scheme, "file");
}

std::optional<std::filesystem::path> Url::filePath() const {
  if (!isFileUrl()) return std::nullopt;
  std::string_view host = slice(layout_.hostBegin, layout_.hostEnd);
  // With no authority, as in "file:/x", hostBegin and hostEnd stay 0 and the check is skipped. An
  // empty host and "localhost" in any case both mean this machine.
  if (layout_.hasAuthority && !host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
  std::string path = decodeBytes(pathView());
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) return std::nullopt;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return std::filesystem::path(path);
}

Url Url::appendingPathComponent(std::string_view component, bool isDirectory) const {
  std::string path(pathView());
  // A relative reference with no path yet would put the appended component first, where a ':'
  // would be read as a scheme.
  bool firstSegmentOfRelativePath = !hasScheme() && !layout_.hasAuthority && path.empty();
  CharacterSet allowed = CharacterSet::urlPathAllowed();
  // In "a:b" the colon would read as a scheme separator.
  if (firstSegmentOfRelativePath) allowed.remove(":");
  if (!component.empty()) {
    if (path.empty() ? layout_.hasAuthority : !path.ends_with('/')) path += '/';
    path += addingPercentEncoding(component, allowed);
  }
  if (isDirectory && !path.ends_with('/')) path += '/';
  Parts parts{schemeView(), authorityView(), std::move(path), queryView(), fragmentView()};
  auto url = parse(recompose(parts));
  PLATFORM_ASSERT(url.has_value(), "appending an encoded path component did not form a URL");
  return std::move(*url);
}

std::string Url::comparisonKey() const {
  // Only the scheme and host ranges are folded; the user, path, query and fragment keep their
  // case. The host range is used only when there is an authority.
  std::string key = text_;
  auto lowerRange = [&key](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) key[i] = asciiLower(key[i]);
  };
  lowerRange(0, layout_.schemeEnd);
  if (layout_.hasAuthority) lowerRange(layout_.hostBegin, layout_.hostEnd);
  return key;
}

// Equal texts give equal keys, so comparing the texts first is just a shortcut that skips building
// two keys.
bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_ || a.comparisonKey() == b.comparisonKey(); }

// Hashes the same key that == compares, so Urls that compare equal also hash equally.
std::size_t Url::hash() const { return std::hash<std::string>()(comparisonKey()); }

std::string formUrlEncodedString(const std::vector<QueryItem>& items) {
  std::string out;
  for (const QueryItem& item : items) {
    // Items are joined with '&'. An item with an empty name and no value still counts, so it adds
    // a separator but no text.
    if (!out.empty()) out += '&';
    out += formUrlEncode(item.name);
    if (item.value) out.append("=").append(formUrlEncode(*item.value));
  }
  return out;
}

std::optional<std::vector<QueryItem>> parseFormUrlEncoded(std::string_view body) {
  // An empty body gives no items; splitPairs then skips empty pieces, so "a&&b" gives two items.
  if (body.empty()) return std::vector<QueryItem>{};
  return splitPairs(body, true, formUrlDecode);
}

}  // namespace platform
