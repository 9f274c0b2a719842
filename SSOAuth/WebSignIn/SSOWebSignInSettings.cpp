// The web sign-in's host settings.
#include "SSOAuth/WebSignIn/SSOWebSignInSettings.h"

#include <algorithm>
#include <cctype>

#include "platform/base/settings.h"

namespace {

// Lowers ASCII letters byte by byte. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// The setting is read on every call, so a change to the environment takes effect on the next
// check.
std::string SSOProviderWebDomain() { return platform::settingText("VELL_SSO_WEB_DOMAIN").value_or("zantor.com"); }

std::string SSOFastSetupSignalHost() {
  return platform::hostSetting("VELL_SSO_SIGNAL_HOST", "signal.accounts.zantor.com");
}

std::vector<std::string> SSOPictureHosts() {
  auto text = platform::settingText("VELL_SSO_PICTURE_HOSTS").value_or("lh3.zantorusercontent.com");
  std::vector<std::string> hosts;
  std::size_t start = 0;
  // Splits on commas. For example, "A, b ,,c" gives ["a", "b", "c"]. An empty or all-space setting
  // gives an empty list.
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    auto host = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // An all-space piece has no non-space character, so npos erases it whole. The second erase
    // then trims from position 0 and is harmless.
    host.erase(0, host.find_first_not_of(' '));
    host.erase(host.find_last_not_of(' ') + 1);
    if (!host.empty()) hosts.push_back(lower(host));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return hosts;
}

bool SSOHostIsInDomain(std::string_view host, std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  // The check is done after stripping the dot, so a domain of just "." matches nothing.
  if (domain.empty() || host.empty()) return false;
  auto h = lower(host);
  auto d = lower(domain);
  if (h == d) return true;
  // The character before the suffix must be a dot. With domain "accounts.test",
  // "login.accounts.test" has '.' at index 5 and matches. "evilaccounts.test" has 'l' at index 3
  // and does not.
  return h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0 && h[h.size() - d.size() - 1] == '.';
}

bool SSOIsProviderWebPage(const platform::Url& url) {
  auto scheme = url.scheme();
  auto host = url.host();
  // The scheme is lowered before comparing, so "HTTPS" also passes. Plain http never does.
  return scheme && lower(*scheme) == "https" && host && SSOHostIsInDomain(*host, SSOProviderWebDomain());
}
