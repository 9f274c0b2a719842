// The sign-in library's error domains, codes and user-info keys, and the classification of errors
// into what a host can do about them. Stateless; any thread.
#pragma once

#include <cstdint>

#include "platform/base/error.h"

inline constexpr const char* kSSOErrorDomain = "com.zantor.sso";
// Code = the keychain status of the failed keychain call.
inline constexpr const char* kSSOErrorKeychainDomain = "com.zantor.sso.keychain";

enum SSOErrorCode : std::int64_t {
  SSOErrorCodeKeychainNoAuthToken = -201,     // an identity without login tokens cannot be written
  SSOErrorCodeInvalidToken = -202,            // the sign-in advice reports "invalid_token"
  SSOErrorCodeNoCodeVerifier = -203,          // a browser callback came while no verifier was held
  SSOErrorCodeCancelledDismiss = -204,        // sign-in cancelled, screens to be dismissed
  SSOErrorCodeMismatchedAccount = -205,       // the account signed in is not the expected one
  SSOErrorCodeUnexpectedResponse = -206,      // an unexpected or unusable answer of the provider
  SSOErrorCodeProfileImageUnavailable = -207,
  SSOErrorCodeInsecureRequest = -208,         // a request neither https nor file was not authorised
  SSOErrorCodeMissingIdentity = -209,
  SSOErrorCodeEmptyProfileFetch = -210,
  SSOErrorCodeCoverImageUnavailable = -211,
  SSOErrorCodeCancelledNoDismiss = -212,      // sign-in cancelled after an error dialog
};

// User-info keys. The debug description is an English text for developers (std::string); "json" is
// the parsed JSON object of a failed reply (std::shared_ptr<platform::json::Object>); the OAuth2
// error text is a std::string.
inline constexpr const char* kSSOErrorDebugDescriptionKey = "DebugDescription";
inline constexpr const char* kSSOErrorOAuth2ErrorCodeKey = "OAuth2ErrorCode";
inline constexpr const char* kSSOErrorAuthAdviceErrorDescriptionKey = "AuthAdviceErrorDescription";
inline constexpr const char* kSSOErrorJSONKey = "json";
// The platform's URL key (a platform::Url).
inline constexpr const char* kSSOErrorURLKey = "NSURL";
inline constexpr const char* kSSOErrorErrorMessageKey = "error";
inline constexpr const char* kSSOErrorInvalidGrant = "invalid_grant";

enum SSOErrorCategory : std::int64_t {
  SSOErrorCategoryUnclassified = 0,
  SSOErrorCategoryReauthenticate = 1,  // the account must sign in again
  SSOErrorCategoryFailure = 2,         // the network, the provider's server or the library failed
  SSOErrorCategoryCancelled = 3,
};

class SSOError {
 public:
  static SSOErrorCategory errorCategoryForError(const platform::Error& error);
  // True for "com.zantor.sso" -204 and -212.
  static bool isCanceledError(const platform::Error& error);
};
