/*
 * Wraps ICU time zones in an immutable, shareable TimeZone. All instances are built through utc,
 * named, forSecondsFromGMT or local, and each one owns an ICU zone together with its identifier in
 * UTF-8. utc and local hold their results in static objects that are never destroyed. local caches
 * one zone under a mutex and keys it on the TZ variable, so the zone is worked out again only when
 * that variable changes. ICU reports an unrecognized identifier as its unknown zone rather than
 * failing, so named and local check for that zone before accepting a result.
 */
#include "platform/base/time_zone.h"

#include <unicode/simpletz.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/base/internal/icu_support.h"

namespace platform {

using icu_support::fromICU;
using icu_support::toICU;

// Lets other platform code reach the ICU zone behind a TimeZone without making the member public.
const TimeZone::Impl& timeZoneImpl(const TimeZone& zone) { return *zone.impl_; }

namespace {

// Takes ownership of a raw ICU zone and stores its identifier in UTF-8.
std::shared_ptr<const TimeZone::Impl> wrap(icu::TimeZone* zone) {
  auto impl = std::make_shared<TimeZone::Impl>();
  impl->zone.reset(zone);
  icu::UnicodeString id;
  zone->getID(id);
  impl->identifier = fromICU(id);
  return impl;
}

bool isUnknown(const icu::TimeZone& zone) {
  icu::UnicodeString id;
  zone.getID(id);
  return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

}  // namespace

TimeZone TimeZone::utc() {
  // Never destroyed, like the local zone below: dates are worked out on any thread, also while the
  // program exits.
  static const auto* zone = [] {
    auto impl = std::make_shared<TimeZone::Impl>();
    impl->zone = std::make_unique<icu::SimpleTimeZone>(0, icu::UnicodeString(u"UTC"));
    impl->identifier = "UTC";
    return new TimeZone(impl);
  }();
  return *zone;
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  // Returns early for an empty name and for the unknown zone's own identifier, which ICU would
  // otherwise seem to accept.
  if (identifier.empty() || identifier == UCAL_UNKNOWN_ZONE_ID) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toICU(identifier)));
  if (!zone || isUnknown(*zone)) return std::nullopt;
  return TimeZone(wrap(zone.release()));
}

std::optional<TimeZone> TimeZone::forSecondsFromGMT(int seconds) {
  constexpr int kLimit = 18 * 3600;
  if (seconds < -kLimit || seconds > kLimit) return std::nullopt;
  // Zero is given the stored GMT zone, not a made-up "GMT+0000".
  if (seconds == 0) return named("GMT");
  const int magnitude = seconds < 0 ? -seconds : seconds;
  char name[16];
  // For example, -19800 gives magnitude 19800, which is 5 hours and 30 minutes, so the name is
  // "GMT-0530". At most the name is 8 characters plus the terminator, which fits in 16.
  std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                magnitude % 3600 / 60);
  auto impl = std::make_shared<TimeZone::Impl>();
  // ICU takes the offset in milliseconds. At the 18-hour limit that is 64,800,000, which still
  // fits in an int.
  impl->zone = std::make_unique<icu::SimpleTimeZone>(seconds * 1000, toICU(name));
  impl->identifier = name;
  return TimeZone(impl);
}

TimeZone TimeZone::local() {
  // The zone is worked out again only when TZ changes.
  static std::mutex mutex;
  // Allocated and never freed, so that it outlives the exit. It pairs the TZ value seen last,
  // nullopt when TZ is unset, with the zone worked out for it.
  static auto& cache = *new std::optional<std::pair<std::optional<std::string>, TimeZone>>;
  const char* tz = std::getenv("TZ");
  // An unset TZ and an empty TZ are different keys: unset means the host zone, and empty means
  // UTC.
  std::optional<std::string> key = tz ? std::optional<std::string>(tz) : std::nullopt;
  std::lock_guard lock(mutex);
  if (cache && cache->first == key) return cache->second;

  std::optional<TimeZone> zone;
  if (key) {
    std::string_view name = *key;
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (name.empty()) zone = utc();  // as the C library reads an empty TZ
    else zone = named(name);
  }
  if (!zone) {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (host && !isUnknown(*host)) zone = TimeZone(wrap(host.release()));
  }
  if (!zone) zone = utc();
  // The stored key is the raw TZ value, leading colon and all, so it matches the next getenv
  // result.
  cache.emplace(key, *zone);
  return *zone;
}

const std::string& TimeZone::identifier() const { return impl_->identifier; }

int TimeZone::secondsFromGMT(Date date) const {
  const double ms = icu_support::splitDate(date).milliseconds;
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Passing false tells ICU that the time is in UTC, not local time. Both parts come back in
  // milliseconds.
  impl_->zone->getOffset(ms, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

bool TimeZone::operator==(const TimeZone& other) const {
  // Copies share one Impl, so a pointer match is enough. Otherwise both the identifier and ICU's
  // comparison of the rules must match.
  return impl_ == other.impl_ ||
         (impl_->identifier == other.impl_->identifier && *impl_->zone == *other.impl_->zone);
}

}  // namespace platform
