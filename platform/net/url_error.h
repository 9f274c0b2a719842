// Failures of URL loading: the platform URL error domain (platform::kURLErrorDomain) and its codes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/error.h"

namespace platform {

namespace url_error {
inline constexpr std::int64_t kUnknown = -1;
inline constexpr std::int64_t kCancelled = -999;
inline constexpr std::int64_t kBadURL = -1000;
inline constexpr std::int64_t kTimedOut = -1001;
inline constexpr std::int64_t kUnsupportedURL = -1002;
inline constexpr std::int64_t kCannotFindHost = -1003;
inline constexpr std::int64_t kCannotConnectToHost = -1004;
inline constexpr std::int64_t kNetworkConnectionLost = -1005;
inline constexpr std::int64_t kHTTPTooManyRedirects = -1007;
inline constexpr std::int64_t kResourceUnavailable = -1008;
inline constexpr std::int64_t kNotConnectedToInternet = -1009;
inline constexpr std::int64_t kRedirectToNonExistentLocation = -1010;
inline constexpr std::int64_t kBadServerResponse = -1011;
inline constexpr std::int64_t kUserCancelledAuthentication = -1012;
inline constexpr std::int64_t kUserAuthenticationRequired = -1013;
inline constexpr std::int64_t kCannotDecodeContentData = -1016;
inline constexpr std::int64_t kCannotParseResponse = -1017;
inline constexpr std::int64_t kRequestBodyStreamExhausted = -1021;
// A load from https that would continue over http.
inline constexpr std::int64_t kAppTransportSecurityRequiresSecureConnection = -1022;
inline constexpr std::int64_t kFileDoesNotExist = -1100;
// A response body longer than the bound its caller set.
inline constexpr std::int64_t kDataLengthExceedsMaximum = -1103;
inline constexpr std::int64_t kSecureConnectionFailed = -1200;
inline constexpr std::int64_t kServerCertificateHasBadDate = -1201;
inline constexpr std::int64_t kServerCertificateUntrusted = -1202;
inline constexpr std::int64_t kServerCertificateHasUnknownRoot = -1203;
inline constexpr std::int64_t kServerCertificateNotYetValid = -1204;
inline constexpr std::int64_t kCannotCreateFile = -3000;
inline constexpr std::int64_t kCannotOpenFile = -3001;
inline constexpr std::int64_t kCannotWriteToFile = -3003;
inline constexpr std::int64_t kCannotMoveFile = -3005;
}  // namespace url_error

// User-info key under which a failed download's resume data (platform::Bytes) travels.
inline constexpr const char* kURLSessionDownloadTaskResumeDataKey = "NSURLSessionDownloadTaskResumeData";

// An error of the URL domain with a description and the failing URL.
Error makeURLError(std::int64_t code, const std::string& failingURL);

// The English description of a URL error code.
std::string urlErrorDescription(std::int64_t code);

}  // namespace platform
