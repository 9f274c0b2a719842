// The public suffix list (Debian's libpsl, with the system's list when it is newer than the built-in
// one): which names are registries under which anyone may register ("com", "co.uk", "github.io"),
// so that a cookie is never set for all of their sites. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// Whether `domain` (lowercase, without a leading dot) is a public suffix. Names under no known
// top-level name ("localhost", "test") are not: the cookie rules refuse a bare single label anyway.
bool isPublicSuffix(std::string_view domain);

// The registrable domain of `host` ("example.co.uk" for "a.b.example.co.uk"): the public suffix and
// one label more. The host itself when it has none (an IP address, "localhost").
std::string registrableDomain(std::string_view host);

}  // namespace platform::detail
