/*
 * Fills a configuration from the main bundle and the preferred languages, then derives the sign-in
 * callback scheme and the library client's id and secret from the client id, the staging flag and
 * the settings.
 */
#include "SSOAuth/SSOConfiguration.h"

#include "platform/base/bundle.h"
#include "platform/base/settings.h"

namespace {

constexpr const char* kProductionClientNumber = "208159360714";
constexpr const char* kStagingClientNumber = "470265513042";
constexpr const char* kProductionClientSecret = "pR7tVb2cYq9eHs4uZd8wNf3_";
constexpr const char* kStagingClientSecret = "Xm4kTz8aLg6rQc1vBy5hEn0-";

// Returns the setting's text when it is set, else the built-in fallback.
std::string settingOr(const char* variable, const char* fallback) {
  return platform::settingText(variable).value_or(fallback);
}

}  // namespace

SSOConfiguration::SSOConfiguration(std::string clientID) : clientID_(std::move(clientID)) {
  auto bundle = platform::Bundle::mainBundle();
  if (bundle) {
    // Any bundle path containing ".appex" anywhere marks the program as an app extension.
    appExtension_ = bundle->bundlePath().string().find(".appex") != std::string::npos;
    applicationIdentifier_ = bundle->bundleIdentifier();
    // The localised name comes from the bundle's "InfoPlist" strings table.
    if (auto plain = bundle->infoString(platform::kBundleDisplayNameKey)) {
      // With a plain display name, that name is the default, so a missing translation still yields
      // it.
      shortAppName_ = bundle->localizedString(platform::kBundleDisplayNameKey, *plain, "InfoPlist");
    } else {
      // Without a plain name the lookup has no default; a result equal to the key counts as no
      // translation and leaves shortAppName_ unset.
      std::string localized = bundle->localizedString(platform::kBundleDisplayNameKey, {}, "InfoPlist");
      if (localized != platform::kBundleDisplayNameKey) shortAppName_ = localized;
    }
  }
  // The scheme takes the client id up to its first ".", the whole id when it has none.
  applicationScheme_ = "com.zantor.sso." + clientID_.substr(0, clientID_.find('.'));
  auto languages = platform::preferredLanguages();
  // Only the first preferred language is kept; an empty list leaves languageCode_ unset.
  if (!languages.empty()) languageCode_ = languages.front();
  minimumAge_ = 4;
}

SSOConfiguration::SSOConfiguration(std::string clientID, const std::optional<std::string>& /*clientSecret*/)
    : SSOConfiguration(std::move(clientID)) {}

std::string SSOConfiguration::callbackURLString() const { return applicationScheme_ + ":/authCallback"; }

// With the staging flag off the id is the production number, ".", then the domain suffix.
std::string SSOConfiguration::libraryClientID() const {
  return std::string(useDrevikTestStaging_ ? kStagingClientNumber : kProductionClientNumber) + "." +
         kSSOClientIDDomainSuffix;
}

std::string SSOConfiguration::libraryClientSecret() const {
  // Each environment reads its own setting, so a staging override never leaks into production.
  return useDrevikTestStaging_ ? settingOr(kSSOStagingClientSecretSetting, kStagingClientSecret)
                               : settingOr(kSSOLibraryClientSecretSetting, kProductionClientSecret);
}
