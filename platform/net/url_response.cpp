/*
 * Builds URL load responses and, for HTTP ones, reads the MIME type, charset and expected body
 * length from the header fields. The public HTTP constructors call readEntity, which finds the
 * Content-Type, Content-Length and Content-Encoding fields in one pass. withValue hands each found
 * field's value to parseContentType or parseLength, and the private constructor passes the result
 * to the UrlResponse base. The file also maps status codes to lower-case phrases and reads the
 * status of any response.
 */
#include "platform/net/url_response.h"

#include <charconv>

namespace platform {

namespace {

// Strips only spaces and tabs at both ends. An all-blank value becomes empty, and the parsers
// below then find no type, charset or length in it.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

UrlResponse::UrlResponse(Url url, std::optional<std::string> mimeType, std::int64_t expectedContentLength,
                         std::optional<std::string> textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}

namespace {

struct ContentType {
  std::optional<std::string> mimeType;
  std::optional<std::string> charset;
};

// The part before the first semicolon, trimmed and lower-cased, is the MIME type. Each later
// parameter named charset, in any case, sets the charset, so the last non-empty one wins. Example:
// Text/HTML; Charset="UTF-8" gives text/html and utf-8. A parameter without '=' is skipped.
ContentType parseContentType(std::optional<std::string_view> value) {
  ContentType result;
  if (!value) return result;
  std::string_view text(*value);
  auto semicolon = text.find(';');
  std::string_view mime = trim(text.substr(0, semicolon));
  // An empty type part, as in "; charset=x", leaves mimeType unset, but the charset is still read.
  if (!mime.empty()) result.mimeType = asciiLowercase(mime);
  while (semicolon != std::string_view::npos) {
    // Steps past the semicolon just found. When the next find gives npos, substr takes the rest as
    // the last parameter and the loop ends.
    text.remove_prefix(semicolon + 1);
    semicolon = text.find(';');
    std::string_view parameter = trim(text.substr(0, semicolon));
    auto equals = parameter.find('=');
    if (equals == std::string_view::npos) continue;
    if (!equalsIgnoringCase(trim(parameter.substr(0, equals)), "charset")) continue;
    std::string_view charset = trim(parameter.substr(equals + 1));
    // Quotes are stripped only when both ends carry one. A lone quote stays, and "" becomes empty
    // and sets nothing.
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
      charset = charset.substr(1, charset.size() - 2);
    if (!charset.empty()) result.charset = asciiLowercase(charset);
  }
  return result;
}

// An absent field gives the unknown length, and so does any value that is not wholly a
// non-negative integer. " 1024 " gives 1024, while "12abc", "-5", an empty value or one beyond the
// int64 range give kURLResponseUnknownLength.
std::int64_t parseLength(std::optional<std::string_view> value) {
  if (!value) return kURLResponseUnknownLength;
  std::string_view text = trim(*value);
  std::int64_t length = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (ec != std::errc() || end != text.data() + text.size() || length < 0) return kURLResponseUnknownLength;
  return length;
}

}  // namespace

namespace {

// Calls `read` with the field's value (its values joined with ", "), or with nothing when absent. A
// field with one value is read in place.
template <typename Read>
auto withValue(const HttpHeaderFields& fields, const HttpHeaderFields::Field* field, Read read) {
  if (!field) return read(std::optional<std::string_view>());
  // With one value the view points into the field, which outlives the call, so no string is built.
  if (field->more.empty()) return read(std::optional<std::string_view>(field->value));
  // With several values, value() joins them. joined lives until read returns, so the view handed
  // on stays valid for the whole parse.
  std::string joined = *fields.value(field->name);
  return read(std::optional<std::string_view>(joined));
}

}  // namespace

HttpUrlResponse::Entity HttpUrlResponse::readEntity(const HttpHeaderFields& fields) {
  // Each name is held once (in the first spelling received), so the first match is the only one.
  const HttpHeaderFields::Field* contentType = nullptr;
  const HttpHeaderFields::Field* contentLength = nullptr;
  bool encoded = false;
  // A later field that repeats a name already found is skipped by the null checks. Any
  // Content-Encoding field, whatever its value, marks the body encoded.
  for (const auto& field : fields.fields()) {
    if (!contentType && equalsIgnoringCase(field.name, "Content-Type")) {
      contentType = &field;
    } else if (!contentLength && equalsIgnoringCase(field.name, "Content-Length")) {
      contentLength = &field;
    } else if (equalsIgnoringCase(field.name, "Content-Encoding")) {
      encoded = true;
    }
  }
  ContentType type = withValue(fields, contentType, parseContentType);
  Entity entity;
  entity.mimeType = std::move(type.mimeType);
  entity.charset = std::move(type.charset);
  // A compressed body arrives decoded, so its announced length says nothing.
  entity.expectedContentLength = encoded ? kURLResponseUnknownLength : withValue(fields, contentLength, parseLength);
  return entity;
}

// Copies the caller's fields once into a temporary, which the private constructor then moves in.
// readEntity reads the caller's fields, not the copy.
HttpUrlResponse::HttpUrlResponse(Url url, int statusCode, std::string httpVersion, const HttpHeaderFields& headerFields)
    : HttpUrlResponse(std::move(url), statusCode, std::move(httpVersion), HttpHeaderFields(headerFields),
                      readEntity(headerFields)) {}

// headerFields is only cast by std::move here, not moved from. readEntity reads the fields before
// the delegated constructor's member initialiser moves them into headerFields_.
HttpUrlResponse::HttpUrlResponse(Url url, int statusCode, std::string httpVersion, HttpHeaderFields&& headerFields)
    : HttpUrlResponse(std::move(url), statusCode, std::move(httpVersion), std::move(headerFields),
                      readEntity(headerFields)) {}

HttpUrlResponse::HttpUrlResponse(Url&& url, int statusCode, std::string&& httpVersion, HttpHeaderFields&& headerFields,
                                 Entity&& entity)
    : UrlResponse(std::move(url), std::move(entity.mimeType), entity.expectedContentLength, std::move(entity.charset)),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerFields_(std::move(headerFields)) {}

// A code without its own phrase falls back to its class by hundreds: 418 gives "client error" and
// 299 gives "success".
std::string HttpUrlResponse::localizedStringForStatusCode(int statusCode) {
  switch (statusCode) {
    case 200: return "no error";
    case 201: return "created";
    case 204: return "no content";
    case 206: return "partial content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "unmodified";
    case 307: return "temporarily redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 408: return "request timed out";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    default:
      if (statusCode >= 100 && statusCode < 200) return "informational";
      if (statusCode >= 200 && statusCode < 300) return "success";
      if (statusCode >= 300 && statusCode < 400) return "redirected";
      if (statusCode >= 400 && statusCode < 500) return "client error";
      if (statusCode >= 500 && statusCode < 600) return "server error";
      return "server error";
  }
}

int statusCodeOf(const std::shared_ptr<const UrlResponse>& response) {
  // A plain cast: no reference is taken for a read.
  auto* http = dynamic_cast<const HttpUrlResponse*>(response.get());
  return http ? http->statusCode() : 0;
}

}  // namespace platform
