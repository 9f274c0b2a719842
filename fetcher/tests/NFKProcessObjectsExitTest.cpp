// Fetches log, begin and end on threads that still run while the program exits (an event-log upload
// answered then, its fetcher released on the logger's queue): what they share lives for the whole
// process (see exit_test_support.h).
#include <gtest/gtest.h>

#include <memory>

#include "fetcher/NFKLogger.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/application.h"
#include "platform/base/tests/exit_test_support.h"

namespace {

using platform::test_support::UseAfterStaticsCase;

const UseAfterStaticsCase kFetcherObjectCases[] = {
    {"the shared logger",
     [] { NFKLogger::sharedLogger()->logFuncInfo("-[NFKProcessObjectsExitTest log]", "Logged as the program exits."); }},
    {"the fetchers' static cookie storage", [] { (void)NFKSessionFetcher::staticCookieStorage()->cookies(); }},
    {"the system version of the user agent", [] { (void)NFKFetcherSystemVersionString(); }},
    {"the substitute application",
     [] {
       if (!NFKSessionFetcher::substituteUIApplication())
         NFKSessionFetcher::setSubstituteUIApplication(std::make_shared<platform::Application>());
       (void)NFKSessionFetcher::substituteUIApplication()->applicationState();
     }},
};

TEST(NFKProcessObjectsAtExit, FetchesLogBeginAndEndSafelyWhileTheProgramExits) {
  for (const auto& useCase : kFetcherObjectCases) platform::test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
