// Settings: the environment variables that point the system elsewhere (a test's container, a
// loopback host, a fixed clock). Every setting is read through these functions, so one rule holds
// for all of them: a variable that is unset or empty is not set, and a set value that fails its
// check is refused with a message that names the variable.
//
// A program calls `refuseInvalidSettings` first and stops on a bad value. Library code that reads
// a bad value anyway (a test that skipped the check) uses the default and says so once on stderr;
// the clock's setting alone is read quietly (see fixedTimeSetting).
// Thread-safe; values are read when asked, so a test may change a variable between reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Location;

// The variable's text, or nothing when it is unset or empty.
std::optional<std::string> settingText(std::string_view name);

// The settings with a check of their own. Each answers nothing (false for the flag) when the
// variable is not set or its value is refused.
//   VELL_FIXED_TIME      seconds since 1970, plain decimal, years 0001 to 9999
//   VELL_SCREEN_SIZE     "WIDTHxHEIGHT" in points, each part in (0, 100000]
//   VELL_SCREEN_SCALE    a number in [0.5, 10]
//   VELL_CA_FILE         a readable file
//   VELL_LOCATION        where the device is: "LATITUDE,LONGITUDE" in degrees, in range
// The clock's VELL_FIXED_TIME is first read while a program's static objects are made, before its
// main can check its settings: a refused value is not used and not said here, so that a program
// that refuses to start names it once, as refused.
struct SettingSize {
  double width = 0;
  double height = 0;
};
std::optional<double> fixedTimeSetting();
std::optional<SettingSize> screenSizeSetting();
std::optional<double> screenScaleSetting();
std::optional<std::string> caFileSetting();
std::optional<Location> locationSetting();

// A flag: "0" or "1", false when not set or refused (VELL_FORCE_OFFLINE, VELL_STATUS_BAR_HIDDEN).
bool flagSetting(std::string_view name);

// The word a setting that takes one of a few words holds, or nothing when not set or refused:
//   VELL_DEVICE_IDIOM           "phone" or "pad"
//   VELL_INTERFACE_ORIENTATION  "portrait", "portrait-upside-down", "landscape-left", "landscape-right"
std::optional<std::string> wordSetting(std::string_view name);

// A host as a URL's authority takes it: a name or address, with ":PORT" optionally. Returns the
// fallback when not set or refused.
std::string hostSetting(std::string_view name, std::string_view fallback);

// The settings whose values fail their checks, one message each: "VELL_FIXED_TIME=abc: not a
// number of seconds since 1970". Empty when everything set is usable. Besides the settings above,
// VELL_MAIN_BUNDLE must name a folder (Bundle::mainBundle reads it as it is, so that a test may
// point it anywhere).
std::vector<std::string> invalidSettings();

// Prints each invalid setting as "PROGRAM: MESSAGE" on stderr and returns kUsageExitStatus (64)
// when there is one, 0 otherwise; a program's main returns a non-zero answer at once.
int refuseInvalidSettings(std::string_view program);

}  // namespace platform
