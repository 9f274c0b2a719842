/*
 * Decides which log messages pass, by level. NFKLogLevelFilter drops debug messages and passes the
 * rest, except that info passes only while verbose logging is on. That flag is read from the
 * environment, or else from user defaults, and is refreshed whenever a defaults-change
 * notification arrives. The set-based filters pass exactly the levels in a stored set, which must
 * lie within 0…4. That set is given directly or built from a minimum or a maximum level, and a
 * factory returns null when the set falls outside that range.
 */
#include "fetcher/NFKLogFilters.h"

#include <cctype>

#include "platform/base/process_info.h"
#include "platform/base/user_defaults.h"
#include "platform/base/utf.h"

namespace {

constexpr const char* kVerboseLoggingKey = "NFKVerboseLogging";

// The leading decimal integer of a text ("7 days" gives 7, "x" gives 0), saturating.
long long leadingInteger(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Digits stop adding once the value reaches 10^18, and a leading sign is read before the
    // digits.
    if (value < 1'000'000'000'000'000LL) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

bool IsVerboseLoggingEnabled() {
  // An environment value, when set, decides even when it is false. User defaults are read only
  // when there is none.
  if (auto value = platform::environmentValue(kVerboseLoggingKey)) {
    std::string text = platform::uppercased(platform::trimmingWhitespaceAndNewlines(*value));
    // After trimming and uppercasing, any text that starts with Y or T is on, as is any nonzero
    // leading number: "yes" and "-3" are on, while "no" and "0" are off.
    if (text.starts_with("Y") || text.starts_with("T")) return true;
    return leadingInteger(text) != 0;
  }
  return platform::UserDefaults::standardUserDefaults()->boolForKey(kVerboseLoggingKey);
}

NFKLogLevelFilter::NFKLogLevelFilter()
    : verboseLoggingEnabled_(std::make_shared<std::atomic<bool>>(IsVerboseLoggingEnabled())) {
  // The observer captures the shared flag and not the filter, and the destructor removes it.
  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kUserDefaultsDidChangeNotification, nullptr, nullptr,
      [cached = verboseLoggingEnabled_](const platform::Notification&) { cached->store(IsVerboseLoggingEnabled()); });
}

NFKLogLevelFilter::~NFKLogLevelFilter() { platform::NotificationCenter::defaultCenter().removeObserver(observer_); }

void NFKLogLevelFilter::defaultsChanged(const platform::Notification&) {
  verboseLoggingEnabled_->store(IsVerboseLoggingEnabled());
}

bool NFKLogLevelFilter::filterAllowsMessage(const std::string&, std::int32_t level) {
  // Debug messages never pass, info passes only while verbose logging is on, and every other level
  // passes.
  if (level == kNFKLogLevelDebug) return false;
  if (level == kNFKLogLevelInfo) return verboseLoggingEnabled_->load();
  return true;
}

bool NFKLogAllowedLevelFilter::isValid(const std::set<std::uint32_t>& levels) {
  // A std::set is ordered, so rbegin is the highest level, and all of 0…4 is allowed.
  return !levels.empty() && *levels.rbegin() < 5;
}

std::shared_ptr<NFKLogAllowedLevelFilter> NFKLogAllowedLevelFilter::makeWithAllowedLevels(
    std::set<std::uint32_t> allowedLevels) {
  if (!isValid(allowedLevels)) return nullptr;
  return std::shared_ptr<NFKLogAllowedLevelFilter>(
      new NFKLogAllowedLevelFilter(std::make_shared<const std::set<std::uint32_t>>(std::move(allowedLevels))));
}

std::shared_ptr<NFKLogAllowedLevelFilter> NFKLogAllowedLevelFilter::make() {
  return makeWithAllowedLevels({0, 1, 2, 3, 4});
}

bool NFKLogAllowedLevelFilter::filterAllowsMessage(const std::string&, std::int32_t level) {
  // A negative level converts to a large unsigned value that is never in the set, so it is
  // rejected.
  return allowedLevels_->contains(static_cast<std::uint32_t>(level));
}

namespace {

// The levels start, start+1, ... of a range of `length`, or nothing when it is empty or leaves 0...4.
std::shared_ptr<const std::set<std::uint32_t>> levelRange(std::uint32_t start, std::uint32_t length) {
  // The checks run in this order so that 5 - start cannot wrap. For example, start 2 with length 3
  // gives {2,3,4}, and start 2 with length 4 gives null.
  if (length == 0 || start >= 5 || length > 5 - start) return nullptr;
  auto levels = std::make_shared<std::set<std::uint32_t>>();
  for (std::uint32_t level = start; level < start + length; ++level) levels->insert(level);
  return levels;
}

}  // namespace

std::shared_ptr<NFKLogMininumLevelFilter> NFKLogMininumLevelFilter::makeWithMinimumLevel(std::int32_t minimumLevel) {
  auto minimum = static_cast<std::uint32_t>(minimumLevel);
  // A minimum of 3 gives {3,4}. A minimum of 5 or more, or a negative one (which wraps to a huge
  // start), gives null.
  auto levels = levelRange(minimum, 5u - minimum);
  if (!levels) return nullptr;
  return std::shared_ptr<NFKLogMininumLevelFilter>(new NFKLogMininumLevelFilter(std::move(levels)));
}

std::shared_ptr<NFKLogMaximumLevelFilter> NFKLogMaximumLevelFilter::makeWithMaximumLevel(std::int32_t maximumLevel) {
  // A maximum of 2 gives {0,1,2}, while 5 asks for six levels and gives null. A maximum of -1
  // wraps to length 0 and gives null.
  auto levels = levelRange(0, static_cast<std::uint32_t>(maximumLevel) + 1u);
  if (!levels) return nullptr;
  return std::shared_ptr<NFKLogMaximumLevelFilter>(new NFKLogMaximumLevelFilter(std::move(levels)));
}
