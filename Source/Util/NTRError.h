// Errors of the notes store: the domain "com.zantor.Vell", each error with its message under the
// localized-description key and nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/error.h"

inline constexpr const char* kNTRErrorDomain = "com.zantor.Vell";

// The codes of the store stack's set-up.
inline constexpr std::int64_t kNTRErrorAppGroupURLMissing = -9001;    // "App group URL missing."
inline constexpr std::int64_t kNTRErrorStoreURLMissing = -9002;       // "Store URL missing."
inline constexpr std::int64_t kNTRErrorInvalidCoreDataModel = -9004;  // "Invalid CoreData model."
// A blob's content could not be filed: its ids are not safe file names, or its folder cannot be
// made (the reason follows the message).
inline constexpr std::int64_t kNTRErrorBlobContentsNotStored = -9010;
// A change of the store did not get its turn: another program kept changing the store past the
// wait, or the claim that gives the turn could not be made.
inline constexpr std::int64_t kNTRErrorStoreChangesNotStarted = -9011;

platform::Error NTRError(std::int64_t code, std::string message);

// The user information of an error as a short text, "{key=value, ...}", for log lines.
std::string NTRUserInfoDescription(const platform::Error& error);

// Logs a failed fetch of `function` ("-[Class selector]") at error level in the stores' one form:
// "Failed to fetch entities with error %@, %@." with the error and its user information.
void NTRLogFetchFailure(const char* function, const platform::Error& error);
