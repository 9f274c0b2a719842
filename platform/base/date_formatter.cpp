/*
 * Builds ICU SimpleDateFormat objects from a pattern or from a locale's date and time styles, then
 * finishes each in make (zone, proleptic calendar, strict parsing, a trial format) and wraps it in
 * a DateFormatter. The formatter's Impl owns that one ICU format, and string and date take its
 * mutex around every use, because the same object serves every thread. bestDatePattern asks ICU's
 * pattern generator for a locale's best pattern and keeps each answer in a process-wide table
 * keyed by resolved locale name and template. Style patterns and generated patterns get U+202F
 * turned into a plain space.
 */
#include "platform/base/date_formatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/base/internal/icu_support.h"

namespace platform {

using icu_support::fromICU;
using icu_support::toICU;

struct DateFormatter::Impl {
  Impl(std::unique_ptr<icu::SimpleDateFormat> format, std::string locale, TimeZone zone)
      : format(std::move(format)), locale(std::move(locale)), zone(std::move(zone)) {}

  std::mutex mutex;
  std::unique_ptr<icu::SimpleDateFormat> format;
  // Left empty by the constructor; make fills it with the pattern read back from ICU.
  std::string pattern;
  std::string locale;
  TimeZone zone;
};

namespace {

Error formatterError(DateFormatterErrorCode code, const std::string& message) {
  return Error::withDescription(kDateFormatterErrorDomain, code, message);
}

// An embedded NUL is refused because c_str() would cut the name there, so "fr" followed by a NUL
// and more text would silently become "fr". A bogus ICU locale is refused too.
std::optional<icu::Locale> localeFor(std::string_view identifier) {
  if (identifier.empty()) return icu::Locale::getDefault();
  const std::string name(identifier);
  if (name.find('\0') != std::string::npos) return std::nullopt;
  icu::Locale locale = icu::Locale::createFromName(name.c_str());
  if (locale.isBogus()) return std::nullopt;
  return locale;
}

// Recent locale data puts U+202F NARROW NO-BREAK SPACE before the AM/PM marker ("h:mm a"); a
// plain space reads back everywhere, and the texts equal the ones people type.
icu::UnicodeString withPlainSpaces(icu::UnicodeString pattern) {
  // Replaces every U+202F in the pattern, not only the first one.
  pattern.findAndReplace(icu::UnicodeString(u'\u202F'), icu::UnicodeString(u' '));
  return pattern;
}

}  // namespace

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

// The zone is set before the calendar is cloned, so the clone carries that zone. The clone is made
// proleptic and handed back through adoptCalendar, which takes ownership; release() keeps the
// unique_ptr from freeing it too.
Expected<DateFormatter> DateFormatter::make(std::unique_ptr<Impl> impl) {
  icu::SimpleDateFormat& format = *impl->format;
  format.setTimeZone(icu_support::zoneOf(impl->zone));
  std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
  icu_support::makeProleptic(*calendar);
  format.adoptCalendar(calendar.release());
  format.setLenient(false);

  // Read back from ICU, so for style formatters pattern() gives the locale's resolved pattern
  // rather than the styles.
  icu::UnicodeString pattern;
  format.toPattern(pattern);
  impl->pattern = fromICU(pattern);
  // ICU finds a letter that is no pattern field only when it formats.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString probe;
  // Formats the epoch only as a probe, and the text is thrown away. An empty pattern passes this
  // probe, so it is refused separately.
  format.format(0.0, probe, nullptr, status);
  if (U_FAILURE(status) || pattern.isEmpty())
    return formatterError(kDateFormatterInvalidPattern, "Invalid date format pattern: \"" + impl->pattern + "\"");
  return DateFormatter(std::move(impl));
}

Expected<DateFormatter> DateFormatter::withPattern(std::string_view pattern, std::string_view locale,
                                                   TimeZone zone) {
  const auto icuLocale = localeFor(locale);
  if (!icuLocale) return formatterError(kDateFormatterInvalidLocale, "Invalid locale: \"" + std::string(locale) + "\"");
  UErrorCode status = U_ZERO_ERROR;
  // ICU can report a bad pattern only through status, and it accepts an empty pattern, so both are
  // checked.
  auto format = std::make_unique<icu::SimpleDateFormat>(toICU(pattern), *icuLocale, status);
  if (U_FAILURE(status) || pattern.empty())
    return formatterError(kDateFormatterInvalidPattern, "Invalid date format pattern: \"" + std::string(pattern) + "\"");
  return make(std::make_unique<Impl>(std::move(format), icuLocale->getName(), std::move(zone)));
}

Expected<DateFormatter> DateFormatter::withStyles(DateStyle dateStyle, DateStyle timeStyle,
                                                  std::string_view locale, TimeZone zone) {
  if (dateStyle == DateStyle::kNone && timeStyle == DateStyle::kNone)
    return formatterError(kDateFormatterNoStyle, "A date formatter needs a date or a time style.");
  const auto icuLocale = localeFor(locale);
  if (!icuLocale) return formatterError(kDateFormatterInvalidLocale, "Invalid locale: \"" + std::string(locale) + "\"");
  // The return after the switch covers a DateStyle value outside the listed enumerators.
  const auto icuStyle = [](DateStyle style) {
    switch (style) {
      case DateStyle::kNone: return icu::DateFormat::kNone;
      case DateStyle::kShort: return icu::DateFormat::kShort;
      case DateStyle::kMedium: return icu::DateFormat::kMedium;
      case DateStyle::kLong: return icu::DateFormat::kLong;
      case DateStyle::kFull: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
  };
  std::unique_ptr<icu::DateFormat> made(
      icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), *icuLocale));
  // A null result, or a DateFormat of another class, fails here. In that case `made` still owns it
  // and frees it.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(made.get());
  if (!simple) return formatterError(kDateFormatterInvalidLocale, "No date styles for locale \"" + std::string(locale) + "\"");
  made.release();
  std::unique_ptr<icu::SimpleDateFormat> format(simple);
  icu::UnicodeString pattern;
  format->applyPattern(withPlainSpaces(format->toPattern(pattern)));
  return make(std::make_unique<Impl>(std::move(format), icuLocale->getName(), std::move(zone)));
}

std::string DateFormatter::string(Date date) const {
  const auto split = icu_support::splitDate(date);
  std::lock_guard lock(impl_->mutex);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  impl_->format->format(split.milliseconds, text, nullptr, status);
  // An ICU failure yields an empty string, not an error.
  if (U_FAILURE(status)) return {};
  return fromICU(text);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
  const icu::UnicodeString input = toICU(text);
  // Empty text fails before the lock is taken.
  if (input.isEmpty()) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  icu::ParsePosition position(0);
  const UDate milliseconds = impl_->format->parse(input, position);
  // Strict: text left after what the pattern matched (the index stops short of the length) fails
  // just like a parse error.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return Date::fromMillisecondsSince1970(milliseconds);
}

const std::string& DateFormatter::pattern() const { return impl_->pattern; }
const std::string& DateFormatter::localeIdentifier() const { return impl_->locale; }
const TimeZone& DateFormatter::timeZone() const { return impl_->zone; }

namespace {

// Best patterns already found, by locale name and template. Making ICU's pattern generator reads a
// locale's whole date data (about a millisecond), while a widget or a list asks for the same few
// templates on every refresh. Locales and templates come from the program, so the table stays small.
class BestPatternCache {
 public:
  std::optional<std::string> find(const std::string& locale, std::string_view dateTemplate) {
    std::lock_guard lock(mutex_);
    // Builds a std::string key from the template on every lookup.
    const auto found = patterns_.find(std::pair(locale, std::string(dateTemplate)));
    if (found == patterns_.end()) return std::nullopt;
    return found->second;
  }
  void insert(const std::string& locale, std::string_view dateTemplate, const std::string& pattern) {
    std::lock_guard lock(mutex_);
    // Two threads that miss the same key at once both compute the pattern; the later one
    // overwrites the entry with its own result.
    patterns_.insert_or_assign(std::pair(locale, std::string(dateTemplate)), pattern);
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> patterns_;
};

BestPatternCache& bestPatterns() {
  // Never destroyed: formatters are used on any thread, also while the program exits.
  static auto* cache = new BestPatternCache;
  return *cache;
}

}  // namespace

Expected<std::string> bestDatePattern(std::string_view dateTemplate, std::string_view locale) {
  const auto icuLocale = localeFor(locale);
  if (!icuLocale) return formatterError(kDateFormatterInvalidLocale, "Invalid locale: \"" + std::string(locale) + "\"");
  // Keyed by the resolved name, so the current locale's entry follows a change of the default.
  const std::string localeName = icuLocale->getName();
  // The cache is looked up before any generator is made, so a hit skips ICU's locale data. Errors
  // are never cached, so an invalid template pays for a generator on every call.
  if (auto known = bestPatterns().find(localeName, dateTemplate)) return std::move(*known);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(*icuLocale, status));
  if (U_FAILURE(status) || !generator)
    return formatterError(kDateFormatterInvalidLocale, "No date patterns for locale \"" + std::string(locale) + "\"");
  const icu::UnicodeString pattern = generator->getBestPattern(toICU(dateTemplate), status);
  // The empty template is checked only after the generator has run. It is still refused, whatever
  // ICU returned for it.
  if (U_FAILURE(status) || dateTemplate.empty() || pattern.isEmpty())
    return formatterError(kDateFormatterInvalidTemplate, "Invalid date template: \"" + std::string(dateTemplate) + "\"");
  // Stored and returned with plain spaces, the same as the style patterns.
  std::string best = fromICU(withPlainSpaces(pattern));
  bestPatterns().insert(localeName, dateTemplate, best);
  return best;
}

}  // namespace platform
