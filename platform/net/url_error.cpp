/*
 * Turns URL error codes into English descriptions and builds errors of the URL domain from them.
 * makeURLError looks up the text with urlErrorDescription and puts it under the localized
 * description key, next to the code.
 */
#include "platform/net/url_error.h"

namespace platform {

std::string urlErrorDescription(std::int64_t code) {
  using namespace url_error;
  // A code with no case here, such as kNotConnectedToInternet, gets "unknown error".
  switch (code) {
    case kCancelled: return "cancelled";
    case kBadURL: return "unsupported URL";
    case kTimedOut: return "The request timed out.";
    case kUnsupportedURL: return "unsupported URL";
    case kCannotFindHost: return "A server with the specified hostname could not be found.";
    case kCannotConnectToHost: return "Could not connect to the server.";
    case kNetworkConnectionLost: return "The network connection was lost.";
    case kHTTPTooManyRedirects: return "too many HTTP redirects";
    case kRedirectToNonExistentLocation: return "redirect to non-existent location";
    case kBadServerResponse: return "The server returned a bad response.";
    case kUserCancelledAuthentication: return "The user cancelled authentication.";
    case kCannotDecodeContentData: return "cannot decode content data";
    case kCannotParseResponse: return "cannot parse response";
    case kRequestBodyStreamExhausted: return "request body stream exhausted";
    case kAppTransportSecurityRequiresSecureConnection:
      return "The resource could not be loaded because a secure connection is required.";
    case kDataLengthExceedsMaximum: return "The resource exceeds the maximum size.";
    case kFileDoesNotExist: return "The requested URL was not found on this server.";
    case kSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kServerCertificateHasBadDate: return "The certificate for this server has expired.";
    case kServerCertificateUntrusted: return "The certificate for this server is invalid.";
    case kServerCertificateHasUnknownRoot: return "The certificate for this server was signed by an unknown certifying authority.";
    case kServerCertificateNotYetValid: return "The certificate for this server is not yet valid.";
    case kCannotCreateFile: return "cannot create file";
    case kCannotOpenFile: return "cannot open file";
    case kCannotWriteToFile: return "cannot write to file";
    case kCannotMoveFile: return "cannot move file";
    default: return "unknown error";
  }
}

// The failing URL is stored only when it is non-empty; an empty string leaves the key out of the
// user info.
Error makeURLError(std::int64_t code, const std::string& failingURL) {
  InfoDictionary info;
  info[kLocalizedDescriptionKey] = urlErrorDescription(code);
  if (!failingURL.empty()) info[kFailingURLStringKey] = failingURL;
  return Error(kURLErrorDomain, code, std::move(info));
}

}  // namespace platform
