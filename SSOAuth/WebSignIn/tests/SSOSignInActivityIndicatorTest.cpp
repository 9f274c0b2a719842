// The bar spinner: shown only for activities that last, never owing, and counting only the
// library's own fetches.
#include <gtest/gtest.h>

#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/WebSignIn/SSOSignInActivityIndicator.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/activity/activity_indicator_view.h"

namespace {

// Runs the main loop for the given number of seconds. The condition never holds, so only the time
// limit ends the turn.
void turnFor(double seconds) { platform::runMainLoopUntil([] { return false; }, seconds); }

// The activity is 0.2 s long and the loop then turns 0.6 s more. After the end of an activity, any
// pending show must come to nothing and the count must be back at zero.
TEST(SSOSignInActivityIndicatorTest, AnActivityEndingWithinHalfASecondShowsNoSpinner) {
  auto indicator = SSOSignInActivityIndicator::make();
  indicator->increment();
  turnFor(0.2);
  indicator->decrement();
  turnFor(0.6);
  EXPECT_FALSE(indicator->activityIndicator()->isAnimating());
  EXPECT_EQ(indicator->activityCount(), 0);
}

// Two overlapping activities are counted separately.
TEST(SSOSignInActivityIndicatorTest, ALongActivityShowsTheSpinnerUntilItsEnd) {
  auto indicator = SSOSignInActivityIndicator::make();
  indicator->increment();
  indicator->increment();
  // 0.7 s is past the delay, so the spinner must be showing.
  turnFor(0.7);
  EXPECT_TRUE(indicator->activityIndicator()->isAnimating());
  indicator->decrement();
  // With one of the two activities left the spinner keeps going. The last decrement stops it at
  // once, without a turn of the loop.
  EXPECT_TRUE(indicator->activityIndicator()->isAnimating());
  indicator->decrement();
  EXPECT_FALSE(indicator->activityIndicator()->isAnimating());
}

TEST(SSOSignInActivityIndicatorTest, TheCountNeverGoesBelowZero) {
  auto indicator = SSOSignInActivityIndicator::make();
  // Decrements at zero are dropped instead of owed, so the next increment starts a fresh activity
  // that shows after 0.7 s.
  indicator->decrement();
  indicator->decrement();
  EXPECT_EQ(indicator->activityCount(), 0);
  indicator->increment();
  turnFor(0.7);
  EXPECT_TRUE(indicator->activityIndicator()->isAnimating());
}

TEST(SSOSignInActivityIndicatorTest, CountsOnlyTheLibrarysFetchers) {
  auto indicator = SSOSignInActivityIndicator::make();
  auto configuration = SSOConfiguration::make("client.test");
  auto request = platform::UrlRequest(*platform::Url::parse("https://127.0.0.1:1/"));
  auto library = SSOService::fetcherWithRequest(request, configuration);
  auto other = NFKSessionFetcher::fetcherWithRequest(request);
  auto& center = platform::NotificationCenter::defaultCenter();
  // A plain session fetcher's start: it must not be counted.
  center.post(kNFKSessionFetcherStartedNotification, other);
  center.post(kNFKSessionFetcherStartedNotification, library);
  // The library fetcher's start and its retry-delay start each count once, so the expected count
  // of 2 comes from the library fetcher alone.
  center.post(kNFKSessionFetcherRetryDelayStartedNotification, library);
  // Notifications may land on a later turn, so the count is polled for up to 20 s.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return indicator->activityCount() == 2; }, 20));
  center.post(kNFKSessionFetcherStoppedNotification, library);
  center.post(kNFKSessionFetcherStoppedNotification, other);
  // The library fetcher's stop takes one off, leaving 1; the other fetcher's stop changes nothing.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return indicator->activityCount() == 1; }, 20));
  // After another 0.1 s the count is still 1, so no late delivery from the other fetcher lowers
  // it.
  turnFor(0.1);
  EXPECT_EQ(indicator->activityCount(), 1);
}

}  // namespace
