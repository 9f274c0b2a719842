// The minimum-age rule for opening web links.
#include <algorithm>
#include <cctype>

#include "platform/base/settings.h"
#include "uikit/Core/ZANUtils.h"

namespace {

constexpr const char* kDefaultMakerDomain = "zantor";

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The setting when it is a plain domain name (letters, digits, hyphens and inner dots), else the
// default: a value that could widen the match is never used.
std::string makerDomain() {
  auto text = platform::settingText(kZANMakerWebDomainSetting);
  if (!text) return kDefaultMakerDomain;
  const bool plain = std::all_of(text->begin(), text->end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  });
  if (!plain || text->front() == '.' || text->back() == '.') return kDefaultMakerDomain;
  return lowercase(*text);
}

// An optional "www." label, the domain, a dot and a top-level part without a slash, covering the
// whole host.
bool isMakerHost(const std::string& host) {
  std::string_view rest = host;
  const std::string domain = makerDomain() + ".";
  // The first match starts at "www." when the host has it.
  if (rest.starts_with("www.") && rest.substr(4).starts_with(domain)) rest.remove_prefix(4);
  if (!rest.starts_with(domain)) return false;
  rest.remove_prefix(domain.size());
  return !rest.empty() && rest.find('/') == std::string_view::npos;
}

}  // namespace

bool ZANIsURLAllowedForMinimumAge(const platform::Url& url, std::int64_t age) {
  if (age >= 17) return true;
  const std::string scheme = lowercase(url.scheme().value_or(""));
  if (scheme != "http" && scheme != "https") return true;
  auto host = url.host();
  if (!host || !isMakerHost(lowercase(*host))) return true;

  // Path components as the platform counts them: "/" and then each name.
  const std::string path = url.path();
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const std::size_t components = path.empty() ? 0 : names.size() + 1;
  if (components < 2) return false;
  if (components > 2) return true;

  std::string name = names.front();
  const std::size_t semicolon = name.find(';');
  const bool hasParameters = semicolon != std::string::npos;
  if (hasParameters) name.erase(semicolon);
  if (!url.query() && !url.fragment() && !hasParameters) return true;
  return name == "continue" || name == "url";
}
