/*
 * Breaks absolute URLs into a lower-cased scheme, a normalized host, a port, a path and a query,
 * either by parsing text with Boost.URL or from a Url's own components. Both paths share the host
 * normalizing and the port defaulting, so their results compare the same. The origin check is
 * built on the text parser.
 */
#include "platform/net/url_parts.h"

#include <arpa/inet.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "platform/net/http_headers.h"

namespace platform {

namespace {

// Lower case, IP-literal brackets dropped.
std::string normalizedHost(std::string_view encodedHostAddress) {
  std::string host = asciiLowercase(encodedHostAddress);
  // "[::1]" becomes "::1". A lone "[" is left as it is, since it needs at least two characters.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

// An explicit port, else the scheme's default.
void setPort(UrlParts& parts, std::optional<std::uint16_t> explicitPort) {
  // Schemes other than http and https with no explicit port keep the -1 that UrlParts starts with.
  parts.hasExplicitPort = explicitPort.has_value();
  if (explicitPort) {
    parts.port = *explicitPort;
  } else if (parts.scheme == "http") {
    parts.port = 80;
  } else if (parts.scheme == "https") {
    parts.port = 443;
  }
}

}  // namespace

std::optional<UrlParts> parseUrlParts(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return std::nullopt;
  const auto& view = *parsed;
  UrlParts parts;
  parts.scheme = asciiLowercase(view.scheme());
  if (view.has_authority()) parts.host = normalizedHost(view.encoded_host_address());
  std::optional<std::uint16_t> explicitPort;
  if (view.has_port() && !view.port().empty()) explicitPort = view.port_number();
  setPort(parts, explicitPort);
  parts.path = std::string(view.encoded_path());
  if (view.has_query()) parts.query = std::string(view.encoded_query());
  return parts;
}

std::optional<UrlParts> parseUrlParts(const Url& url) {
  auto scheme = url.scheme();
  if (!scheme) return std::nullopt;
  UrlParts parts;
  // The copy the Url gave is lowered in place.
  parts.scheme = std::move(*scheme);
  for (char& c : parts.scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (auto host = url.encodedHost()) parts.host = normalizedHost(*host);
  setPort(parts, url.port());
  parts.path = url.encodedPath();
  parts.query = url.query().value_or(std::string());
  return parts;
}

std::optional<std::string> replacingUrlScheme(std::string_view url, std::string_view scheme) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return std::nullopt;
  // set_scheme throws on a scheme that is not valid, and the catch turns that into nothing.
  boost::urls::url copy(*parsed);
  try {
    copy.set_scheme(scheme);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return std::string(copy.buffer());
}

bool isSameOrigin(std::string_view a, std::string_view b) {
  auto pa = parseUrlParts(a), pb = parseUrlParts(b);
  if (!pa || !pb) return false;
  return pa->scheme == pb->scheme && pa->host == pb->host && pa->port == pb->port;
}

bool isLocalhostName(std::string_view host) {
  return equalsIgnoringCase(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

bool isIPAddress(std::string_view host) {
  std::string text(host);
  unsigned char buffer[16];
  // inet_pton returns 1 only for a complete literal, and 16 bytes hold an IPv6 address. A
  // bracketed "[::1]" does not match.
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace platform
