/*
 * Holds RFC 3339 date-times as UTC fields and milliseconds, plus an optional offset in minutes
 * that only shapes the text. Reading text moves the written local fields to UTC, first by the
 * arithmetic of JRCRUTCDateOfFields and JRCRUTCFieldsOfDate, then through the shared UTC calendar
 * when that refuses. dateOfFields turns fields back into an instant in the same two ways.
 * Accessors and setHasTime take mutex_, and date() and RFC3339String() fill caches that setHasTime
 * drops.
 */
#include "rest_client/JRCRDateTime.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/base/format.h"
#include "rest_client/JRCRRFC3339Text.h"
#include "rest_client/JRCRUtilities.h"
#include "rest_client/internal/JRCRUTCFields.h"

namespace {

// offset = sign * (hours * 60 + minutes), saturating instead of overflowing.
std::int64_t offsetFromZone(const std::string& sign, std::int64_t hours, std::int64_t minutes) {
  std::int64_t total = 0;
  // Example: "-07:00" gives 7 * 60 + 0 = 420, which the sign negates to -420.
  if (__builtin_mul_overflow(hours, 60, &total) || __builtin_add_overflow(total, minutes, &total))
    total = (hours < 0) ? INT64_MIN + 1 : INT64_MAX - 1;
  if (sign == "-") total = (total == INT64_MIN) ? INT64_MAX : -total;
  return total;
}

// "+hh:mm" or "-hh:mm" of an offset in minutes.
std::string zoneText(std::int64_t offsetMinutes) {
  const bool negative = offsetMinutes < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t(0) - static_cast<std::uint64_t>(offsetMinutes) : static_cast<std::uint64_t>(offsetMinutes);
  char buffer[64];
  // Example: -420 gives "-07:00" and 330 gives "+05:30".
  std::snprintf(buffer, sizeof buffer, "%c%02llu:%02llu", negative ? '-' : '+',
                static_cast<unsigned long long>(magnitude / 60), static_cast<unsigned long long>(magnitude % 60));
  return buffer;
}

}  // namespace

JRCRDateTime::JRCRDateTime(Passkey, JRCRDateComponents components, std::int64_t milliseconds,
                           std::optional<std::int64_t> offsetMinutes)
    : components_(std::move(components)), milliseconds_(milliseconds), offsetMinutes_(offsetMinutes) {
  // The zone is dropped, since the fields of every value are UTC.
  components_.timeZone.reset();
}

platform::Calendar JRCRDateTime::calendar() {
  // Looked up once: the zone is immutable and shared, and finding it by name costs an ICU lookup.
  // Never destroyed: dates are read on any thread, also while the program exits.
  static const auto* universal =
      new platform::Calendar(platform::TimeZone::named("Universal").value_or(platform::TimeZone::utc()));
  return *universal;
}

std::optional<JRCRDateTime::Fields> JRCRDateTime::fieldsOfRFC3339String(std::string_view text) {
  auto readText = JRCRReadRFC3339(text);
  if (!readText) return std::nullopt;
  auto& reading = *readText;
  std::optional<std::int64_t> offset;
  // Only a sign of "+" or "-" keeps an offset. "Z", "z", an empty sign or anything else leaves the
  // fields as written and reads them as UTC.
  if (reading.zoneSign == "+" || reading.zoneSign == "-") {
    const std::int64_t minutes = offsetFromZone(reading.zoneSign, reading.zoneHours, reading.zoneMinutes);
    // The fields as written are local time at the offset: move them to UTC. The arithmetic path
    // covers every text the reader accepts but the first and last hours of the years it reads.
    const double shift = -static_cast<double>(minutes) * 60.0;
    const auto fastLocal = JRCRUTCDateOfFields(reading.components);
    if (auto moved = fastLocal ? JRCRUTCFieldsOfDate(fastLocal->addingSeconds(shift)) : std::nullopt) {
      reading.components = *moved;
      offset = minutes;
    } else {
      // When neither path places the fields, they stay as written and no offset is kept, so the
      // value is read as UTC.
      const auto utc = calendar();
      if (auto local = reading.components.dateInCalendar(utc)) {
        reading.components = JRCRDateComponents::fromDate(local->addingSeconds(shift), utc);
        offset = minutes;
      }
    }
  }
  // The fields alone: the reading carries no zone, and a value keeps none.
  Fields fields;
  const auto& read = reading.components;
  fields.components.year = read.year;
  fields.components.month = read.month;
  fields.components.day = read.day;
  fields.components.hour = read.hour;
  fields.components.minute = read.minute;
  fields.components.second = read.second;
  fields.milliseconds = reading.milliseconds;
  fields.offsetMinutes = offset;
  return fields;
}

std::shared_ptr<JRCRDateTime> JRCRDateTime::dateTimeWithRFC3339String(std::string_view text) {
  auto fields = fieldsOfRFC3339String(text);
  if (!fields) return nullptr;
  return std::make_shared<JRCRDateTime>(Passkey{}, std::move(fields->components), fields->milliseconds,
                                        fields->offsetMinutes);
}

std::optional<platform::Date> JRCRDateTime::dateWithRFC3339String(std::string_view text) {
  const auto fields = fieldsOfRFC3339String(text);
  if (!fields) return std::nullopt;
  // Goes through the same reading and dateOfFields that date() uses, so both give the same instant
  // for a text.
  return dateOfFields(fields->components, fields->milliseconds);
}

std::shared_ptr<JRCRDateTime> JRCRDateTime::dateTimeWithDate(platform::Date date) {
  // The fields are split in the shared UTC calendar, so they are UTC.
  auto split = JRCRSplitDate(date, calendar());
  return std::make_shared<JRCRDateTime>(Passkey{}, std::move(split.components), split.milliseconds, std::nullopt);
}

std::shared_ptr<JRCRDateTime> JRCRDateTime::dateTimeWithDate(platform::Date date, std::int64_t offsetMinutes) {
  auto split = JRCRSplitDate(date, calendar());
  // The offset changes only the text, which computeText writes shifted by it; the stored fields
  // remain UTC.
  return std::make_shared<JRCRDateTime>(Passkey{}, std::move(split.components), split.milliseconds, offsetMinutes);
}

std::shared_ptr<JRCRDateTime> JRCRDateTime::dateTimeForAllDayWithDate(platform::Date date) {
  auto split = JRCRSplitDate(date, calendar());
  // The time fields are marked undefined and the milliseconds dropped, so date() answers noon UTC
  // of that day.
  split.components.hour = split.components.minute = split.components.second = kJRCRUndefinedDateComponent;
  return std::make_shared<JRCRDateTime>(Passkey{}, std::move(split.components), 0, std::nullopt);
}

std::shared_ptr<JRCRDateTime> JRCRDateTime::dateTimeWithDateComponents(const JRCRDateComponents& components) {
  // Fields with a zone are placed in a fresh calendar of that zone. The result keeps no offset and
  // is written with "Z".
  const auto own = components.timeZone ? platform::Calendar(*components.timeZone) : calendar();
  auto instant = components.dateInCalendar(own);
  if (!instant) return nullptr;
  return dateTimeWithDate(*instant);
}

JRCRDateComponents JRCRDateTime::dateComponents() const {
  std::lock_guard lock(mutex_);
  return components_;
}

std::int64_t JRCRDateTime::milliseconds() const {
  std::lock_guard lock(mutex_);
  return milliseconds_;
}

std::optional<std::int64_t> JRCRDateTime::offsetMinutes() const {
  std::lock_guard lock(mutex_);
  return offsetMinutes_;
}

bool JRCRDateTime::hasTime() const {
  std::lock_guard lock(mutex_);
  return components_.hour != kJRCRUndefinedDateComponent && components_.minute != kJRCRUndefinedDateComponent;
}

void JRCRDateTime::setHasTime(bool hasTime) {
  std::lock_guard lock(mutex_);
  const bool had = components_.hour != kJRCRUndefinedDateComponent && components_.minute != kJRCRUndefinedDateComponent;
  // The offset is left alone, so a date-only value still keeps one even though its text shows
  // none.
  if (hasTime == had) return;
  const std::int64_t value = hasTime ? 0 : kJRCRUndefinedDateComponent;
  components_.hour = components_.minute = components_.second = value;
  milliseconds_ = 0;
  cachedDate_.reset();
  cachedText_.reset();
}

std::optional<platform::Date> JRCRDateTime::date() const {
  std::lock_guard lock(mutex_);
  // The cache holds an optional of optional, so a failed computation is cached too and not
  // retried.
  if (!cachedDate_) cachedDate_ = computeDate();
  return *cachedDate_;
}

std::optional<platform::Date> JRCRDateTime::computeDate() const { return dateOfFields(components_, milliseconds_); }

std::optional<platform::Date> JRCRDateTime::dateOfFields(const JRCRDateComponents& components,
                                                         std::int64_t milliseconds) {
  // Ordinary fields take the arithmetic path; the calendar handles the rest the same way.
  const auto inUTC = [](const JRCRDateComponents& fields) {
    if (auto fast = JRCRUTCDateOfFields(fields)) return fast;
    return fields.dateInCalendar(calendar());
  };
  const bool withTime =
      components.hour != kJRCRUndefinedDateComponent && components.minute != kJRCRUndefinedDateComponent;
  // Date-only values stand for noon UTC of their day, and their milliseconds are ignored.
  if (!withTime) {
    auto noon = components;
    noon.hour = 12;
    noon.minute = 0;
    noon.second = 0;
    return inUTC(noon);
  }
  auto instant = inUTC(components);
  if (!instant) return std::nullopt;
  // Example: 500 milliseconds add 0.5 seconds to the placed instant.
  return instant->addingSeconds(static_cast<double>(milliseconds) / 1000.0);
}

std::string JRCRDateTime::RFC3339String() const {
  std::lock_guard lock(mutex_);
  if (!cachedText_) cachedText_ = computeText();
  return *cachedText_;
}

std::string JRCRDateTime::computeText() const {
  const bool withTime =
      components_.hour != kJRCRUndefinedDateComponent && components_.minute != kJRCRUndefinedDateComponent;
  if (!withTime) return JRCRDatePartText(components_);

  auto fields = components_;
  auto milliseconds = milliseconds_;
  // A missing offset counts as 0 here; it differs from "+00:00" only in the zone text written
  // below.
  const std::int64_t offset = offsetMinutes_.value_or(0);
  if (offset != 0 || milliseconds < 0 || milliseconds > 999) {
    // Shown at the offset, with the milliseconds inside one second.
    const auto utc = calendar();
    if (auto instant = fields.dateInCalendar(utc)) {
      // Floor division keeps the milliseconds within 0 to 999. -1500 gives a carry of -1,
      // corrected to -2, which leaves 500 and moves the time back 2 seconds; 1500 gives a carry of
      // 1 and leaves 500.
      std::int64_t carry = milliseconds / 1000;
      if (milliseconds % 1000 < 0) --carry;
      milliseconds -= carry * 1000;
      // The offset is added in seconds: 17:20:30 UTC at -420 minutes is shifted by -25200 to
      // 10:20:30.
      const double shift = static_cast<double>(carry) + static_cast<double>(offset) * 60.0;
      fields = JRCRDateComponents::fromDate(instant->addingSeconds(shift), utc);
    } else {
      // When the calendar cannot place the fields, they are written as stored, without a fraction.
      milliseconds = 0;
    }
  }
  std::string text = JRCRDatePartText(fields) + JRCRTimePartText(fields, milliseconds);
  // An offset of 0 read from "+00:00" is written back as "+00:00", while a missing offset writes
  // "Z".
  text += offsetMinutes_ ? zoneText(*offsetMinutes_) : "Z";
  return text;
}

bool JRCRDateTime::isEqual(const JRCRDateTime& other) const {
  if (this == &other) return true;
  // The self check keeps scoped_lock from locking one mutex twice; scoped_lock takes both mutexes
  // without deadlock.
  std::scoped_lock lock(mutex_, other.mutex_);
  // "10:00Z" and "10:00+00:00" have the same UTC fields but offsets of nothing and 0, so they are
  // unequal even though they hash alike.
  return components_ == other.components_ && JRCR_AreEqualOrBothNil(offsetMinutes_, other.offsetMinutes_) &&
         milliseconds_ == other.milliseconds_;
}

std::size_t JRCRDateTime::hash() const {
  const auto instant = date();
  // Values with no instant all hash to 0.
  return instant ? std::hash<double>()(instant->secondsSince1970()) : 0;
}

std::string JRCRDateTime::description() const {
  // The type name stands alone when formatting fails.
  return platform::format("%@ %p: {%@}", "JRCRDateTime", static_cast<const void*>(this), RFC3339String())
      .value_or("JRCRDateTime");
}
