// Formatting and parsing dates with patterns, styles and templates (ICU).
//
// Patterns use the usual letters ("yyyy-MM-dd HH:mm:ss.SSS", "EEE, dd MMM yyyy HH:mm:ss z"); text
// in single quotes is literal. Locale identifiers are ICU's ("en_US_POSIX", "fr_FR", "de"); the
// empty identifier names the process's current locale (from LC_ALL, LC_MESSAGES or LANG).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/time_zone.h"

namespace platform {

inline constexpr const char* kDateFormatterErrorDomain = "platform.DateFormatter";
enum DateFormatterErrorCode : std::int64_t {
  kDateFormatterInvalidPattern = 1,
  kDateFormatterInvalidLocale = 2,
  kDateFormatterInvalidTemplate = 3,
  kDateFormatterNoStyle = 4,
};

// The fixed locale for machine-readable formats: English digits and names whatever the user's
// settings.
inline constexpr const char* kPOSIXLocale = "en_US_POSIX";

enum class DateStyle { kNone, kShort, kMedium, kLong, kFull };

// Formats and parses with one pattern, locale and time zone. Safe to share between threads (each
// call takes the formatter's lock).
class DateFormatter {
 public:
  // A formatter for a fixed pattern. Errors: an empty pattern or one with a letter that is no
  // pattern field (quote literal letters: "yyyy-MM-dd'T'HH:mm"), or a malformed locale.
  static Expected<DateFormatter> withPattern(std::string_view pattern,
                                             std::string_view locale = kPOSIXLocale,
                                             TimeZone zone = TimeZone::local());

  // A formatter for the locale's date and time styles ("M/d/yy, h:mm a" for short and short in
  // en_US). Error when both styles are kNone.
  static Expected<DateFormatter> withStyles(DateStyle dateStyle, DateStyle timeStyle,
                                            std::string_view locale = {},
                                            TimeZone zone = TimeZone::local());

  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;
  ~DateFormatter();

  std::string string(Date date) const;

  // The date that the whole text denotes (strictly: no field out of range, nothing left over);
  // nullopt when it does not match the pattern.
  std::optional<Date> date(std::string_view text) const;

  const std::string& pattern() const;
  const std::string& localeIdentifier() const;
  const TimeZone& timeZone() const;

  struct Impl;

 private:
  explicit DateFormatter(std::unique_ptr<Impl> impl);
  // Finishes a formatter whose ICU format is made: zone, calendar, strict parsing, and a check
  // that the pattern formats.
  static Expected<DateFormatter> make(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

// The pattern that best fits a template of pattern fields in the locale, in the locale's order
// and punctuation: "jm" in en_US gives "h:mm a", in de "HH:mm"; "MMMd" in en_US gives "MMM d".
// Error for a template ICU cannot read, or a malformed locale.
Expected<std::string> bestDatePattern(std::string_view dateTemplate, std::string_view locale = {});

}  // namespace platform
