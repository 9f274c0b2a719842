// The options with which a host program uses the sign-in library: its OAuth client, the library's
// own OAuth client, the sign-in callback scheme, the language sent to the account provider, feature
// flags and the host objects of the sign-in screens.
//
// Threads: filled in by the host on one thread before the sign-in service is made, read from any
// thread afterwards; nothing in the library writes to it. Shared (std::shared_ptr) by the service,
// its identities, authorisers and requests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class NFKSessionFetcherServiceProtocol;
class SSOWebViewProvider;
class SSOCookieManager;

namespace platform {
class HttpCookieStorage;
}
namespace platform::ui {
class WebView;
}

// Host objects that the sign-in screens use.
// The web view the sign-in screen shows its pages in.
class SSOWebViewProvider {
 public:
  virtual ~SSOWebViewProvider() = default;
  virtual std::shared_ptr<platform::ui::WebView> webView() = 0;
};
// Takes over the sign-in screen's cookie swap: the app's cookies out while the screen shows, back
// in when it goes.
class SSOCookieManager {
 public:
  virtual ~SSOCookieManager() = default;
  virtual void swapOutCookies() = 0;
  virtual void swapInCookies() = 0;
  // The storage the sign-in pages use; nullptr: the screen's own choice.
  virtual std::shared_ptr<platform::HttpCookieStorage> systemCookieStorage() { return nullptr; }
};

// Settings that hold the library client's secrets; unset, they are the built-in values. The
// secrets are never logged.
inline constexpr const char* kSSOLibraryClientSecretSetting = "VELL_SSO_CLIENT_SECRET";
inline constexpr const char* kSSOStagingClientSecretSetting = "VELL_SSO_STAGING_CLIENT_SECRET";

// The account provider's client-id domain that follows the library client numbers.
inline constexpr const char* kSSOClientIDDomainSuffix = "apps.zantorusercontent.com";

class SSOConfiguration {
 public:
  // initWithClientID: reads the main bundle (identifier, path, display name) and the preferred
  // languages.
  explicit SSOConfiguration(std::string clientID);
  // initWithClientID:clientSecret: the secret is not stored.
  SSOConfiguration(std::string clientID, const std::optional<std::string>& clientSecret);
  static std::shared_ptr<SSOConfiguration> make(std::string clientID) {
    return std::make_shared<SSOConfiguration>(std::move(clientID));
  }

  const std::optional<std::string>& applicationIdentifier() const { return applicationIdentifier_; }
  void setApplicationIdentifier(std::optional<std::string> value) { applicationIdentifier_ = std::move(value); }
  const std::string& clientID() const { return clientID_; }
  void setClientID(std::string value) { clientID_ = std::move(value); }
  const std::optional<std::string>& clientSecret() const { return clientSecret_; }
  void setClientSecret(std::optional<std::string> value) { clientSecret_ = std::move(value); }
  const std::optional<std::string>& shortAppName() const { return shortAppName_; }
  void setShortAppName(std::optional<std::string> value) { shortAppName_ = std::move(value); }
  bool requiresSignIn() const { return requiresSignIn_; }
  void setRequiresSignIn(bool value) { requiresSignIn_ = value; }
  bool isAppExtension() const { return appExtension_; }
  void setAppExtension(bool value) { appExtension_ = value; }
  std::int64_t minimumAge() const { return minimumAge_; }
  void setMinimumAge(std::int64_t value) { minimumAge_ = value; }
  bool omitAppNameSingleAppSignOut() const { return omitAppNameSingleAppSignOut_; }
  void setOmitAppNameSingleAppSignOut(bool value) { omitAppNameSingleAppSignOut_ = value; }
  bool disableUnfilteredIdentities() const { return disableUnfilteredIdentities_; }
  void setDisableUnfilteredIdentities(bool value) { disableUnfilteredIdentities_ = value; }
  const std::string& applicationScheme() const { return applicationScheme_; }
  void setApplicationScheme(std::string value) { applicationScheme_ = std::move(value); }
  const std::optional<std::string>& languageCode() const { return languageCode_; }
  void setLanguageCode(std::optional<std::string> value) { languageCode_ = std::move(value); }
  const std::shared_ptr<NFKSessionFetcherServiceProtocol>& fetcherService() const { return fetcherService_; }
  void setFetcherService(std::shared_ptr<NFKSessionFetcherServiceProtocol> value) { fetcherService_ = std::move(value); }
  const std::shared_ptr<SSOWebViewProvider>& webViewProvider() const { return webViewProvider_; }
  void setWebViewProvider(std::shared_ptr<SSOWebViewProvider> value) { webViewProvider_ = std::move(value); }
  const std::shared_ptr<SSOCookieManager>& cookieManager() const { return cookieManager_; }
  void setCookieManager(std::shared_ptr<SSOCookieManager> value) { cookieManager_ = std::move(value); }
  const std::optional<std::map<std::string, std::string>>& additionalAuthorizationParameters() const {
    return additionalAuthorizationParameters_;
  }
  void setAdditionalAuthorizationParameters(std::optional<std::map<std::string, std::string>> value) {
    additionalAuthorizationParameters_ = std::move(value);
  }
  bool enableSafariVC() const { return enableSafariVC_; }
  void setEnableSafariVC(bool value) { enableSafariVC_ = value; }
  bool enableFastSetup() const { return enableFastSetup_; }
  void setEnableFastSetup(bool value) { enableFastSetup_ = value; }
  bool enableMDM() const { return enableMDM_; }
  void setEnableMDM(bool value) { enableMDM_ = value; }
  bool enableManageOptionInAccountSelector() const { return enableManageOptionInAccountSelector_; }
  void setEnableManageOptionInAccountSelector(bool value) { enableManageOptionInAccountSelector_ = value; }
  bool useDrevikTestStaging() const { return useDrevikTestStaging_; }
  void setUseDrevikTestStaging(bool value) { useDrevikTestStaging_ = value; }

  // "<applicationScheme>:/authCallback".
  std::string callbackURLString() const;
  // The library's own OAuth client, production or test staging by useDrevikTestStaging, computed
  // on every call.
  std::string libraryClientID() const;
  std::string libraryClientSecret() const;

 private:
  std::optional<std::string> applicationIdentifier_;
  std::string clientID_;
  std::optional<std::string> clientSecret_;
  std::optional<std::string> shortAppName_;
  bool requiresSignIn_ = false;
  bool appExtension_ = false;
  std::int64_t minimumAge_ = 0;
  bool omitAppNameSingleAppSignOut_ = false;
  bool disableUnfilteredIdentities_ = false;
  std::string applicationScheme_;
  std::optional<std::string> languageCode_;
  std::shared_ptr<NFKSessionFetcherServiceProtocol> fetcherService_;
  std::shared_ptr<SSOWebViewProvider> webViewProvider_;
  std::shared_ptr<SSOCookieManager> cookieManager_;
  std::optional<std::map<std::string, std::string>> additionalAuthorizationParameters_;
  bool enableSafariVC_ = false;
  bool enableFastSetup_ = false;
  bool enableMDM_ = false;
  bool enableManageOptionInAccountSelector_ = false;
  bool useDrevikTestStaging_ = false;
};
