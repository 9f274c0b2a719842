#include "platform/base/url.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <system_error>

#include "platform/base/assert.h"
#include "platform/base/percent_encoding.h"

namespace platform {
namespace {

namespace urls = boost::urls;

// Every Url holds text that parsed once; parsing it again cannot fail.
urls::url_view view(const std::string& text) {
  auto result = urls::parse_uri_reference(text);
  PLATFORM_ASSERT(result.has_value(), "Url holds text that is not a URI reference: " + text);
  return *result;
}

// ASCII case folding only: schemes and host names compare without regard to the process locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// Escapes are valid in a parsed URL, so decoding fails only on invalid UTF-8: then the component
// is handed out as written, which loses nothing.
std::string decodedOrAsWritten(std::string_view encoded) {
  auto decoded = removingPercentEncoding(encoded);
  return decoded ? std::move(*decoded) : std::string(encoded);
}

// Decodes escapes into raw bytes (file names are bytes, not necessarily UTF-8).
std::string decodeBytes(std::string_view encoded) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
  };
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      out += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

bool portInRange(urls::url_view url) {
  if (!url.has_port()) return true;
  std::uint32_t value = 0;
  for (char c : url.port()) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

// RFC 3986 section 5.2.4: removes "." and ".." segments from an encoded path.
std::string removeDotSegments(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  auto dropLastSegment = [&output] {
    auto slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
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
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

Parts partsOf(urls::url_view url) {
  Parts parts;
  if (url.has_scheme()) parts.scheme = url.scheme();
  if (url.has_authority()) parts.authority = url.encoded_authority();
  parts.path = std::string(url.encoded_path());
  if (url.has_query()) parts.query = url.encoded_query();
  if (url.has_fragment()) parts.fragment = url.encoded_fragment();
  return parts;
}

// RFC 3986 section 5.3, with one guard: a path starting with "//" and no authority would read back
// as an authority, so it gets the neutral prefix "/.".
std::string recompose(const Parts& parts) {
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
  if (text.empty()) return std::nullopt;
  auto result = urls::parse_uri_reference(text);
  if (!result || !portInRange(*result)) return std::nullopt;
  return Url(std::string(text));
}

std::optional<Url> Url::parse(std::string_view text, const Url& base) {
  if (text.empty()) return base.resolving(Url(std::string()));  // the base without its fragment
  auto reference = parse(text);
  if (!reference) return std::nullopt;
  return base.resolving(*reference);
}

std::optional<Url> Url::resolving(const Url& reference) const {
  urls::url_view baseView = view(text_);
  if (!baseView.has_scheme()) return std::nullopt;
  Parts base = partsOf(baseView);
  Parts ref = partsOf(view(reference.text_));

  // RFC 3986 section 5.2.2, strict form.
  Parts target;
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
  return parse(recompose(target));
}

Url Url::fileUrl(const std::filesystem::path& path, bool isDirectory) {
  std::string absolute = path.string();
  if (!path.is_absolute()) {
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    absolute = ((error ? std::filesystem::path("/") : current) / path).string();
  }
  if (isDirectory && !absolute.ends_with('/')) absolute += '/';
  static constexpr CharacterSet kAllowed = CharacterSet::urlPathAllowed();
  auto url = parse("file://" + addingPercentEncoding(absolute, kAllowed));
  PLATFORM_ASSERT(url.has_value(), "an encoded file path did not form a URL");
  return std::move(*url);
}

bool Url::hasScheme() const { return view(text_).has_scheme(); }

std::optional<std::string> Url::scheme() const {
  auto url = view(text_);
  if (!url.has_scheme()) return std::nullopt;
  return std::string(url.scheme());
}

std::optional<std::string> Url::user() const {
  auto url = view(text_);
  if (!url.has_userinfo()) return std::nullopt;
  return decodedOrAsWritten(url.encoded_user());
}

std::optional<std::string> Url::password() const {
  auto url = view(text_);
  if (!url.has_password()) return std::nullopt;
  return decodedOrAsWritten(url.encoded_password());
}

std::optional<std::string> Url::host() const {
  auto url = view(text_);
  if (!url.has_authority()) return std::nullopt;
  return decodedOrAsWritten(url.encoded_host_address());
}

std::optional<std::uint16_t> Url::port() const {
  auto url = view(text_);
  if (!url.has_port() || url.port().empty()) return std::nullopt;
  return url.port_number();
}

std::string Url::path() const { return decodedOrAsWritten(view(text_).encoded_path()); }

std::string Url::encodedPath() const { return std::string(view(text_).encoded_path()); }

std::optional<std::string> Url::query() const {
  auto url = view(text_);
  if (!url.has_query()) return std::nullopt;
  return std::string(url.encoded_query());
}

std::optional<std::string> Url::fragment() const {
  auto url = view(text_);
  if (!url.has_fragment()) return std::nullopt;
  return std::string(url.encoded_fragment());
}

std::optional<std::vector<QueryItem>> Url::queryItems() const {
  auto url = view(text_);
  if (!url.has_query()) return std::nullopt;
  if (url.encoded_query().empty()) return std::vector<QueryItem>{};
  return splitPairs(url.encoded_query(), false,
                    [](std::string_view text) -> std::optional<std::string> { return decodedOrAsWritten(text); });
}

bool Url::isFileUrl() const {
  auto url = view(text_);
  return url.has_scheme() && equalsIgnoringCase(url.scheme(), "file");
}

std::optional<std::filesystem::path> Url::filePath() const {
  if (!isFileUrl()) return std::nullopt;
  auto url = view(text_);
  if (url.has_authority() && !url.encoded_host().empty() && !equalsIgnoringCase(url.encoded_host(), "localhost"))
    return std::nullopt;
  std::string path = decodeBytes(url.encoded_path());
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) return std::nullopt;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return std::filesystem::path(path);
}

Url Url::appendingPathComponent(std::string_view component, bool isDirectory) const {
  auto original = view(text_);
  std::string path(original.encoded_path());
  bool firstSegmentOfRelativePath = !original.has_scheme() && !original.has_authority() && path.empty();
  CharacterSet allowed = CharacterSet::urlPathAllowed();
  // In "a:b" the colon would read as a scheme separator.
  if (firstSegmentOfRelativePath) allowed.remove(":");
  if (!component.empty()) {
    if (path.empty() ? original.has_authority() : !path.ends_with('/')) path += '/';
    path += addingPercentEncoding(component, allowed);
  }
  if (isDirectory && !path.ends_with('/')) path += '/';
  Parts parts = partsOf(original);
  parts.path = std::move(path);
  auto url = parse(recompose(parts));
  PLATFORM_ASSERT(url.has_value(), "appending an encoded path component did not form a URL");
  return std::move(*url);
}

std::string Url::comparisonKey() const {
  auto url = view(text_);
  std::string key = text_;
  auto lowerRange = [&key](std::size_t offset, std::size_t length) {
    for (std::size_t i = offset; i < offset + length; ++i)
      key[i] = asciiLower(key[i]);
  };
  if (url.has_scheme()) lowerRange(0, url.scheme().size());
  if (url.has_authority()) {
    auto host = url.encoded_host();
    lowerRange(static_cast<std::size_t>(host.data() - url.buffer().data()), host.size());
  }
  return key;
}

bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_ || a.comparisonKey() == b.comparisonKey(); }

std::size_t Url::hash() const { return std::hash<std::string>()(comparisonKey()); }

std::string formUrlEncodedString(const std::vector<QueryItem>& items) {
  std::string out;
  for (const QueryItem& item : items) {
    if (!out.empty()) out += '&';
    out += formUrlEncode(item.name);
    if (item.value) out.append("=").append(formUrlEncode(*item.value));
  }
  return out;
}

std::optional<std::vector<QueryItem>> parseFormUrlEncoded(std::string_view body) {
  if (body.empty()) return std::vector<QueryItem>{};
  return splitPairs(body, true, formUrlDecode);
}

}  // namespace platform
