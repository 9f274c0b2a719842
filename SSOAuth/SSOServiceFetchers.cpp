// The class operations of the sign-in service: the library's fetchers and its cancel errors.
#include <any>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOKeychain.h"
#include "SSOAuth/SSOService.h"
#include "fetcher/NFKSessionFetcherServiceProtocol.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ui/accessibility/accessibility_bus.h"

platform::Error SSOService::errorForCancelWithDismissal(bool dismiss) {
  return platform::Error(kSSOErrorDomain, dismiss ? SSOErrorCodeCancelledDismiss : SSOErrorCodeCancelledNoDismiss);
}

bool SSOService::isSignInCancelledError(const platform::Error& error) {
  return error.is(kSSOErrorDomain, SSOErrorCodeCancelledDismiss);
}

std::shared_ptr<NFKSessionFetcher> SSOService::fetcherWithRequest(const platform::UrlRequest& request,
                                                                  const std::shared_ptr<SSOConfiguration>& configuration) {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  if (configuration && configuration->fetcherService()) {
    fetcher = configuration->fetcherService()->fetcherWithRequest(request);
    // Library requests carry their own authorisation.
    if (fetcher) fetcher->setAuthorizer(nullptr);
  }
  if (!fetcher) {
    fetcher = NFKSessionFetcher::fetcherWithRequest(request);
    // The fetcher makes a session for this one request: it runs off the main run loop, so that the
    // connection, its handshake and the request go on while the main thread works (a share builds
    // and saves its note while its token is fetched). Its answer reaches the main queue as before.
    fetcher->setConfigurationBlock([](NFKSessionFetcher&, platform::UrlSessionConfiguration& configuration) {
      configuration.setRunsOffMainLoop(true);
    });
  }
  fetcher->setProperty(std::any(true), kSSOFetcherPropertyKey);
  fetcher->setRetryEnabled(true);
  fetcher->setRequestValue(NFKFetcherApplicationIdentifier(nullptr) + " iSL/1.0 " + NFKFetcherSystemVersionString() +
                               " (gzip)",
                           "User-Agent");
  return fetcher;
}

bool SSOService::isSSOFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  if (!fetcher) return false;
  std::any value = fetcher->propertyForKey(kSSOFetcherPropertyKey);
  const bool* flag = std::any_cast<bool>(&value);
  return flag && *flag;
}

void SSOService::setFetcherToCallBackOnMainQueue(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  fetcher->setCallbackQueue(platform::MainQueue::instance());
}

std::string SSOService::deviceIdentifier() { return SSOKeychain::generatedDeviceIdentifier(); }

bool SSOIsVoiceOverRunning() { return platform::ui::isVoiceOverRunning(); }
