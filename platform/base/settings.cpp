/*
 * Reads settings from environment variables on every call and checks each kind of value with a
 * reader that returns either the value or the reason it was refused. A table pairs each checked
 * variable with its check, or with a list of allowed words, and invalidSettings walks that table
 * to report every refused value at once. The typed getters go through checkedSetting, which reads
 * the text and runs its reader. It then calls used, which prints one stderr line per distinct
 * refused name and value, guarded by a lock and a set that lives until the process ends.
 */
#include "platform/base/settings.h"

#include "platform/base/assert.h"
#include "platform/base/command_line.h"
#include "platform/base/location.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <mutex>
#include <set>

#include <unistd.h>

namespace platform {
namespace {

// Earliest and latest instants a date prints (years 0001 to 9999), in seconds since 1970.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kLastSecond = 253402300799.0;

// The outcome of checking one setting: its value when usable, else why not.
template <typename T>
struct Reading {
  // Every reader in this file sets exactly one of value and problem.
  std::optional<T> value;
  std::optional<std::string> problem;
};

std::optional<double> plainNumber(std::string_view text) {
  // from_chars also takes "1e5", "inf" and "nan": only digits, one dot and a leading minus pass.
  if (text.empty() || text.find_first_not_of("0123456789.-") != std::string_view::npos) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The character filter still passes texts such as "1-2" or "..": from_chars then fails or stops
  // early, and the end check refuses them.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

Reading<double> readNumber(std::string_view text, double minimum, double maximum) {
  auto value = plainNumber(text);
  if (!value || *value < minimum || *value > maximum) {
    char problem[96];
    // %.15g prints the bounds as plain numbers, for example 0.5 and 10 for the screen scale.
    std::snprintf(problem, sizeof problem, "not a number from %.15g to %.15g", minimum, maximum);
    return {std::nullopt, problem};
  }
  return {value, std::nullopt};
}

Reading<SettingSize> readSize(std::string_view text, double maximum) {
  // The text is split at its first x, so "10x20x30" leaves "20x30" as the height, which
  // plainNumber refuses.
  auto cross = text.find('x');
  char expected[96];
  std::snprintf(expected, sizeof expected, "not WIDTHxHEIGHT with both parts above 0 and at most %.15g", maximum);
  if (cross == std::string_view::npos) return {std::nullopt, expected};
  auto width = plainNumber(text.substr(0, cross));
  auto height = plainNumber(text.substr(cross + 1));
  if (!width || !height || *width <= 0 || *height <= 0 || *width > maximum || *height > maximum)
    return {std::nullopt, expected};
  return {SettingSize{*width, *height}, std::nullopt};
}

Reading<bool> readFlag(std::string_view text) {
  if (text == "1") return {true, std::nullopt};
  if (text == "0") return {false, std::nullopt};
  return {std::nullopt, "not 0 or 1"};
}

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

Reading<std::string> readHost(std::string_view text) {
  const std::string problem = "not a host name or address with an optional :PORT";
  std::string_view host = text, port;
  if (text.starts_with('[')) {  // an IPv6 literal: [::1] or [::1]:8443
    auto close = text.find(']');
    // close == 1 means the brackets are empty, as in "[]".
    if (close == std::string_view::npos || close == 1) return {std::nullopt, problem};
    if (text.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return {std::nullopt, problem};
    host = text.substr(0, close + 1);
    if (close + 1 < text.size()) {
      // After "]" only ":PORT" may follow, so "[::1]x" and "[::1]:" are refused.
      if (text[close + 1] != ':') return {std::nullopt, problem};
      port = text.substr(close + 2);
      if (port.empty()) return {std::nullopt, problem};
    }
  } else {
    // Unbracketed text is split at its first colon, so a bare IPv6 address such as ::1 leaves an
    // empty host and is refused, and in "a:b:c" the port "b:c" fails the number check below.
    auto colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (port.empty()) return {std::nullopt, problem};
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), isHostCharacter)) return {std::nullopt, problem};
  }
  if (!port.empty()) {
    unsigned number = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Ports 1 to 65535 pass; "0", "+80", "80a" and "70000" are refused.
    if (error != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
      return {std::nullopt, problem};
  }
  // The value is the whole text, port included.
  return {std::string(text), std::nullopt};
}

Reading<std::string> readReadableFile(std::string_view text) {
  std::error_code code;
  std::filesystem::path path(text);
  // Any error from is_regular_file is caught in code and counts as not a file; access then tests
  // read permission for the real user.
  if (!std::filesystem::is_regular_file(path, code) || ::access(path.c_str(), R_OK) != 0)
    return {std::nullopt, "not a readable file"};
  return {std::string(text), std::nullopt};
}

Reading<std::string> readFolder(std::string_view text) {
  std::error_code code;
  if (!std::filesystem::is_directory(std::filesystem::path(text), code)) return {std::nullopt, "not a folder"};
  return {std::string(text), std::nullopt};
}

Reading<double> readFixedTime(std::string_view text) {
  auto reading = readNumber(text, kFirstSecond, kLastSecond);
  if (reading.problem) reading.problem = "not a number of seconds since 1970 (" + *reading.problem + ")";
  return reading;
}
Reading<Location> readLocation(std::string_view text) {
  if (auto location = Location::fromText(text)) return {location, std::nullopt};
  return {std::nullopt, "not LATITUDE,LONGITUDE in degrees (-90 to 90, -180 to 180)"};
}
Reading<SettingSize> readScreenSize(std::string_view text) { return readSize(text, 100000); }
Reading<double> readScreenScale(std::string_view text) { return readNumber(text, 0.5, 10); }

// The settings with a check; the others (the other folders, languages) take any text. A setting
// that takes one of a few words lists them instead of a check.
struct KnownSetting {
  const char* name;
  // A setting uses either check or words: invalidSettings calls check when it is set and otherwise
  // matches the text against words.
  std::optional<std::string> (*check)(std::string_view value) = nullptr;
  std::span<const std::string_view> words = {};
};

Reading<std::string> readWord(const KnownSetting& setting, std::string_view text) {
  for (auto word : setting.words)
    if (text == word) return {std::string(text), std::nullopt};
  std::string problem = "not one of";
  // The first word follows "not one of" with a space and later words follow a comma, giving "not
  // one of phone, pad"; the test on 'f' works because none of the listed words ends in f.
  for (auto word : setting.words) problem += (problem.back() == 'f' ? " " : ", ") + std::string(word);
  return {std::nullopt, problem};
}

template <auto Read>
std::optional<std::string> problemOf(std::string_view value) {
  // Keeps only the reason for a refusal, so readers of every value type fit the table's single
  // check signature.
  return Read(value).problem;
}

constexpr std::string_view kIdioms[] = {"phone", "pad"};
constexpr std::string_view kOrientations[] = {"portrait", "portrait-upside-down", "landscape-left", "landscape-right"};

// A getter must pass the same name as its entry here, or the up-front check and the getter apply
// different rules; VELL_MAIN_BUNDLE is checked here but no getter in this file reads it.
constexpr KnownSetting kKnownSettings[] = {
    {"VELL_FIXED_TIME", problemOf<readFixedTime>},
    {"VELL_SCREEN_SIZE", problemOf<readScreenSize>},
    {"VELL_SCREEN_SCALE", problemOf<readScreenScale>},
    {"VELL_FORCE_OFFLINE", problemOf<readFlag>},
    {"VELL_CA_FILE", problemOf<readReadableFile>},
    {"VELL_ACCOUNTS_HOST", problemOf<readHost>},
    {"VELL_API_HOST", problemOf<readHost>},
    {"VELL_STATUS_BAR_HIDDEN", problemOf<readFlag>},
    {"VELL_DEVICE_IDIOM", nullptr, kIdioms},
    {"VELL_INTERFACE_ORIENTATION", nullptr, kOrientations},
    {"VELL_EVENTLOG_HOST", problemOf<readHost>},
    {"VELL_EVENTLOG_TEST_HOST", problemOf<readHost>},
    {"VELL_NOTES_API_HOST", problemOf<readHost>},
    {"VELL_NOTES_WEB_HOST", problemOf<readHost>},
    {"VELL_SSO_SIGNAL_HOST", problemOf<readHost>},
    {"VELL_LOCATION", problemOf<readLocation>},
    {"VELL_MAIN_BUNDLE", problemOf<readFolder>},
};

const KnownSetting* knownSetting(std::string_view name) {
  for (const auto& setting : kKnownSettings)
    if (name == setting.name) return &setting;
  return nullptr;
}

// Says once per variable and value that a refused setting is not used.
template <typename T>
std::optional<T> used(std::string_view name, const std::string& text, const Reading<T>& reading) {
  if (reading.problem) {
    static std::mutex mutex;
    // Never destroyed: settings are read on any thread, also while the program exits.
    static auto& said = *new std::set<std::string>;
    std::lock_guard lock(mutex);
    std::string message = std::string(name) + "=" + text + ": " + *reading.problem;
    // insert tells whether the message is new, so the same variable with the same value prints
    // once per process, while a changed value prints again.
    if (said.insert(message).second) std::fprintf(stderr, "Setting ignored, %s\n", message.c_str());
  }
  return reading.value;
}

// Reads a setting through the check that `invalidSettings` applies to it.
template <auto Read>
auto checkedSetting(std::string_view name) -> decltype(Read(std::string_view()).value) {
  auto text = settingText(name);
  // An unset or empty variable returns nothing and prints nothing.
  if (!text) return std::nullopt;
  return used(name, *text, Read(*text));
}

}  // namespace

std::optional<std::string> settingText(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // An empty value counts as unset, so a variable set to nothing behaves as if it were absent.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<double> fixedTimeSetting() {
  // Read quietly: the clock reads it before a program can check it (see the header).
  auto text = settingText("VELL_FIXED_TIME");
  // Unlike checkedSetting this skips used, so a refused value gives nothing and no stderr line.
  return text ? readFixedTime(*text).value : std::nullopt;
}
std::optional<SettingSize> screenSizeSetting() { return checkedSetting<readScreenSize>("VELL_SCREEN_SIZE"); }
std::optional<double> screenScaleSetting() { return checkedSetting<readScreenScale>("VELL_SCREEN_SCALE"); }
// A refused value such as "yes" reads as false, the same as unset.
bool flagSetting(std::string_view name) { return checkedSetting<readFlag>(name).value_or(false); }
std::optional<Location> locationSetting() { return checkedSetting<readLocation>("VELL_LOCATION"); }
std::optional<std::string> caFileSetting() { return checkedSetting<readReadableFile>("VELL_CA_FILE"); }

std::optional<std::string> wordSetting(std::string_view name) {
  const KnownSetting* setting = knownSetting(name);
  // The assert fails on a name missing from the table or on a setting that has a check instead of
  // words, so such a name cannot silently read nothing.
  PLATFORM_ASSERT(setting && !setting->words.empty(), "Only a known word setting is read as a word.");
  auto text = settingText(name);
  if (!text) return std::nullopt;
  return used(name, *text, readWord(*setting, *text));
}

std::string hostSetting(std::string_view name, std::string_view fallback) {
  // The fallback becomes the result only when the setting is unset or refused.
  return checkedSetting<readHost>(name).value_or(std::string(fallback));
}

std::vector<std::string> invalidSettings() {
  std::vector<std::string> messages;
  for (const auto& setting : kKnownSettings) {
    auto text = settingText(setting.name);
    if (!text) continue;
    // The check is called directly, not through used, so nothing prints here and each problem is
    // returned even if it was already printed.
    auto problem = setting.check ? setting.check(*text) : readWord(setting, *text).problem;
    if (problem) messages.push_back(std::string(setting.name) + "=" + *text + ": " + *problem);
  }
  return messages;
}

int refuseInvalidSettings(std::string_view program) {
  auto messages = invalidSettings();
  for (const auto& message : messages)
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), message.c_str());
  return messages.empty() ? 0 : kUsageExitStatus;
}

}  // namespace platform
