// Sign-in work (an identity stored with its last-used date) may finish on a thread still running
// while the program exits: what it uses lives for the whole process (see exit_test_support.h).
#include <gtest/gtest.h>

#include "SSOAuth/SSOIdentity.h"
#include "platform/base/date.h"
#include "platform/base/date_formatter.h"
#include "platform/base/tests/exit_test_support.h"

namespace {

TEST(SSOProcessObjectsAtExit, AnIdentitysLastUsedDateIsWrittenSafelyWhileTheProgramExits) {
  platform::test_support::expectUsableAfterTheStaticsWent(
      {"the last-used date format", [] { (void)SSOLastUsedDateFormatter().string(platform::Date::now()); }});
}

}  // namespace
