// Whether the internet can be reached: a default route exists in the kernel's routing tables.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// On Linux every reachable connection reports ReachableViaWiFi; ReachableViaWWAN is never reported
// by the route check, only by an override.
enum class ReachabilityStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

// The status now. In order: the override set by a test; NotReachable when the environment variable
// VELL_FORCE_OFFLINE is "1"; else ReachableViaWiFi when /proc/net/route or /proc/net/ipv6_route has
// a default route that is up on an interface other than loopback.
ReachabilityStatus internetReachabilityStatus();

// True unless the status is NotReachable.
bool isInternetReachable();

// Replaces the check for the whole process (tests); nullopt goes back to the real check.
void setReachabilityOverride(std::optional<ReachabilityStatus> status);

// Whether the text of /proc/net/route holds a usable default route (destination and mask 0, up).
bool hasIPv4DefaultRoute(std::string_view routeTable);
// Whether the text of /proc/net/ipv6_route holds a usable default route (::/0, up, not a reject
// route).
bool hasIPv6DefaultRoute(std::string_view routeTable);

}  // namespace platform
