// Where the web sign-in screens draw their lines: the provider's web domain, the fixed host the
// fast-setup page signals through, and the hosts the header's pictures may come from. Each is a
// setting (environment variable) with the provider's value as default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/url.h"

// VELL_SSO_WEB_DOMAIN, default "zantor.com".
std::string SSOProviderWebDomain();
// VELL_SSO_SIGNAL_HOST, default "signal.accounts.zantor.com".
std::string SSOFastSetupSignalHost();
// VELL_SSO_PICTURE_HOSTS, comma-separated, default "lh3.zantorusercontent.com".
std::vector<std::string> SSOPictureHosts();

// Whether `host` is `domain` or ends with "." + `domain` (case-insensitive); a leading dot of
// `domain` is ignored. An empty domain matches nothing.
bool SSOHostIsInDomain(std::string_view host, std::string_view domain);
// Whether `url` is https on the provider's web domain.
bool SSOIsProviderWebPage(const platform::Url& url);

// The header picture's bounds: bytes of the download, and pixels of the decoded image.
inline constexpr std::size_t kSSOHeaderPictureMaximumBytes = std::size_t{2} << 20;
inline constexpr std::size_t kSSOHeaderPictureMaximumPixels = std::size_t{1024} * 1024;
// How many pictures the header keeps decoded.
inline constexpr std::size_t kSSOHeaderPictureCacheLimit = 8;
