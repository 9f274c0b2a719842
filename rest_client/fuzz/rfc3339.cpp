// Fuzz target of the RFC 3339 reader: both date-time classes refuse the same texts; every other
// text gives a value whose instant, text and equality can be computed, whose text is valid
// RFC 3339 and, for a value with a time, reads back as the same instant. The positional reader of
// the common form and the UTC arithmetic agree with the full reader and the calendar.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rest_client/JRCDateTime.h"
#include "rest_client/JRCRDateTime.h"
#include "rest_client/JRCRRFC3339Text.h"
#include "rest_client/internal/JRCRUTCFields.h"
#include "rest_client/tests/rfc3339_grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto common = JRCRReadCommonRFC3339(text)) {
    const auto full = JRCRReadRFC3339Fully(text);
    if (!full || !(common->components == full->components) || common->milliseconds != full->milliseconds ||
        common->zoneSign != full->zoneSign || common->zoneHours != full->zoneHours ||
        common->zoneMinutes != full->zoneMinutes)
      std::abort();
  }
  if (auto reading = JRCRReadRFC3339(text)) {
    if (auto fast = JRCRUTCDateOfFields(reading->components)) {
      const auto full = reading->components.dateInCalendar(platform::Calendar(platform::TimeZone::utc()));
      if (!full || full->secondsSince1970() != fast->secondsSince1970()) std::abort();
      const auto fields = JRCRUTCFieldsOfDate(*fast);
      if (fields && !(*fields == JRCRDateComponents::fromDate(*fast, platform::Calendar(platform::TimeZone::utc()))))
        std::abort();
    }
  }

  auto value = JRCRDateTime::dateTimeWithRFC3339String(text);
  auto older = JRCDateTime::dateTimeWithRFC3339String(text);
  if ((value == nullptr) != (older == nullptr)) std::abort();
  if (!value) return 0;
  const auto written = value->RFC3339String();
  if (!rest_client_test::isRFC3339(written) || !rest_client_test::isRFC3339(older->RFC3339String())) std::abort();
  const auto instant = value->date();
  (void)value->hash();
  (void)value->description();
  if (!value->isEqual(*value)) std::abort();
  if (written.find(".1000") != std::string::npos) std::abort();
  auto again = JRCRDateTime::dateTimeWithRFC3339String(written);
  if (!again) std::abort();
  if (instant && value->hasTime() && std::fabs(instant->secondsSince1970()) < 1e14) {
    const auto back = again->date();
    if (!back || std::fabs(back->secondsSince1970() - instant->secondsSince1970()) > 1e-3) std::abort();
  }
  value->setHasTime(!value->hasTime());
  (void)value->RFC3339String();
  (void)value->date();

  (void)older->RFC3339String();
  (void)older->date();
  (void)older->timeZone();
  (void)older->hash();
  older->setHasTime(!older->hasTime());
  (void)older->RFC3339String();
  return 0;
}
