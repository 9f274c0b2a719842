/*
 * Builds the three preset configurations, which differ only in their cookie storage and
 * identifier; every other setting keeps its default.
 */
#include "platform/net/url_session_configuration.h"

namespace platform {

UrlSessionConfiguration UrlSessionConfiguration::defaultSessionConfiguration() {
  UrlSessionConfiguration configuration;
  configuration.cookieStorage_ = HttpCookieStorage::sharedStorage();
  return configuration;
}

UrlSessionConfiguration UrlSessionConfiguration::ephemeralSessionConfiguration() {
  UrlSessionConfiguration configuration;
  configuration.cookieStorage_ = std::make_shared<HttpCookieStorage>();
  return configuration;
}

UrlSessionConfiguration UrlSessionConfiguration::backgroundSessionConfiguration(std::string identifier) {
  // Starts from the default preset, so a background session shares the process's cookie storage;
  // only the identifier, which makes isBackground() true, is added.
  UrlSessionConfiguration configuration = defaultSessionConfiguration();
  configuration.identifier_ = std::move(identifier);
  return configuration;
}

}  // namespace platform
