/*
 * Decides whether the internet looks reachable by scanning the kernel's IPv4 and IPv6 routing
 * tables for a default route, unless the override or the offline flag setting answers first. The
 * table text is split into lines and whitespace-separated fields, and a predicate for each table
 * tests the hexadecimal flags and the all-zero destination fields of each row. The override is a
 * mutex-guarded static optional shared with setReachabilityOverride.
 */
#include "platform/base/reachability.h"

#include <charconv>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/file_io.h"
#include "platform/base/process_info.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

constexpr std::uint32_t kRouteUp = 0x0001;      // RTF_UP
constexpr std::uint32_t kRouteReject = 0x0200;  // RTF_REJECT

std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<ReachabilityStatus>& overrideSlot() {
  static std::optional<ReachabilityStatus> status;
  return status;
}

// Spaces, tabs and carriage returns all separate fields and runs of them are collapsed, so a
// trailing \r never yields an empty field; a blank line gives an empty vector.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) result.push_back(line.substr(start, i - start));
  }
  return result;
}

// Calls `visit` with the fields of each line until it returns true.
template <class Visit>
bool anyLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    auto end = text.find('\n');
    if (visit(fields(text.substr(0, end)))) return true;
    // A final line with no newline has just been visited whole, so the scan stops here.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

std::optional<std::uint32_t> hex32(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An empty field is refused, so a missing column never passes as zero.
bool allZeroHex(std::string_view text) { return !text.empty() && text.find_first_not_of('0') == std::string_view::npos; }

bool readsTrue(const char* path, bool (*check)(std::string_view)) {
  auto bytes = readFile(path);
  // A file that cannot be read counts as having no default route, not as an error.
  return bytes && check(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

bool hasIPv4DefaultRoute(std::string_view routeTable) {
  // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
  return anyLine(routeTable, [](const std::vector<std::string_view>& f) {
    // A header row also fails, because its destination column is not all zeros and hex32 refuses
    // the word in its flags column.
    if (f.size() < 8 || f[0] == "lo") return false;
    auto flags = hex32(f[3]);
    return allZeroHex(f[1]) && allZeroHex(f[7]) && flags && (*flags & kRouteUp) && !(*flags & kRouteReject);
  });
}

bool hasIPv6DefaultRoute(std::string_view routeTable) {
  // destination prefix-length source prefix-length next-hop metric refcount use flags interface
  return anyLine(routeTable, [](const std::vector<std::string_view>& f) {
    if (f.size() < 10 || f[9] == "lo") return false;
    auto flags = hex32(f[8]);
    // The destination must be 32 zero hex digits and its prefix length 0, that is ::/0.
    return f[0].size() == 32 && allZeroHex(f[0]) && allZeroHex(f[1]) && flags && (*flags & kRouteUp) &&
           !(*flags & kRouteReject);
  });
}

ReachabilityStatus internetReachabilityStatus() {
  {
    std::lock_guard lock(overrideMutex());
    // The override is copied out under the lock, and the lock is released before the slower file
    // reads below.
    if (overrideSlot()) return *overrideSlot();
  }
  if (flagSetting("VELL_FORCE_OFFLINE")) return ReachabilityStatus::NotReachable;
  // The IPv6 table is read only when the IPv4 table has no default route; either one gives
  // ReachableViaWiFi.
  if (readsTrue("/proc/net/route", hasIPv4DefaultRoute) || readsTrue("/proc/net/ipv6_route", hasIPv6DefaultRoute))
    return ReachabilityStatus::ReachableViaWiFi;
  return ReachabilityStatus::NotReachable;
}

bool isInternetReachable() { return internetReachabilityStatus() != ReachabilityStatus::NotReachable; }

void setReachabilityOverride(std::optional<ReachabilityStatus> status) {
  std::lock_guard lock(overrideMutex());
  overrideSlot() = status;
}

}  // namespace platform
