// Dates of answers are read on the queues of the services that still run while the program exits
// (a sync answered then): their calendars live for the whole process (see exit_test_support.h).
#include <gtest/gtest.h>

#include <optional>

#include "platform/base/date.h"
#include "platform/base/tests/exit_test_support.h"
#include "rest_client/JRCDateTime.h"
#include "rest_client/JRCRDateTime.h"

namespace {

using platform::test_support::UseAfterStaticsCase;

const UseAfterStaticsCase kDateCalendarCases[] = {
    {"the universal calendar of RFC 3339 dates", [] { (void)JRCRDateTime::calendar().timeZone().identifier(); }},
    {"the calendars of dates by time zone", [] { (void)JRCDateTime::calendarForTimeZone(std::nullopt).timeZone().identifier(); }},
};

TEST(JRCRProcessObjectsAtExit, DatesAreReadSafelyWhileTheProgramExits) {
  for (const auto& useCase : kDateCalendarCases) platform::test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
