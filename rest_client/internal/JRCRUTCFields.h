// Gregorian arithmetic in UTC for the date-time values' ordinary fields, without a calendar object.
// Building an ICU calendar costs far more than the arithmetic it does; UTC has no offsets to look
// up, so for years 0 to 9999 and fields in their usual ranges the instant and the fields follow
// from the proleptic Gregorian day count alone. Anything else answers nothing, and the caller takes
// the full calendar path, which gives the same answers where both apply. Internal to
// rest_client_datetime; pure functions, safe on any thread.
#pragma once

#include <optional>

#include "platform/base/date.h"
#include "rest_client/JRCRDateComponents.h"

// The instant of the fields in UTC, undefined fields counting as their lowest value (year 1,
// month 1, day 1, 00:00:00), as dateInCalendar counts them. Nothing unless the year is 0 to 9999,
// the month 1 to 12, the day 1 to 31, the hour 0 to 23, the minute 0 to 59 and the second 0 to 60;
// a day past the month's end and a leap second carry over, as a lenient calendar carries them.
std::optional<platform::Date> JRCRUTCDateOfFields(const JRCRDateComponents& components);

// The six UTC fields of an instant of whole seconds within the years 0 to 9999; nothing for other
// instants (a fraction of a second, or beyond those years).
std::optional<JRCRDateComponents> JRCRUTCFieldsOfDate(platform::Date date);
