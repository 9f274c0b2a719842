// The reading and writing of RFC 3339 texts that both date-time classes share. The reader is
// lenient in the way the API's texts need: it reads as far as it can and keeps what it has read,
// and skips no white space. It refuses a text only when what it read cannot be written back as
// RFC 3339: so every value read from a text is written as valid RFC 3339.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rest_client/JRCRDateComponents.h"

struct JRCRRFC3339Reading {
  // The fields as written; those after the first step that failed stay undefined.
  JRCRDateComponents components;
  // The fraction of the second, 0 to 999: a fraction that rounds to a whole second is carried
  // into the second (and on into the minute, hour and day), a negative one is borrowed from it.
  std::int64_t milliseconds = 0;
  // The run of "+", "-", "z" and "Z" after the seconds; empty when there is none.
  std::string zoneSign;
  // The offset after the sign, 00:00 to 23:59.
  std::int64_t zoneHours = 0;
  std::int64_t zoneMinutes = 0;
};

// Reads, in order and each only when all before it succeeded: year, a run of "-", month, a run of
// "-", day, a run of "T", "t" or " ", hour, a run of ":", minute, a run of ":", seconds (a decimal
// number), and then the zone: its sign run and the offset, "hh:mm", "hhmm" or "hh". Integers may
// carry a sign. Nothing (the text is refused) when a field that was read is out of its range (a
// year of other than four digits, a month or day that does not exist, hours above 23, minutes
// above 59, seconds below 0 or above 60), the seconds have an exponent, or the offset is not one
// of those forms or lies beyond 23:59.
std::optional<JRCRRFC3339Reading> JRCRReadRFC3339(std::string_view text);

// The two halves of JRCRReadRFC3339. The common form, "yyyy-MM-ddTHH:mm:ss", an optional fraction
// and "Z" or "+hh:mm"/"-hh:mm" with nothing after, is read by position; nothing for any other text
// and for fields out of range or a fraction that carries, which the full reader then reads. Where
// the common reader answers, both readers give the same reading.
std::optional<JRCRRFC3339Reading> JRCRReadCommonRFC3339(std::string_view text);
std::optional<JRCRRFC3339Reading> JRCRReadRFC3339Fully(std::string_view text);

// Moves `milliseconds` into 0 ... 999 by carrying whole seconds into `components.second`, and then
// carries a second outside 0 ... 59 that this made into the minute and on (calendar arithmetic on
// the fields, the same in every zone). The fields are left as they are when they cannot be placed.
void JRCRNormalizeMilliseconds(JRCRDateComponents& components, std::int64_t& milliseconds);

// The fields of an instant in a calendar and its milliseconds (0 ... 999), counted from the whole
// second below it: -0.25 s is 23:59:59 and 750 ms, and 0.9996 s rounds up to the next second.
struct JRCRSplitInstant {
  JRCRDateComponents components;
  std::int64_t milliseconds = 0;
};
JRCRSplitInstant JRCRSplitDate(platform::Date date, const platform::Calendar& calendar);

// "yyyy-MM-dd" of the fields (printf's "%04lld-%02lld-%02lld"); undefined fields print as their
// lowest value, as the instant counts them.
std::string JRCRDatePartText(const JRCRDateComponents& components);
// "THH:mm:ss" and ".SSS" when the milliseconds are 1 to 999; an undefined field prints as 00.
std::string JRCRTimePartText(const JRCRDateComponents& components, std::int64_t milliseconds);
