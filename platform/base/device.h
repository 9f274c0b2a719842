// Facts about the device: its kind, operating system, name and main screen.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The kind of device, from the kernel's system name (uname): "Linux".
std::string deviceModel();

// The hardware name from the kernel (uname machine, "x86_64"); nothing when uname fails.
std::optional<std::string> deviceMachine();

// The device's user-visible name: the host name.
std::string deviceName();

// The operating system's name: NAME of os-release ("Debian GNU/Linux"), else the kernel's name.
std::string systemName();

// The operating system's version: VERSION_ID of os-release ("12"), else the kernel's release.
std::string systemVersion();

// The KEY=value pairs of an os-release file; values may be quoted with ' or " and use backslash
// escapes inside double quotes. Comments, blank lines and malformed lines are skipped.
std::map<std::string, std::string> parseOsRelease(std::string_view text);

// The main screen: its size in points and the number of pixels per point.
struct ScreenMetrics {
  double width = 375;
  double height = 667;
  double scale = 2;

  bool operator==(const ScreenMetrics&) const = default;
};

// The main screen's metrics. Settings: VELL_SCREEN_SIZE "<width>x<height>" in points (default
// "375x667") and VELL_SCREEN_SCALE (default "2"), checked as settings.h says; a refused value gives
// the default. An override set by a test wins.
ScreenMetrics mainScreen();

// Replaces the settings for the process (tests); nullopt goes back to them.
void setMainScreenOverride(std::optional<ScreenMetrics> metrics);

}  // namespace platform
