/*
 * Checks how SSOError sorts errors into categories and how the two cancel errors differ. httpError
 * builds a session-fetcher status error, with an optional OAuth error object attached under
 * kSSOErrorJSONKey, as a failed HTTP reply would carry it. A table of such errors, URL errors,
 * SSO-domain codes and a keychain error is run through errorCategoryForError. A second test checks
 * the cancel errors made by SSOService against both SSOError and SSOService.
 */
#include "SSOAuth/SSOError.h"

#include <gtest/gtest.h>

#include <memory>

#include "SSOAuth/SSOService.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/json_value.h"

namespace {

// For example httpError(400, "invalid_grant") gives status 400 in kNFKSessionFetcherStatusDomain
// with {"error":"invalid_grant"} in its info; without oauthError the info stays empty, like a
// reply with no body.
platform::Error httpError(std::int64_t status, const char* oauthError = nullptr) {
  platform::InfoDictionary info;
  if (oauthError) {
    auto json = std::make_shared<platform::json::Object>();
    json->set("error", oauthError);
    info[kSSOErrorJSONKey] = json;
  }
  return platform::Error(kNFKSessionFetcherStatusDomain, status, std::move(info));
}

struct CategoryCase {
  const char* name;
  platform::Error error;
  SSOErrorCategory category;
};

TEST(SSOErrorTest, ErrorsFallIntoTheirCategories) {
  // The body matters only for 400: invalid_grant asks for reauthentication while invalid_client or
  // no body stays unclassified. Among server statuses only 500 counts as a failure; 502 and 503
  // stay unclassified.
  const CategoryCase cases[] = {
      {"401", httpError(401), SSOErrorCategoryReauthenticate},
      {"403", httpError(403), SSOErrorCategoryReauthenticate},
      {"400 invalid_grant", httpError(400, "invalid_grant"), SSOErrorCategoryReauthenticate},
      {"400 invalid_client", httpError(400, "invalid_client"), SSOErrorCategoryUnclassified},
      {"400 without body", httpError(400), SSOErrorCategoryUnclassified},
      {"500", httpError(500), SSOErrorCategoryFailure},
      {"502", httpError(502), SSOErrorCategoryUnclassified},
      {"503", httpError(503), SSOErrorCategoryUnclassified},
      {"URL error", platform::Error(platform::kURLErrorDomain, -1009), SSOErrorCategoryFailure},
      {"-202", platform::Error(kSSOErrorDomain, SSOErrorCodeInvalidToken), SSOErrorCategoryReauthenticate},
      {"-206", platform::Error(kSSOErrorDomain, SSOErrorCodeUnexpectedResponse), SSOErrorCategoryFailure},
      {"-204", SSOService::errorForCancelWithDismissal(true), SSOErrorCategoryCancelled},
      {"-212", SSOService::errorForCancelWithDismissal(false), SSOErrorCategoryCancelled},
      {"keychain", platform::Error(kSSOErrorKeychainDomain, -25300), SSOErrorCategoryUnclassified},
  };
  // The case name is streamed into the failure message so a failing row can be told apart.
  for (const auto& c : cases) EXPECT_EQ(SSOError::errorCategoryForError(c.error), c.category) << c.name;
}

// -204 comes from a dismissing cancel and -212 from one that keeps the sign-in open; SSOError
// treats both as cancels, but SSOService counts only -204 as an ended sign-in.
TEST(SSOErrorTest, BothCancelCodesAreCancelsButOnlyTheDismissingOneEndsTheSignIn) {
  auto dismiss = SSOService::errorForCancelWithDismissal(true);
  auto stay = SSOService::errorForCancelWithDismissal(false);
  EXPECT_TRUE(dismiss.is(kSSOErrorDomain, -204));
  EXPECT_TRUE(stay.is(kSSOErrorDomain, -212));
  EXPECT_TRUE(dismiss.userInfo().empty());
  EXPECT_TRUE(SSOError::isCanceledError(dismiss));
  EXPECT_TRUE(SSOError::isCanceledError(stay));
  EXPECT_TRUE(SSOService::isSignInCancelledError(dismiss));
  EXPECT_FALSE(SSOService::isSignInCancelledError(stay));
  // The same code in another domain is not a cancel, so the domain is part of the check.
  EXPECT_FALSE(SSOError::isCanceledError(platform::Error("other", -204)));
}

}  // namespace
