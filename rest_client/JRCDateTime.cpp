/*
 * Holds RFC 3339 date-times as the fields of their own local time, plus an offset in seconds, a
 * UTC flag and an optional zone, and turns them into instants and text. The factories either read
 * text or split a Date in a zone's calendar, then hand the pieces to the passkey constructor.
 * Every public read and both setters take mutex_, and the *Locked helpers, computeDate and
 * computeText expect it to be held already. The instant and the text are computed lazily into
 * caches, and each setter that changes the value must drop them. Calendars are kept per zone and
 * shared across the process through calendarForTimeZone.
 */
#include "rest_client/JRCDateTime.h"

#include <cstdio>
#include <functional>
#include <map>

#include "platform/base/format.h"
#include "rest_client/JRCRRFC3339Text.h"
#include "rest_client/JRCRUtilities.h"

namespace {

platform::TimeZone universalZone() {
  // Falls back to the platform's UTC zone when no zone of that name can be found.
  return platform::TimeZone::named("Universal").value_or(platform::TimeZone::utc());
}

// hours * 3600 + minutes * 60, saturating instead of overflowing, short of the undefined marker.
std::int64_t offsetFromZone(std::int64_t hours, std::int64_t minutes) {
  std::int64_t h = 0, m = 0, total = 0;
  // Example: hours 5 and minutes 30 give 18000 + 1800 = 19800 seconds.
  if (__builtin_mul_overflow(hours, 3600, &h) || __builtin_mul_overflow(minutes, 60, &m) ||
      __builtin_add_overflow(h, m, &total))
    return (hours < 0) ? INT64_MIN + 1 : INT64_MAX - 1;
  if (total == kJRCRUndefinedDateComponent) return INT64_MAX - 1;
  return total;
}

// The offset of a zone at an instant.
std::int64_t offsetAt(const platform::TimeZone& zone, std::optional<platform::Date> date) {
  // A zone asked about no instant is asked at a default-constructed Date instead.
  return zone.secondsFromGMT(date.value_or(platform::Date()));
}

}  // namespace

JRCDateTime::JRCDateTime(Passkey, JRCRDateComponents components, std::int64_t milliseconds,
                         std::int64_t offsetSeconds, bool universalTime, std::optional<platform::TimeZone> timeZone)
    : components_(std::move(components)),
      milliseconds_(milliseconds),
      offsetSeconds_(offsetSeconds),
      universalTime_(universalTime),
      timeZone_(std::move(timeZone)) {
  // The zone lives in timeZone_ alone, so dateComponents() never returns one; component equality
  // ignores it in any case.
  components_.timeZone.reset();
}

platform::Calendar JRCDateTime::calendarForTimeZone(const std::optional<platform::TimeZone>& timeZone) {
  // Guards the shared map, since calendars are requested from any thread.
  static std::mutex mutex;
  // Never destroyed: dates are read on any thread, also while the program exits.
  static auto& calendars = *new std::map<std::optional<std::string>, platform::Calendar>;
  std::optional<std::string> key;
  // The key is the zone's identifier, and nothing stands for the device's zone. That calendar is
  // made from the local zone at first request and then kept, even if the device's zone later
  // changes.
  if (timeZone) key = timeZone->identifier();
  std::lock_guard lock(mutex);
  auto it = calendars.find(key);
  if (it == calendars.end())
    it = calendars.emplace(key, platform::Calendar(timeZone ? *timeZone : platform::TimeZone::local())).first;
  // Returns a copy of the cached calendar, so the caller needs no lock to use it.
  return it->second;
}

std::shared_ptr<JRCDateTime> JRCDateTime::dateTimeWithRFC3339String(std::string_view text) {
  auto read = JRCRReadRFC3339(text);
  if (!read) return nullptr;
  auto& reading = *read;
  bool universal = false;
  std::int64_t offset = kJRCRUndefinedDateComponent;
  const auto& sign = reading.zoneSign;
  // No zone at all, "Z" or "z" all mean UTC with an offset of 0.
  if (sign.empty() || sign == "Z" || sign == "z") {
    universal = true;
    offset = 0;
  } else {
    // Any other sign than "-" gives a positive offset. "-07:00" gives -25200, while "-00:00"
    // becomes the unknown-offset marker, as RFC 3339 reads it.
    offset = offsetFromZone(reading.zoneHours, reading.zoneMinutes);
    if (sign == "-") offset = (offset == 0) ? kJRCRUndefinedDateComponent : -offset;
  }
  // The fields stay as written, in the local time of the offset, and no zone is kept.
  return std::make_shared<JRCDateTime>(Passkey{}, std::move(reading.components), reading.milliseconds, offset,
                                       universal, std::nullopt);
}

std::shared_ptr<JRCDateTime> JRCDateTime::dateTimeWithDate(platform::Date date,
                                                           const std::optional<platform::TimeZone>& timeZone) {
  // Without a zone, the fields are split in the device's zone, but no offset is recorded and no
  // zone is kept.
  const auto zone = timeZone.value_or(platform::TimeZone::local());
  auto split = JRCRSplitDate(date, platform::Calendar(zone));
  std::int64_t offset = kJRCRUndefinedDateComponent;
  bool universal = false;
  if (timeZone) {
    offset = timeZone->secondsFromGMT(date);
    // The UTC flag needs both a zero offset and the "Universal" zone itself. A zone with offset 0
    // on this date but another name leaves the flag off, and its text shows "+00:00".
    universal = offset == 0 && *timeZone == universalZone();
  }
  return std::make_shared<JRCDateTime>(Passkey{}, std::move(split.components), split.milliseconds, offset, universal,
                                       timeZone);
}

std::shared_ptr<JRCDateTime> JRCDateTime::dateTimeForAllDayWithDate(platform::Date date) {
  auto value = dateTimeWithDate(date, std::nullopt);
  // Clears the time fields, so the value keeps only the day in the device's zone.
  value->setHasTime(false);
  return value;
}

std::shared_ptr<JRCDateTime> JRCDateTime::dateTimeWithDateComponents(const JRCRDateComponents& components) {
  // The fields are placed in the device's calendar whatever their own zone is. Only then does
  // dateTimeWithDate split them again in that zone.
  auto instant = components.dateInCalendar(platform::Calendar(platform::TimeZone::local()));
  if (!instant) return nullptr;
  return dateTimeWithDate(*instant, components.timeZone);
}

JRCRDateComponents JRCDateTime::dateComponents() const {
  std::lock_guard lock(mutex_);
  return components_;
}

std::int64_t JRCDateTime::milliseconds() const {
  std::lock_guard lock(mutex_);
  return milliseconds_;
}

std::int64_t JRCDateTime::offsetSeconds() const {
  std::lock_guard lock(mutex_);
  return offsetSeconds_;
}

bool JRCDateTime::isUniversalTime() const {
  std::lock_guard lock(mutex_);
  return universalTime_;
}

std::optional<platform::TimeZone> JRCDateTime::timeZone() const {
  std::lock_guard lock(mutex_);
  return timeZoneLocked();
}

std::optional<platform::TimeZone> JRCDateTime::timeZoneLocked() const {
  // The precedence is: a stored zone first, then Universal for UTC values, then a fixed zone built
  // from a known offset.
  if (timeZone_) return timeZone_;
  if (universalTime_) return universalZone();
  if (offsetSeconds_ == kJRCRUndefinedDateComponent) return std::nullopt;
  // An offset that does not fit an int has no fixed zone and gives nothing.
  if (offsetSeconds_ < INT32_MIN || offsetSeconds_ > INT32_MAX) return std::nullopt;
  return platform::TimeZone::forSecondsFromGMT(static_cast<int>(offsetSeconds_));
}

void JRCDateTime::setTimeZone(const std::optional<platform::TimeZone>& timeZone) {
  std::lock_guard lock(mutex_);
  timeZone_ = timeZone;
  cachedDate_.reset();
  cachedText_.reset();
  // timeZone_ is set first because computeDate reads the fields in the new zone's calendar. The
  // offset is that zone's offset at the resulting instant.
  offsetSeconds_ = timeZone ? offsetAt(*timeZone, computeDate()) : kJRCRUndefinedDateComponent;
}

platform::Calendar JRCDateTime::calendar() const { return calendarForTimeZone(timeZone()); }

bool JRCDateTime::hasTimeLocked() const {
  return components_.hour != kJRCRUndefinedDateComponent && components_.minute != kJRCRUndefinedDateComponent;
}

bool JRCDateTime::hasTime() const {
  std::lock_guard lock(mutex_);
  return hasTimeLocked();
}

void JRCDateTime::setHasTime(bool hasTime) {
  std::lock_guard lock(mutex_);
  // Returns early when nothing changes, so the offset, the zone and the caches all stay.
  if (hasTime == hasTimeLocked()) return;
  const std::int64_t value = hasTime ? 0 : kJRCRUndefinedDateComponent;
  components_.hour = components_.minute = components_.second = value;
  milliseconds_ = 0;
  offsetSeconds_ = kJRCRUndefinedDateComponent;
  universalTime_ = false;
  if (!hasTime) timeZone_.reset();
  cachedDate_.reset();
  cachedText_.reset();
}

std::optional<platform::Date> JRCDateTime::date() const {
  std::lock_guard lock(mutex_);
  // The cache holds an optional of optional, so a failed computation is cached too and not
  // retried.
  if (!cachedDate_) cachedDate_ = computeDate();
  return *cachedDate_;
}

std::optional<platform::Date> JRCDateTime::computeDate() const {
  // Date-only values stand for noon UTC of their day.
  if (!hasTimeLocked()) {
    auto noon = components_;
    noon.hour = 12;
    noon.minute = 0;
    noon.second = 0;
    return noon.dateInCalendar(platform::Calendar(universalZone()));
  }
  std::optional<platform::Date> instant;
  if (!timeZone_ && !universalTime_ && offsetSeconds_ != kJRCRUndefinedDateComponent) {
    // A written offset is applied as it stands: zones of the platform end at 18 hours, offsets
    // of the text at 23:59, and the device's zone is no stand-in for either.
    instant = components_.dateInCalendar(platform::Calendar(universalZone()));
    // Example: 10:20 with offset -25200 is placed at 10:20 UTC, then 25200 seconds are added to
    // give 17:20 UTC.
    if (instant) instant = instant->addingSeconds(-static_cast<double>(offsetSeconds_));
  } else {
    // Otherwise the calendar is the stored zone's, Universal for UTC values, or the device's zone
    // when neither a zone nor an offset is known.
    instant = components_.dateInCalendar(calendarForTimeZone(timeZoneLocked()));
  }
  if (!instant) return std::nullopt;
  // Milliseconds are added as a fraction of a second after placing, so negative or large values
  // move the instant across seconds.
  return instant->addingSeconds(static_cast<double>(milliseconds_) / 1000.0);
}

std::string JRCDateTime::RFC3339String() const {
  std::lock_guard lock(mutex_);
  if (!cachedText_) cachedText_ = computeText();
  return *cachedText_;
}

std::string JRCDateTime::computeText() const {
  std::string text = JRCRDatePartText(components_);
  // Date-only text carries no time and no zone.
  if (!hasTimeLocked()) return text;
  text += JRCRTimePartText(components_, milliseconds_);
  if (universalTime_) return text + "Z";
  if (offsetSeconds_ == kJRCRUndefinedDateComponent) return text + "-00:00";
  const bool negative = offsetSeconds_ < 0;
  // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN.
  const std::uint64_t magnitude =
      negative ? std::uint64_t(0) - static_cast<std::uint64_t>(offsetSeconds_) : static_cast<std::uint64_t>(offsetSeconds_);
  char buffer[32];
  // Example: -25200 gives a magnitude of 25200, that is 7 hours and 0 minutes, so "-07:00". Hours
  // are taken modulo 24 and minutes modulo 60.
  std::snprintf(buffer, sizeof buffer, "%c%02llu:%02llu", negative ? '-' : '+',
                static_cast<unsigned long long>((magnitude / 3600) % 24),
                static_cast<unsigned long long>((magnitude / 60) % 60));
  return text + buffer;
}

bool JRCDateTime::isEqual(const JRCDateTime& other) const {
  // The self check keeps scoped_lock from locking the same mutex twice. scoped_lock takes both
  // mutexes without deadlock even when two threads compare a pair in opposite orders.
  if (this == &other) return true;
  std::scoped_lock lock(mutex_, other.mutex_);
  // Stored fields are compared, not instants: "10:00Z" and "11:00+01:00" name the same instant yet
  // are unequal.
  return components_ == other.components_ && JRCR_AreEqualOrBothNil(timeZone_, other.timeZone_) &&
         offsetSeconds_ == other.offsetSeconds_ && universalTime_ == other.universalTime_ &&
         milliseconds_ == other.milliseconds_;
}

std::size_t JRCDateTime::hash() const {
  const auto instant = date();
  // Values with no instant all hash to 0. Equal values share every field that computeDate reads,
  // so they hash alike.
  return instant ? std::hash<double>()(instant->secondsSince1970()) : 0;
}

std::string JRCDateTime::description() const {
  // The type name stands alone when formatting fails.
  return platform::format("%@ %p: {%@}", "JRCDateTime", static_cast<const void*>(this), RFC3339String())
      .value_or("JRCDateTime");
}
