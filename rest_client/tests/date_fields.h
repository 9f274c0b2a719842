// Date-time fields for the tests of the date-time values, written as a call.
#pragma once

#include <cstdint>

#include "rest_client/JRCRDateComponents.h"

namespace rest_client_test {

// The fields from year to second; those not given are undefined.
inline JRCRDateComponents fields(std::int64_t y, std::int64_t mo, std::int64_t d,
                                 std::int64_t h = kJRCRUndefinedDateComponent,
                                 std::int64_t mi = kJRCRUndefinedDateComponent,
                                 std::int64_t s = kJRCRUndefinedDateComponent) {
  JRCRDateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return c;
}

}  // namespace rest_client_test
