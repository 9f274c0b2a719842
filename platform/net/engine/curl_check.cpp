// Errors for libcurl calls that failed while a transfer was set up.
#include "platform/net/internal/curl_check.h"

#include "platform/net/url_error.h"

namespace platform::detail {

// The caller gets url_error::kUnknown for the address, with libcurl's code and the text `what` as
// its underlying error.
Error makeCurlSetupError(const std::string& url, const std::string& what, long curlCode) {
  Error error = makeURLError(url_error::kUnknown, url);
  InfoDictionary underlying;
  underlying[kLocalizedDescriptionKey] = what;
  error.mutableUserInfo()[kUnderlyingErrorKey] = Error(kCurlErrorDomain, curlCode, std::move(underlying));
  return error;
}

std::string curlOptionName(CURLoption option) {
  // libcurl's option names lack the CURLOPT_ prefix, so it is added; an option unknown to libcurl
  // prints as "option" and its number.
  if (const curl_easyoption* known = curl_easy_option_by_id(option); known && known->name)
    return std::string("CURLOPT_") + known->name;
  return "option " + std::to_string(static_cast<int>(option));
}

}  // namespace platform::detail
