// The session fetcher's names: its notifications, error domains and codes, user-info keys, size
// bounds and the types of the callbacks it takes. Apart from the class so that code that only names
// them (a notification observer, an error check) reads a short header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/net/url_session.h"

// Notifications, posted on the main thread with the fetcher as object.
inline constexpr const char* kNFKSessionFetcherStartedNotification = "kNFKSessionFetcherStartedNotification";
inline constexpr const char* kNFKSessionFetcherStoppedNotification = "kNFKSessionFetcherStoppedNotification";
inline constexpr const char* kNFKSessionFetcherRetryDelayStartedNotification =
    "kNFKSessionFetcherRetryDelayStartedNotification";
inline constexpr const char* kNFKSessionFetcherRetryDelayStoppedNotification =
    "kNFKSessionFetcherRetryDelayStoppedNotification";
inline constexpr const char* kNFKSessionFetcherCompletionInvokedNotification =
    "kNFKSessionFetcherCompletionInvokedNotification";
// User-info keys of the completion notification: the body (NFKData) and the error (platform::Error).
inline constexpr const char* kNFKSessionFetcherCompletionDataKey = "data";
inline constexpr const char* kNFKSessionFetcherCompletionErrorKey = "error";

inline constexpr const char* kNFKSessionFetcherErrorDomain = "com.zantor.NFKSessionFetcher";
inline constexpr const char* kNFKSessionFetcherStatusDomain = "com.zantor.HTTPStatus";
// User-info key of a status error: the response body (NFKData) when not empty.
inline constexpr const char* kNFKSessionFetcherStatusDataKey = "data";
// User-info keys added to the final error of a retried fetch: seconds (double) and count (std::uint64_t).
inline constexpr const char* kNFKSessionFetcherElapsedIntervalWithRetriesKey =
    "kNFKSessionFetcherElapsedIntervalWithRetriesKey";
inline constexpr const char* kNFKSessionFetcherNumberOfRetriesDoneKey = "kNFKSessionFetcherNumberOfRetriesDoneKey";

// Codes of kNFKSessionFetcherErrorDomain.
enum NFKSessionFetcherError : std::int64_t {
  NFKSessionFetcherErrorDownloadFailed = -1,
  NFKSessionFetcherErrorUploadChunkUnavailable = -2,
  NFKSessionFetcherErrorBackgroundExpiration = -3,
  NFKSessionFetcherErrorBackgroundFetchFailed = -4,
  NFKSessionFetcherErrorInsecureRequest = -5,
  NFKSessionFetcherErrorTaskCreationFailed = -6,
};

// The default of maximumDownloadSize: 64 MiB.
inline constexpr std::int64_t kNFKSessionFetcherDefaultMaximumDownloadSize = std::int64_t{64} << 20;

// The bound for token, account and user-info answers: small texts and JSON objects.
inline constexpr std::int64_t kNFKSessionFetcherTokenAnswerMaximumSize = std::int64_t{1} << 20;

// A body: shared, never copied on its way to the caller; nullptr is "no data".
using NFKData = std::shared_ptr<const platform::Bytes>;

class NFKSessionFetcher;
class NFKReadMonitorInputStream;
using NFKSessionFetcherCompletionHandler = std::function<void(NFKData data, std::optional<platform::Error> error)>;
using NFKSessionFetcherConfigurationBlock = std::function<void(NFKSessionFetcher& fetcher,
                                                               platform::UrlSessionConfiguration& configuration)>;
using NFKSessionFetcherDidReceiveResponseDispositionBlock =
    std::function<void(platform::UrlSessionResponseDisposition)>;
using NFKSessionFetcherDidReceiveResponseBlock = std::function<void(
    std::shared_ptr<const platform::UrlResponse> response, NFKSessionFetcherDidReceiveResponseDispositionBlock)>;
using NFKSessionFetcherChallengeDispositionBlock = platform::ChallengeCompletion;
using NFKSessionFetcherChallengeBlock =
    std::function<void(const std::shared_ptr<NFKSessionFetcher>& fetcher,
                       const platform::UrlAuthenticationChallenge& challenge, NFKSessionFetcherChallengeDispositionBlock)>;
using NFKSessionFetcherWillRedirectResponse = std::function<void(std::optional<platform::UrlRequest>)>;
using NFKSessionFetcherWillRedirectBlock =
    std::function<void(std::shared_ptr<const platform::HttpUrlResponse> redirectResponse,
                       platform::UrlRequest redirectRequest, NFKSessionFetcherWillRedirectResponse response)>;
using NFKSessionFetcherAccumulateDataBlock = std::function<void(NFKData buffer)>;
using NFKSessionFetcherReceivedProgressBlock = std::function<void(std::int64_t bytesWritten, std::int64_t totalBytesWritten)>;
using NFKSessionFetcherDownloadProgressBlock = std::function<void(
    std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite)>;
using NFKSessionFetcherSendProgressBlock = std::function<void(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                                              std::int64_t totalBytesExpectedToSend)>;
using NFKSessionFetcherWillCacheURLResponseResponse = std::function<void(std::optional<platform::CachedUrlResponse>)>;
using NFKSessionFetcherWillCacheURLResponseBlock = std::function<void(platform::CachedUrlResponse proposedResponse,
                                                                      NFKSessionFetcherWillCacheURLResponseResponse)>;
using NFKSessionFetcherRetryResponse = std::function<void(bool shouldRetry)>;
using NFKSessionFetcherRetryBlock =
    std::function<void(bool suggestedWillRetry, std::optional<platform::Error> error, NFKSessionFetcherRetryResponse)>;
using NFKSessionFetcherBodyStreamProviderResponse = std::function<void(std::shared_ptr<platform::InputStream>)>;
using NFKSessionFetcherBodyStreamProvider = std::function<void(NFKSessionFetcherBodyStreamProviderResponse)>;
using NFKSessionFetcherResumeDataBlock = std::function<void(NFKData resumeData)>;
using NFKSessionFetcherTestResponse = std::function<void(std::shared_ptr<const platform::UrlResponse> response,
                                                         NFKData data, std::optional<platform::Error> error)>;
using NFKSessionFetcherTestBlock =
    std::function<void(const std::shared_ptr<NFKSessionFetcher>& fetcherToTest, NFKSessionFetcherTestResponse)>;
// The platform's callback for the end of a background session's events.
using NFKSessionFetcherSystemCompletionHandler = std::function<void()>;
// Progress of a simulated transfer: (bytes of this report, total so far, whole length).
using NFKSessionFetcherByteTransferReportBlock =
    std::function<void(std::int64_t bytes, std::int64_t totalSoFar, std::int64_t length)>;

// The value of backgroundTaskIdentifier when no background task is held.
inline constexpr std::uint64_t kNFKInvalidBackgroundTaskIdentifier = 0;
