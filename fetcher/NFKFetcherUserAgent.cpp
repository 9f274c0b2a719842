// The User-Agent parts: the cleaned application identifier with its version and the system's
// device, version and machine.
#include <map>
#include <mutex>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/bundle.h"
#include "platform/base/device.h"
#include "platform/base/process_info.h"

namespace {

// The class-wide lock that guards the application-identifier cache.
std::mutex& userAgentLock() {
  // Function-local static, so it is built on first use and shared by every caller of the
  // identifier cache.
  static std::mutex mutex;
  return mutex;
}

// Separator and white-space characters that cleaning drops. The space is listed too but never
// reaches here, because cleaning turns it into an underscore first.
bool isDeletedCharacter(char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '@': case ';': case ':': case '\\': case '"': case '/': case '?': case '=':
    case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Missing input gives an empty string. Example: "My App (beta), v1" becomes "My_App_beta__v1": the
// spaces and the comma become underscores, and the parentheses are dropped.
std::string NFKFetcherCleanedUserAgentString(const std::optional<std::string>& str) {
  if (!str) return {};
  std::string result;
  result.reserve(str->size());
  for (char c : *str) {
    if (c == ' ' || c == ',') {
      result += '_';
    } else if (!isDeletedCharacter(c)) {
      result += c;
    }
  }
  return result;
}

std::string NFKFetcherSystemVersionString() {
  // Never destroyed, as the cache below: fetches begin on any thread, also while the program exits.
  static const auto* version = [] {
    // A machine name that is missing or cleans to nothing is written as "unk".
    std::string machine = NFKFetcherCleanedUserAgentString(platform::deviceMachine().value_or("unk"));
    if (machine.empty()) machine = "unk";
    return new std::string(NFKFetcherCleanedUserAgentString(platform::deviceModel()) + "/" +
                           platform::systemVersion() + " hw/" + machine);
  }();
  return *version;
}

// The cache key is read before the lock is taken. Bundles without an identifier all share the
// empty key, so the first result computed for them is reused.
std::string NFKFetcherApplicationIdentifier(const std::shared_ptr<platform::Bundle>& given) {
  auto bundle = given ? given : platform::Bundle::mainBundle();
  std::string key = bundle ? bundle->bundleIdentifier().value_or("") : "";
  std::lock_guard lock(userAgentLock());
  static auto& cache = *new std::map<std::string, std::string>;
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  // Empty info values count as missing, so the next fallback is used.
  auto nonEmpty = [&](std::string_view infoKey) -> std::optional<std::string> {
    if (!bundle) return std::nullopt;
    auto value = bundle->infoString(infoKey);
    return value && !value->empty() ? value : std::nullopt;
  };
  std::string name;
  if (auto id = nonEmpty("NFKUserAgentID")) {
    name = *id;
  } else if (!key.empty()) {
    name = key;
  } else {
    name = "proc_" + platform::processName();
  }
  std::string identifier = NFKFetcherCleanedUserAgentString(name);
  // The short version is preferred. With neither version, the identifier carries no "/version"
  // part.
  auto version = nonEmpty(platform::kBundleShortVersionStringKey);
  if (!version) version = nonEmpty(platform::kBundleVersionKey);
  std::string cleanedVersion = NFKFetcherCleanedUserAgentString(version);
  if (!cleanedVersion.empty()) identifier += "/" + cleanedVersion;
  cache[key] = identifier;
  return identifier;
}

std::string NFKFetcherStandardUserAgentString(const std::shared_ptr<platform::Bundle>& bundle) {
  return NFKFetcherApplicationIdentifier(bundle) + " " + NFKFetcherSystemVersionString();
}

// Read once from the main bundle. A missing bundle, transport dictionary or key, or a value that
// is not a boolean, all give false.
bool NFKSessionFetcher::appAllowsInsecureRequests() {
  static const bool allows = [] {
    auto bundle = platform::Bundle::mainBundle();
    if (!bundle) return false;
    const auto* transport = bundle->objectForInfoDictionaryKey("NSAppTransportSecurity");
    const auto* arbitrary = transport ? transport->find("NSAllowsArbitraryLoads") : nullptr;
    return arbitrary && arbitrary->asBoolean().value_or(false);
  }();
  return allows;
}
