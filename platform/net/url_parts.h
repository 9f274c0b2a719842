// The pieces of an absolute URL that loading needs, read with Boost.URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/url.h"

namespace platform {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 without brackets; empty for "file:///..."
  int port = -1;       // the explicit port, else the scheme's default (80, 443), else -1
  std::string path;    // as written (percent-encoded); "" when absent
  std::string query;   // without "?"
  bool hasExplicitPort = false;
};

// The parts of an absolute URL ("scheme:..."); nothing for text that is not one. A fragment is
// ignored: it names a place in the document, never part of what is asked for.
std::optional<UrlParts> parseUrlParts(std::string_view url);
// The same from a Url's kept components, without parsing again; nothing when `url` is not an
// absolute URL (it has no scheme).
std::optional<UrlParts> parseUrlParts(const Url& url);

// `url` with its scheme replaced; nothing when `url` is not an absolute URL.
std::optional<std::string> replacingUrlScheme(std::string_view url, std::string_view scheme);

// True when two URLs have the same scheme, host and port (each defaulted as above).
bool isSameOrigin(std::string_view a, std::string_view b);

// True for "localhost" (any case), "127.0.0.1" and "::1".
bool isLocalhostName(std::string_view host);

// True when `host` is an IPv4 or IPv6 address literal.
bool isIPAddress(std::string_view host);

}  // namespace platform
