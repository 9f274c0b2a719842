/*
 * Reports facts about the machine: the kernel name and architecture from uname, the host name, the
 * OS name and version from os-release with kernel fallbacks, and the main screen's metrics.
 * parseOsRelease is the public parser of KEY=value text, served by trim and unquote. mainScreen
 * and setMainScreenOverride both take screenMutex, which guards the override and the settings
 * cache; while an override is set, it alone is returned.
 */
#include "platform/base/device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/base/file_io.h"
#include "platform/base/process_info.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

std::optional<utsname> kernelInfo() {
  utsname info{};
  if (::uname(&info) != 0) return std::nullopt;
  return info;
}

// os-release is in /etc, or in /usr/lib when /etc has none.
std::map<std::string, std::string> osRelease() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    auto bytes = readFile(path);
    // A file that cannot be read, or that is larger than 64 KiB, is skipped in favour of the next
    // path. If neither path works, the result is an empty map.
    if (bytes && bytes->size() <= 64 * 1024) return parseOsRelease(stringFromBytes(*bytes));
  }
  return {};
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A quoted or bare os-release value; nothing when a quote is not closed.
std::optional<std::string> unquote(std::string_view value) {
  // A bare value, the empty one included, is kept as written.
  if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::string(value);
  char quote = value.front();
  std::string result;
  for (std::size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    // The closing quote must be the last character: "a"b gives nothing, so parseOsRelease drops
    // the line.
    if (c == quote) return i + 1 == value.size() ? std::optional(result) : std::nullopt;
    // Backslash escapes apply only inside double quotes: "a\"b" gives a"b. A backslash at the very
    // end leaves the quote unclosed, so the value is refused.
    if (quote == '"' && c == '\\' && i + 1 < value.size()) c = value[++i];
    result.push_back(c);
  }
  return std::nullopt;
}

std::mutex& screenMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<ScreenMetrics>& screenOverride() {
  static std::optional<ScreenMetrics> metrics;
  return metrics;
}

// The screen the settings describe, parsed again only when their text changes: views ask for the
// scale on every layout, and reading and checking the settings each time costs more than the layout.
// Called with screenMutex held.
ScreenMetrics screenFromSettings() {
  struct Cache {
    std::string sizeText, scaleText;
    std::optional<ScreenMetrics> metrics;
  };
  // Never destroyed: the screen is asked for on any thread, also while the program exits.
  static Cache& cache = *new Cache;
  const char* size = std::getenv("VELL_SCREEN_SIZE");
  const char* scale = std::getenv("VELL_SCREEN_SCALE");
  std::string_view sizeText = size ? size : "", scaleText = scale ? scale : "";
  // The cached metrics are reused while the two variables' text equals the text stored with them;
  // any change makes the settings get parsed again.
  if (cache.metrics && cache.sizeText == sizeText && cache.scaleText == scaleText) return *cache.metrics;
  ScreenMetrics metrics;
  // A setting that is absent leaves that field at ScreenMetrics' default.
  if (auto settingSize = screenSizeSetting()) metrics.width = settingSize->width, metrics.height = settingSize->height;
  if (auto settingScale = screenScaleSetting()) metrics.scale = *settingScale;
  cache = {std::string(sizeText), std::string(scaleText), metrics};
  return metrics;
}

}  // namespace

std::map<std::string, std::string> parseOsRelease(std::string_view text) {
  std::map<std::string, std::string> result;
  while (!text.empty()) {
    auto end = text.find('\n');
    // trim strips '\r', so files with CRLF line endings parse the same way.
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    auto equals = line.find('=');
    // A line with no '=' or with an empty key is skipped. When a key appears again, the later
    // value replaces the earlier one.
    if (equals == std::string_view::npos || equals == 0) continue;
    auto value = unquote(line.substr(equals + 1));
    if (value) result[std::string(line.substr(0, equals))] = std::move(*value);
  }
  return result;
}

std::string deviceModel() {
  auto info = kernelInfo();
  return info ? std::string(info->sysname) : "Linux";
}

std::optional<std::string> deviceMachine() {
  auto info = kernelInfo();
  if (!info) return std::nullopt;
  return std::string(info->machine);
}

std::string deviceName() {
  char name[256] = {};
  // One byte is held back from gethostname, so name always ends in a NUL even if the host name was
  // cut short. An empty name falls back to "localhost".
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string systemName() {
  auto release = osRelease();
  // Each call reads os-release again. A missing or empty NAME falls back to the kernel name.
  if (auto it = release.find("NAME"); it != release.end() && !it->second.empty()) return it->second;
  return deviceModel();
}

std::string systemVersion() {
  auto release = osRelease();
  if (auto it = release.find("VERSION_ID"); it != release.end() && !it->second.empty()) return it->second;
  auto info = kernelInfo();
  return info ? std::string(info->release) : "0";
}

ScreenMetrics mainScreen() {
  std::lock_guard lock(screenMutex());
  if (screenOverride()) return *screenOverride();
  return screenFromSettings();
}

void setMainScreenOverride(std::optional<ScreenMetrics> metrics) {
  std::lock_guard lock(screenMutex());
  screenOverride() = metrics;
}

}  // namespace platform
