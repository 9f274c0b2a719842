// Checked calls into libcurl for the URL session engine: a refused option or a failed set-up step
// fails the transfer with an error that says what libcurl refused, instead of letting the transfer
// go on with options it did not ask for.
//
// Threads: a CurlOptionSetter belongs to the host thread that sets up the transfer.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/base/error.h"

namespace platform::detail {

// The domain of the underlying errors: the code is libcurl's CURLcode or CURLMcode.
inline constexpr const char* kCurlErrorDomain = "libcurl";

// A URL error (unknown) for `url` whose underlying error says that `what` failed in libcurl.
Error makeCurlSetupError(const std::string& url, const std::string& what, long curlCode);
// The name of `option` ("CURLOPT_URL"), or its number when libcurl does not know it.
std::string curlOptionName(CURLoption option);

// Sets options on one easy handle and keeps the first failure.
class CurlOptionSetter {
 public:
  explicit CurlOptionSetter(CURL* easy) : easy_(easy) {}

  template <class Value>
  bool set(CURLoption option, Value value) {
    CURLcode code = curl_easy_setopt(easy_, option, value);
    if (code == CURLE_OK) return true;
    noteFailure("libcurl refused " + curlOptionName(option) + ": " + curl_easy_strerror(code), code);
    return false;
  }
  // A failed step other than an option (a list that could not grow, a pool that could not be made).
  void noteFailure(std::string what, long code) {
    if (!failure_) failure_ = Failure{std::move(what), code};
  }

  bool ok() const { return !failure_; }
  // The transfer's error for the first failure; nullopt when there was none.
  std::optional<Error> error(const std::string& url) const {
    if (!failure_) return std::nullopt;
    return makeCurlSetupError(url, failure_->what, failure_->code);
  }

 private:
  struct Failure {
    std::string what;
    long code;
  };
  CURL* easy_;
  std::optional<Failure> failure_;
};

}  // namespace platform::detail
