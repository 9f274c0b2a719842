// The facade of the sign-in library. This part holds its class operations: the factory of every
// fetcher the library makes, the cancel errors and the device identifier. Class operations are
// callable from any thread.
#pragma once

#include <memory>
#include <string>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/error.h"
#include "platform/net/url_request.h"

class SSOConfiguration;

// The fetcher property that marks the library's fetchers (bool).
inline constexpr const char* kSSOFetcherPropertyKey = "SSOFetcher";

class SSOService {
 public:
  // "com.zantor.sso" -204 (dismiss the screens) or -212 (do not), without user info.
  static platform::Error errorForCancelWithDismissal(bool dismiss);
  // True only for -204.
  static bool isSignInCancelledError(const platform::Error& error);

  // A fetcher of the configuration's fetcher service (without the service's authoriser), else a
  // plain one; marked "SSOFetcher", retrying, with the library's User-Agent.
  static std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(const platform::UrlRequest& request,
                                                               const std::shared_ptr<SSOConfiguration>& configuration);
  static bool isSSOFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  static void setFetcherToCallBackOnMainQueue(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  // The generated device identifier of the shared keychain.
  static std::string deviceIdentifier();
};

// Whether the platform's screen reader is running; this platform has none.
bool SSOIsVoiceOverRunning();
