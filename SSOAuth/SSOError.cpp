/*
 * Sorts an error into what a host can do about it by its domain and code, reading a 400 reply's
 * JSON body to tell a rejected grant apart.
 */
#include "SSOAuth/SSOError.h"

#include <memory>
#include <string>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/json_value.h"

namespace {

// Whether a 400 answer's JSON body names the OAuth2 error "invalid_grant".
bool isInvalidGrantReply(const platform::Error& error) {
  // The body is the JSON object under the "json" key; a missing or empty entry means no rejected
  // grant.
  const auto* json = platform::infoValue<std::shared_ptr<platform::json::Object>>(error.userInfo(), kSSOErrorJSONKey);
  if (!json || !*json) return false;
  const platform::json::Value* value = (*json)->find("error");
  return value && value->string() && *value->string() == kSSOErrorInvalidGrant;
}

}  // namespace

SSOErrorCategory SSOError::errorCategoryForError(const platform::Error& error) {
  if (error.domain() == kNFKSessionFetcherStatusDomain) {
    switch (error.code()) {
      case 401:
      case 403:
        return SSOErrorCategoryReauthenticate;
      case 400:
        // For example, a body {"error":"invalid_grant"} makes a 400 call for signing in again; any
        // other 400 stays unclassified.
        return isInvalidGrantReply(error) ? SSOErrorCategoryReauthenticate : SSOErrorCategoryUnclassified;
      case 500:
        return SSOErrorCategoryFailure;
      default:
        return SSOErrorCategoryUnclassified;
    }
  }
  if (error.domain() == platform::kURLErrorDomain) return SSOErrorCategoryFailure;
  if (error.domain() == kSSOErrorDomain) {
    if (error.code() == SSOErrorCodeInvalidToken) return SSOErrorCategoryReauthenticate;
    // Only the two cancellation codes count as cancelled; every other library code is a failure.
    if (isCanceledError(error)) return SSOErrorCategoryCancelled;
    return SSOErrorCategoryFailure;
  }
  // Other domains, the keychain domain among them, stay unclassified.
  return SSOErrorCategoryUnclassified;
}

bool SSOError::isCanceledError(const platform::Error& error) {
  return error.domain() == kSSOErrorDomain &&
         (error.code() == SSOErrorCodeCancelledDismiss || error.code() == SSOErrorCodeCancelledNoDismiss);
}
